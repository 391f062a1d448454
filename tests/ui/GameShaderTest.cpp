// The game form's shaders without drawing: what the shader language's subset compiles to (its
// types, literal widening, children, the entry point), what it refuses, the uniforms glslang
// reports, and vdBuildShader's table as a script sees it (only ids 1 and 2 with a source that
// compiles replace a builder).

#include "UiScriptHost.h"

#include "Vd.LegacyForms.Game.h"
#include "Vd.LegacyForms.Shader.h"

namespace {

// A source that compiles and declares no uniforms, so the script test below can expect a
// UniformCount of 0 from it. It is pasted between single quotes in a script there, so it must not
// contain an apostrophe.
const char *kRed = "half4 main(float2 p) { return half4(1, 0, 0, 1); }";

TEST(ShaderEffect, TheSubsetCompilesWithWidenedLiteralsChildrenAndItsOwnFunctions)
{
    // Widening has to depend on where a literal stands. `p.x / 100` and `f(1)` need a float, while
    // `arr[3]`, `i < 3`, `int n = 2` and `g(2)` must stay integers, so a rule that widened every
    // whole number would break these sources.
    const char *sources[] = {
        kRed,
        "float4 main(in float2 p) { return float4(p.x / 100, p.y * 0.5, 0, 1); }",
        "uniform float arr[3]; half4 main(float2 p) { float s = 0; for (int i = 0; i < 3; i++) { s += arr[i] * 2; }"
        " return half4(s, 0, 0, 1); }",
        "layout(color) uniform half4 c; half4 main(float2 p) { int n = 2; float k = float(n) * 3;"
        " return p.x < 50 ? c : half4(saturate(k), 0, 1, 1); }",
        "float f(float x) { return x * 2; } int g(int n) { return n + 1; }"
        " half4 main(float2 xy) { return half4(f(1), float(g(2)), sk_FragCoord.x, 1); }",
        "uniform shader img; half4 main(float2 p) { return img.eval(p * 2) /* a child */; }",
        "half2x2 m = half2x2(1); half4 main(float2 p) { int2 q = int2(3, 4); return half4(m[0], q.x, 1); }",
    };
    for (const char *source : sources) {
        QString error;
        EXPECT_NE(TVdShaderEffect::Make(QString::fromUtf8(source), &error), nullptr)
            << source << "\n" << error.toStdString();
    }
}

TEST(ShaderEffect, WhatTheSubsetRefusesFailsWithAMessage)
{
    // Message is only a fragment of the expected error. Four rows share the entry point's message:
    // a wrong return type, a missing parameter, another function name and an empty source. The
    // parameter's own name is free, since `main(float2 xy)` compiles in the test above.
    const struct {
        const char *Source, *Message;
    } cases[] = {
        {"half4 main(float2 p) { return half4(1 }", "syntax error"},
        {"half4 main(float2 p) { int i = 0; while (i < 3) { i++; } return half4(1); }", "while loops"},
        {"half4 main(float2 p) { int i = 0; do { i++; } while (i < 3); return half4(1); }", "do-while"},
        {"void main() {}", "half4 main(float2 coord)"},
        {"half4 main() { return half4(1); }", "half4 main(float2 coord)"},
        {"half4 paint(float2 p) { return half4(1); }", "half4 main(float2 coord)"},
        {"#define X 1\nhalf4 main(float2 p) { return half4(X); }", "preprocessor"},
        {"half4 main(float2 p) { return gl_FragCoord; }", "reserved"},
        {"half4 f(shader s) { return half4(1); } half4 main(float2 p) { return half4(1); }", "uniform"},
        {"half4 main(float2 p) { return undefinedName; }", "undeclared identifier"},
        {"", "half4 main(float2 coord)"},
    };
    for (const auto &c : cases) {
        QString error;
        EXPECT_EQ(TVdShaderEffect::Make(QString::fromUtf8(c.Source), &error), nullptr) << c.Source;
        EXPECT_TRUE(error.contains(QString::fromUtf8(c.Message))) << c.Source << "\n" << error.toStdString();
    }
}

TEST(ShaderEffect, UniformsComeFromTheCompilerAndTheBuilderHoldsTheirValues)
{
    // `unused` is declared but never read, so it must be missing from the list below. `w` is read
    // only at index 1 and is still reported whole, with both floats.
    auto effect = TVdShaderEffect::Make(QStringLiteral(
        "uniform half4 color; uniform float scale; uniform int steps; uniform float3x3 m; uniform float w[2];"
        " uniform shader img; uniform float unused;"
        " half4 main(float2 p) { return color * scale * float(steps) + img.eval(p) + half4(m[0], w[1]); }"));
    ASSERT_NE(effect, nullptr);
    QStringList names;
    for (const TVdShaderUniform &u : effect->Uniforms())
        names << u.Name;
    // Sorted because the test does not fix the order in which the uniforms are reported.
    names.sort();
    EXPECT_EQ(names, QStringList({"color", "img", "m", "scale", "steps", "w"})); // read ones only
    // Floats counts the components of the whole uniform: 3 x 3 = 9 for the matrix, and 1 x 2 = 2
    // for the array.
    EXPECT_EQ(effect->FindUniform("m")->Floats, 9);
    EXPECT_EQ(effect->FindUniform("w")->Floats, 2);
    EXPECT_TRUE(effect->FindUniform("steps")->IsInt);
    EXPECT_TRUE(effect->FindUniform("img")->IsChild);

    TVdShaderBuilder builder(effect);
    // The child `img` counts as a uniform too: five values and one child make 6.
    EXPECT_EQ(builder.UniformCount(), 6);
    // A value that was never set reads as zeros, one for each component.
    EXPECT_EQ(builder.UniformValues("color"), std::vector<float>(4, 0.0f));
    EXPECT_TRUE(builder.SetUniform("scale", 2.5));
    EXPECT_EQ(builder.UniformValues("scale"), std::vector<float>{2.5f});
    EXPECT_TRUE(builder.SetUniformValues("color", {1, 0, 0, 1}));
    // The number of values must match the uniform: `color` takes four, so two are refused.
    EXPECT_FALSE(builder.SetUniformValues("color", {1, 0}));
    EXPECT_FALSE(builder.SetUniform("nothing", 1));
    // Numbers and images don't mix: a child refuses a number here, and `color` refuses an image
    // below.
    EXPECT_FALSE(builder.SetUniform("img", 1));
    EXPECT_TRUE(builder.SetChild("img", QImage(2, 2, QImage::Format_ARGB32)));
    EXPECT_FALSE(builder.SetChild("color", QImage(2, 2, QImage::Format_ARGB32)));
    // Valid indexes here are 0 to 5; one outside them raises an exception instead of giving an
    // empty name.
    EXPECT_THROW(builder.UniformName(99), EListError);
}

// The script's table: a valid source replaces builder 1; id 3, a syntax error and a while loop
// leave both builders as they were.
TEST(GameFormShaders, OnlyAnIdOfOneOrTwoWithACompilingSourceReplacesABuilder)
{
    TUiScriptHost host;
    // Showing the form itself hands its pointer to the test as entry 0, which is why the text
    // messages are compared from entry 1 on.
    host.Run(QStringLiteral("var g: TvdGameForm;\n"
                            "begin\n"
                            "  g := TvdGameForm.Create(nil); ShowMessage(g);\n"
                            "  g.vdBuildShader(1, '%1');\n"
                            "  ShowMessage(g.FormShaderBuild1 <> nil);\n"
                            "  ShowMessage(g.FormShaderBuild1.UniformCount);\n"
                            "end.")
                 .arg(QString::fromLatin1(kRed)));
    auto *game = host.Shown<TvdGameForm>(0);
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(host.shown.mid(1), QStringList({"True", "0"}));
    // Kept to compare by address later: a refused call must leave this very builder in place, not
    // an equal new one.
    TVdShaderBuilder *first = game->FormShaderBuild1();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(game->FormShaderBuild2(), nullptr);

    // The first two rows pair a good source with an id on either side of the range, the last two a
    // valid id with a bad source. Id 1 shows that a failed compile keeps an existing builder, id 2
    // that it leaves an empty place empty.
    const struct {
        int Id;
        const char *Source;
    } unchanged[] = {
        {3, kRed},
        {0, kRed},
        {1, "half4 main(float2 p) { return half4(1 }"},
        {2, "half4 main(float2 p) { int i = 0; while (i < 3) { i++; } return half4(1); }"},
    };
    for (const auto &c : unchanged) {
        game->vdBuildShader(c.Id, QString::fromLatin1(c.Source));
        EXPECT_EQ(game->FormShaderBuild1(), first) << c.Id << " " << c.Source;
        EXPECT_EQ(game->FormShaderBuild2(), nullptr) << c.Id << " " << c.Source;
    }
    // The refused source for id 2 does not block a later good one, and filling builder 2 leaves
    // builder 1 alone.
    game->vdBuildShader(2, QStringLiteral("uniform float t; half4 main(float2 p) { return half4(t); }"));
    ASSERT_NE(game->FormShaderBuild2(), nullptr);
    EXPECT_EQ(game->FormShaderBuild2()->UniformName(0), "t");
    EXPECT_EQ(game->FormShaderBuild1(), first);
    // The script created the form with a nil owner, so no owner will free it and the test does.
    TObject::Free(game);
    ProcessDeferred();
}

} // namespace
