/*
 * Turns a small shader language into GLSL ES, checks it without a graphics context and draws it
 * into an image. Make calls Translate, which tokenizes the source and rewrites it in one pass,
 * then has glslang parse, link and reflect the result; the uniforms found become an effect. A
 * builder shares that effect and holds a value list for each plain uniform and the pictures set
 * for its children. Render compiles the translated text with the driver, uploads values and
 * pictures and reads back the pixels. Generated names start with vd_, which Translate refuses in
 * sources so that they cannot clash.
 */
#include "Vd.LegacyForms.Shader.h"

#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions>
#include <QOpenGLShaderProgram>
#include <QSet>

#include <mutex>

namespace {

// The GL type codes glslang's reflection reports.
enum : int {
    kFloat = 0x1406,
    kFloatVec2 = 0x8B50,
    kFloatVec3 = 0x8B51,
    kFloatVec4 = 0x8B52,
    kInt = 0x1404,
    kIntVec2 = 0x8B53,
    kIntVec3 = 0x8B54,
    kIntVec4 = 0x8B55,
    kBool = 0x8B56,
    kBoolVec2 = 0x8B57,
    kBoolVec3 = 0x8B58,
    kBoolVec4 = 0x8B59,
    kFloatMat2 = 0x8B5A,
    kFloatMat3 = 0x8B5B,
    kFloatMat4 = 0x8B5C,
    kSampler2D = 0x8B5E,
};

// Components of a GL type and whether they are set as integers; 0 for a type the subset has not.
int Components(int type, bool *isInt)
{
    *isInt = false;
    // Four components can mean a vec4 or a mat2, so Render picks the float upload call by the type
    // code and not by this count.
    switch (type) {
    case kFloat: return 1;
    case kFloatVec2: return 2;
    case kFloatVec3: return 3;
    case kFloatVec4: return 4;
    case kFloatMat2: return 4;
    case kFloatMat3: return 9;
    case kFloatMat4: return 16;
    default: break;
    }
    *isInt = true;
    switch (type) {
    case kInt: case kBool: return 1;
    case kIntVec2: case kBoolVec2: return 2;
    case kIntVec3: case kBoolVec3: return 3;
    case kIntVec4: case kBoolVec4: return 4;
    case kSampler2D: return 1;
    default: return 0;
    }
}

// The subset's type names and the GLSL ES types they are.
const QMap<QString, QString> &TypeNames()
{
    // Built once, on first use. half and float give the same names, so half3 and float3 both
    // become vec3 and float2x2 becomes mat2. A name not in the map, such as int or bool, is passed
    // through as it is by the lookup in Translate.
    static const QMap<QString, QString> names = [] {
        QMap<QString, QString> m;
        for (const char *prefix : {"half", "float"}) {
            const QString p = QString::fromLatin1(prefix);
            m.insert(p, QStringLiteral("float"));
            for (int n = 2; n <= 4; ++n) {
                m.insert(p + QString::number(n), QStringLiteral("vec%1").arg(n));
                m.insert(p + QStringLiteral("%1x%1").arg(n), QStringLiteral("mat%1").arg(n));
            }
        }
        for (int n = 2; n <= 4; ++n) {
            m.insert(QStringLiteral("int%1").arg(n), QStringLiteral("ivec%1").arg(n));
            m.insert(QStringLiteral("bool%1").arg(n), QStringLiteral("bvec%1").arg(n));
        }
        return m;
    }();
    return names;
}

bool IsIntType(const QString &glslType)
{
    return glslType == u"int" || glslType == u"ivec2" || glslType == u"ivec3" || glslType == u"ivec4";
}

bool IsTypeName(const QString &glslType)
{
    static const QSet<QString> types{"void", "bool", "int", "float", "vec2", "vec3", "vec4", "ivec2", "ivec3",
                                     "ivec4", "bvec2", "bvec3", "bvec4", "mat2", "mat3", "mat4", "sampler2D"};
    return types.contains(glslType);
}

struct TToken {
    enum Kind { Ident, Number, Punct } Kind;
    QString Text;
};

bool IsIdentStart(QChar c)
{
    return c == u'_' || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Splits the text into tokens without comments and blanks; false with *error on a character the
// language has not (the preprocessor included).
bool Tokenize(const QString &s, std::vector<TToken> &out, QString *error)
{
    static const QStringList twoChar{"++", "--", "+=", "-=", "*=", "/=", "==", "!=", "<=", ">=", "&&", "||", "^^"};
    const int n = int(s.size());
    for (int i = 0; i < n;) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'/') {
            while (i < n && s[i] != u'\n')
                ++i;
        } else if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            const int end = int(s.indexOf(QStringLiteral("*/"), i + 2));
            if (end < 0) {
                *error = QStringLiteral("unterminated comment");
                return false;
            }
            i = end + 2;
        } else if (IsIdentStart(c)) {
            int j = i + 1;
            while (j < n && (IsIdentStart(s[j]) || IsDigit(s[j])))
                ++j;
            out.push_back({TToken::Ident, s.mid(i, j - i)});
            i = j;
        } else if (IsDigit(c) || (c == u'.' && i + 1 < n && IsDigit(s[i + 1]))) {
            // A dot opens a number only with a digit after it; in p.x it is punctuation. An
            // exponent with its sign belongs to the number, so 1e-3 is one token.
            int j = i;
            if (c == u'0' && j + 1 < n && (s[j + 1] == u'x' || s[j + 1] == u'X')) {
                j += 2;
                while (j < n && (IsDigit(s[j]) || QStringLiteral("abcdefABCDEF").contains(s[j])))
                    ++j;
            } else {
                while (j < n && (IsDigit(s[j]) || s[j] == u'.'))
                    ++j;
                if (j < n && (s[j] == u'e' || s[j] == u'E')) {
                    ++j;
                    if (j < n && (s[j] == u'+' || s[j] == u'-'))
                        ++j;
                    while (j < n && IsDigit(s[j]))
                        ++j;
                }
            }
            out.push_back({TToken::Number, s.mid(i, j - i)});
            i = j;
        } else if (QStringLiteral("+-*/%=<>!&|^?:;,.(){}[]~").contains(c)) {
            const QString two = s.mid(i, 2);
            if (twoChar.contains(two)) {
                out.push_back({TToken::Punct, two});
                i += 2;
            } else {
                out.push_back({TToken::Punct, QString(c)});
                ++i;
            }
        } else {
            *error = c == u'#' ? QStringLiteral("preprocessor directives are not supported")
                               : QStringLiteral("unexpected character '%1'").arg(c);
            return false;
        }
    }
    return true;
}

bool IsOperator(const QString &t)
{
    static const QSet<QString> ops{"+", "-", "*", "/", "%", "=", "+=", "-=", "*=", "/=", "==", "!=", "<", ">",
                                   "<=", ">=", "?", ":"};
    return ops.contains(t);
}

// Says whether the literal is written without a fraction or exponent: 12 and 0x1F are, 1.0 and 1e3
// are not, since the dot and the e are no digits.
bool IsIntegerLiteral(const QString &t)
{
    if (t.startsWith(QStringLiteral("0x")) || t.startsWith(QStringLiteral("0X")))
        return true;
    for (QChar c : t)
        if (!IsDigit(c))
            return false;
    return true;
}

// Goes in front of the translated text, because GLSL needs a declaration before its first use.
// vd_fragCoord is a plain global that the generated main fills before it calls vd_main.
const char *kPrelude =
    "uniform vec2 vd_resolution;\n"
    "vec4 vd_fragCoord;\n"
    "float saturate(float x) { return clamp(x, 0.0, 1.0); }\n"
    "vec2 saturate(vec2 x) { return clamp(x, 0.0, 1.0); }\n"
    "vec3 saturate(vec3 x) { return clamp(x, 0.0, 1.0); }\n"
    "vec4 saturate(vec4 x) { return clamp(x, 0.0, 1.0); }\n";

// gl_FragCoord counts rows from the bottom, the shader's coordinates from the top: at a height of
// 100 the lowest row has y = 0.5 and is passed on as 99.5.
const char *kEntry = "\nvoid main() {\n"
                     "  vd_fragCoord = vec4(gl_FragCoord.x, vd_resolution.y - gl_FragCoord.y, 0.0, 1.0);\n"
                     "  gl_FragColor = vd_main(vd_fragCoord.xy);\n"
                     "}\n";

const char *kVertex = "attribute vec2 vd_pos;\n"
                      "void main() { gl_Position = vec4(vd_pos, 0.0, 1.0); }\n";

void InitializeGlslang()
{
    static std::once_flag once;
    std::call_once(once, [] { glslang::InitializeProcess(); });
}

// The resources of GLSL ES 1.00 with its loop limits.
const TBuiltInResource &EsResources()
{
    static const TBuiltInResource resources = [] {
        // A copy of glslang's defaults is tightened, so that loops a GLSL ES 1.00 driver may
        // refuse already fail in Make with a message.
        TBuiltInResource r = *GetDefaultResources();
        r.limits.whileLoops = false;
        r.limits.doWhileLoops = false;
        r.limits.nonInductiveForLoops = false;
        return r;
    }();
    return resources;
}

} // namespace

QString TVdShaderEffect::Translate(const QString &source, QString *error)
{
    QString ignored;
    QString &message = error ? *error : ignored;
    std::vector<TToken> tokens;
    if (!Tokenize(source, tokens, &message))
        return QString();

    QSet<QString> intNames;
    QSet<QString> children;
    QStringList out;
    out.reserve(int(tokens.size()));
    bool entryFound = false;
    int braces = 0;
    int brackets = 0;
    QString statementType; // the GLSL type a statement declares, when it declares one
    bool statementStart = true;
    QString functionType;  // the return type of the function being written
    QString pendingFunctionType;
    struct TParen {
        bool Int;       // integer literals inside stay integers
        bool Grouping;  // no call: it takes its context from outside
        QString Function; // the function called, when it is one of the shader's own
        int Argument = 0;
    };
    // Filled as function headers are passed, in source order, so a call knows only the functions
    // declared above it.
    QMap<QString, std::vector<bool>> intParameters; // the shader's functions: which parameters are int
    QString declaring; // the function whose parameters are being declared
    std::vector<TParen> parens;
    const auto at = [&](std::size_t i) -> const TToken * { return i < tokens.size() ? &tokens[i] : nullptr; };
    const auto mapped = [&](const TToken &t) {
        return t.Kind == TToken::Ident ? TypeNames().value(t.Text, t.Text) : t.Text;
    };

    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TToken &t = tokens[i];
        if (t.Kind == TToken::Ident) {
            if (t.Text.startsWith(QStringLiteral("vd_")) || t.Text.startsWith(QStringLiteral("gl_"))) {
                message = QStringLiteral("the name %1 is reserved").arg(t.Text);
                return QString();
            }
            if (t.Text == u"layout" && at(i + 1) && at(i + 1)->Text == u"(") {
                // The loop stops on the closing parenthesis and the outer ++i steps over it, so
                // the qualifier is dropped whole and the uniform behind it is read as usual.
                while (i < tokens.size() && tokens[i].Text != u")")
                    ++i; // a layout qualifier tells nothing here
                continue;
            }
            // A child: a uniform of the kind shader, sampled through its own eval.
            if (t.Text == u"uniform" && at(i + 1) && at(i + 1)->Text == u"shader") {
                const TToken *name = at(i + 2);
                if (!name || name->Kind != TToken::Ident || !at(i + 3) || at(i + 3)->Text != u";") {
                    message = QStringLiteral("a child shader is declared as: uniform shader name;");
                    return QString();
                }
                children.insert(name->Text);
                // The uniform becomes a sampler, its size and an eval function. eval takes pixels
                // and texture2D takes 0 to 1, hence the division: in a picture of 100 x 50 the
                // point (50, 25) becomes (0.5, 0.5).
                out << QStringLiteral("uniform sampler2D %1; uniform vec2 vd_size_%1;\n"
                                      "vec4 vd_eval_%1(vec2 p) { return texture2D(%1, p / vd_size_%1); }\n")
                           .arg(name->Text);
                i += 3;
                statementStart = true;
                continue;
            }
            if (t.Text == u"shader") {
                message = QStringLiteral("a shader can only be a uniform");
                return QString();
            }
            if (children.contains(t.Text)) {
                if (!at(i + 2) || at(i + 1)->Text != u"." || at(i + 2)->Text != u"eval") {
                    message = QStringLiteral("a child shader can only be sampled with eval");
                    return QString();
                }
                out << QStringLiteral("vd_eval_") + t.Text;
                i += 2;
                continue;
            }
            if (t.Text == u"sk_FragCoord") {
                out << QStringLiteral("vd_fragCoord");
                continue;
            }
            const QString type = mapped(t);
            // Qualifiers do not count as the start, so in const int n = 3 the word int decides and
            // the 3 stays whole.
            static const QSet<QString> qualifiers{"const", "uniform", "in", "out", "inout", "highp", "mediump", "lowp"};
            if (statementStart && !qualifiers.contains(t.Text)) {
                // What a statement declares (or returns) decides its integer literals.
                if (IsTypeName(type))
                    statementType = type;
                else if (t.Text == u"return")
                    statementType = functionType;
                statementStart = false;
            }
            // Names declared with an integer type.
            const TToken *prev = i > 0 ? &tokens[i - 1] : nullptr;
            // The second branch catches further names of one declaration: in int a = 1, b = 2 the
            // comma before b leads to it. It needs no open parenthesis, so that commas between
            // call arguments do not count.
            if (prev && IsIntType(mapped(*prev)) && !IsTypeName(type))
                intNames.insert(t.Text);
            else if (prev && prev->Text == u"," && parens.empty() && IsIntType(statementType))
                intNames.insert(t.Text);
            // The entry point.
            if (t.Text == u"main" && braces == 0 && at(i + 1) && at(i + 1)->Text == u"(") {
                // half4 and float4 both map to vec4, and float2 may be preceded by in. The
                // function is renamed to vd_main because the generated main calls it.
                const bool colour = prev && mapped(*prev) == u"vec4";
                std::size_t p = i + 2;
                if (at(p) && at(p)->Text == u"in")
                    ++p;
                const bool coordinate = at(p + 2) && mapped(*at(p)) == u"vec2" && at(p + 1)->Kind == TToken::Ident &&
                                        at(p + 2)->Text == u")";
                if (!colour || !coordinate) {
                    message = QStringLiteral("the entry point is: half4 main(float2 coord)");
                    return QString();
                }
                entryFound = true;
                out << QStringLiteral("vd_main");
                continue;
            }
            if (braces == 0 && IsTypeName(type) && at(i + 2) && at(i + 1)->Kind == TToken::Ident &&
                at(i + 2)->Text == u"(") {
                // The type waits here until a brace opens the body, as the header may be a mere
                // prototype. The parameter list is cleared so that a definition after its
                // prototype does not record the parameters twice.
                pendingFunctionType = type;
                declaring = at(i + 1)->Text;
                intParameters[declaring].clear();
            }
            // A parameter of the function being declared.
            if (braces == 0 && parens.size() == 1 && !declaring.isEmpty() && IsTypeName(type) && at(i + 1) &&
                at(i + 1)->Kind == TToken::Ident)
                intParameters[declaring].push_back(IsIntType(type));
            out << type;
            continue;
        }
        if (t.Kind == TToken::Number) {
            QString text = t.Text;
            if (IsIntegerLiteral(text)) {
                // Inside brackets a literal is an array size or an index and must be whole; inside
                // int2(1, 2) or a for header with an int counter it must be too.
                bool keepInt = brackets > 0 || (!parens.empty() && parens.back().Int);
                // A whole argument of one of the shader's functions that takes an int there.
                if (!keepInt && !parens.empty() && !parens.back().Function.isEmpty() && i > 0 && at(i + 1) &&
                    (tokens[i - 1].Text == u"(" || tokens[i - 1].Text == u",") &&
                    (at(i + 1)->Text == u")" || at(i + 1)->Text == u",")) {
                    // Only a literal that fills the whole argument gets here. For a function f(int
                    // n, float x), the call f(2, 3) gives 2 for argument 0 and 3.0 for argument 1.
                    const std::vector<bool> &kinds = intParameters[parens.back().Function];
                    const auto argument = std::size_t(parens.back().Argument);
                    keepInt = argument < kinds.size() && kinds[argument];
                }
                // Outside calls the statement decides: int n = (1 + 2) keeps both numbers, float x
                // = 1 becomes 1.0, and return 1 follows the function's type.
                if (!keepInt && (parens.empty() || parens.back().Grouping))
                    keepInt = IsIntType(statementType);
                // Next to a name declared as an integer, across one operator.
                const TToken *before = i >= 2 ? &tokens[i - 2] : nullptr;
                // In i < 10 with i declared as an int, the name sits two tokens back and the
                // operator between; the check after this one handles 10 > i.
                if (!keepInt && before && IsOperator(tokens[i - 1].Text) && intNames.contains(before->Text))
                    keepInt = true;
                const TToken *after = at(i + 2);
                if (!keepInt && after && IsOperator(at(i + 1)->Text) && intNames.contains(after->Text))
                    keepInt = true;
                if (!keepInt && !text.startsWith(QStringLiteral("0x")) && !text.startsWith(QStringLiteral("0X")))
                    text += QStringLiteral(".0");
            }
            statementStart = false;
            out << text;
            continue;
        }
        // Punctuation.
        const QString &p = t.Text;
        if (p == u"(") {
            const TToken *prev = i > 0 ? &tokens[i - 1] : nullptr;
            // Starts as a grouping parenthesis; an identifier in front makes it a call, a
            // constructor or the header of an if or for.
            TParen paren{false, true, {}};
            if (prev && prev->Kind == TToken::Ident) {
                paren.Grouping = false;
                if (intParameters.contains(prev->Text) && prev->Text != declaring)
                    paren.Function = prev->Text;
                const QString name = mapped(*prev);
                if (IsIntType(name))
                    paren.Int = true;
                else if (prev->Text == u"for")
                    paren.Int = at(i + 1) && IsIntType(mapped(*at(i + 1)));
            } else if (!parens.empty()) {
                // A grouping parenthesis inherits from the one around it, so int2((1 + 2), 3)
                // keeps all three numbers whole.
                paren.Int = parens.back().Int;
            }
            if (paren.Grouping && parens.empty())
                paren.Int = false; // the statement's type decides
            parens.push_back(paren);
        } else if (p == u")") {
            if (!parens.empty())
                parens.pop_back();
            if (parens.empty())
                declaring.clear();
        } else if (p == u"," && !parens.empty()) {
            // Only the innermost parenthesis counts: in f(a, g(b, c), 2) the comma inside g is not
            // f's, and 2 is argument 2 of f, counting from 0.
            ++parens.back().Argument;
        } else if (p == u"[") {
            ++brackets;
        } else if (p == u"]") {
            brackets = std::max(0, brackets - 1);
        } else if (p == u"{") {
            if (braces == 0)
                functionType = pendingFunctionType;
            ++braces;
            statementStart = true;
            statementType.clear();
        } else if (p == u"}") {
            braces = std::max(0, braces - 1);
            statementStart = true;
            statementType.clear();
        } else if (p == u";" && parens.empty()) {
            // The two semicolons in a for header stand inside its parenthesis and do not end the
            // statement.
            statementStart = true;
            statementType.clear();
        }
        out << p;
        if (p == u";" || p == u"{" || p == u"}")
            out << QStringLiteral("\n");
    }
    if (!entryFound) {
        message = QStringLiteral("the entry point is: half4 main(float2 coord)");
        return QString();
    }
    QString body = QString::fromLatin1(kPrelude);
    for (const QString &piece : out) {
        if (!body.isEmpty() && !body.endsWith(u'\n') && piece != u"\n")
            body += u' ';
        body += piece;
    }
    return body + QString::fromLatin1(kEntry);
}

// A null result comes with a message from whichever stage failed, the translator or glslang; the
// message is cleared first, so that success leaves it empty.
std::shared_ptr<const TVdShaderEffect> TVdShaderEffect::Make(const QString &source, QString *error)
{
    QString ignored;
    QString &message = error ? *error : ignored;
    message.clear();
    const QString translated = Translate(source, &message);
    if (translated.isEmpty())
        return nullptr;

    InitializeGlslang();
    // The version line must come first. It is kept out of FTranslated because Render puts its own
    // in front, to suit the context it gets.
    const QByteArray text = QByteArrayLiteral("#version 100\nprecision highp float;\n") + translated.toUtf8();
    const char *strings[] = {text.constData()};
    glslang::TShader shader(EShLangFragment);
    shader.setStrings(strings, 1);
    if (!shader.parse(&EsResources(), 100, EEsProfile, false, false, EShMsgDefault)) {
        message = QString::fromUtf8(shader.getInfoLog()).trimmed();
        return nullptr;
    }
    // The program refers to the shader, so it is declared after it and is destroyed first.
    glslang::TProgram program;
    program.addShader(&shader);
    if (!program.link(EShMsgDefault) || !program.buildReflection()) {
        message = QString::fromUtf8(program.getInfoLog()).trimmed();
        return nullptr;
    }

    auto effect = std::make_shared<TVdShaderEffect>();
    effect->FTranslated = translated;
    for (int i = 0; i < program.getNumUniformVariables(); ++i) {
        const glslang::TObjectReflection &u = program.getUniform(i);
        TVdShaderUniform uniform;
        uniform.Name = QString::fromStdString(u.name);
        // These are the generated ones, vd_resolution and the vd_size_ of each child, which Render
        // sets by itself.
        if (uniform.Name.startsWith(QStringLiteral("vd_")))
            continue;
        uniform.GLType = u.glDefineType;
        uniform.IsChild = u.glDefineType == kSampler2D;
        const int components = Components(u.glDefineType, &uniform.IsInt);
        if (components == 0) {
            message = QStringLiteral("the uniform %1 has a type that is not supported").arg(uniform.Name);
            return nullptr;
        }
        // An array holds its elements one after another: float3 a[4] needs 3 * 4 = 12 floats, and
        // a size below 1 counts as one element.
        uniform.Floats = components * std::max(1, u.size);
        effect->FUniforms.push_back(uniform);
    }
    return effect;
}

const TVdShaderUniform *TVdShaderEffect::FindUniform(const QString &name) const
{
    for (const TVdShaderUniform &u : FUniforms)
        if (u.Name == name)
            return &u;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Builder

TVdShaderBuilder::TVdShaderBuilder(std::shared_ptr<const TVdShaderEffect> effect) : FEffect(std::move(effect))
{
    // Needs a non-null effect. Each plain uniform starts as zeros at its full length, and children
    // get no entry, so SetUniform refuses their names.
    for (const TVdShaderUniform &u : FEffect->Uniforms())
        if (!u.IsChild)
            FValues.insert(u.Name, std::vector<float>(std::size_t(u.Floats), 0.0f));
}

QString TVdShaderBuilder::UniformName(int index) const
{
    const auto &uniforms = FEffect->Uniforms();
    CheckListIndex(index, int(uniforms.size()));
    return uniforms[std::size_t(index)].Name;
}

// Writes the first component only; the others of a float4 or an array keep their values.
bool TVdShaderBuilder::SetUniform(const QString &name, double value)
{
    auto it = FValues.find(name);
    if (it == FValues.end() || it->empty())
        return false;
    (*it)[0] = float(value);
    return true;
}

// The length has to match exactly: 3 floats for a float3, 12 for a float3 array of 4. Matrices are
// given column by column, as Render uploads them untransposed.
bool TVdShaderBuilder::SetUniformValues(const QString &name, const std::vector<float> &values)
{
    auto it = FValues.find(name);
    if (it == FValues.end() || it->size() != values.size())
        return false;
    *it = values;
    return true;
}

bool TVdShaderBuilder::SetChild(const QString &name, const QImage &image)
{
    const TVdShaderUniform *u = FEffect->FindUniform(name);
    if (!u || !u->IsChild)
        return false;
    FChildren.insert(name, image);
    return true;
}

QImage TVdShaderBuilder::Render(int width, int height, QString *error) const
{
    QString ignored;
    QString &message = error ? *error : ignored;
    if (width <= 0 || height <= 0 || width > 8192 || height > 8192) {
        message = QStringLiteral("the size %1 x %2 cannot be drawn").arg(width).arg(height);
        return QImage();
    }
    // Each call sets up its own context and compiles the program anew, so nothing on the GL side
    // is kept between calls.
    QOpenGLContext context;
    if (!context.create()) {
        message = QStringLiteral("no OpenGL context");
        return QImage();
    }
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!context.makeCurrent(&surface)) {
        message = QStringLiteral("no OpenGL surface");
        return QImage();
    }
    // Ends the context's use on every way out from here. As it is declared before the program and
    // the framebuffer, those are destroyed first, while the context is still current.
    struct TDone {
        QOpenGLContext &c;
        ~TDone() { c.doneCurrent(); }
    } done{context};

    const bool es = context.isOpenGLES();
    const QByteArray version = es ? QByteArrayLiteral("#version 100\n") : QByteArrayLiteral("#version 120\n");
    // GLSL 1.20 has no precision statement, so desktop contexts go without it.
    const QByteArray precision = es ? QByteArrayLiteral("precision highp float;\n") : QByteArray();
    QOpenGLShaderProgram program;
    if (!program.addShaderFromSourceCode(QOpenGLShader::Vertex, version + kVertex) ||
        !program.addShaderFromSourceCode(QOpenGLShader::Fragment,
                                         version + precision + FEffect->TranslatedSource().toUtf8())) {
        message = program.log().trimmed();
        return QImage();
    }
    // Attribute locations take effect at linking, so this must come before link.
    program.bindAttributeLocation("vd_pos", 0);
    if (!program.link() || !program.bind()) {
        message = program.log().trimmed();
        return QImage();
    }

    QOpenGLFramebufferObject target(width, height);
    target.bind();
    QOpenGLFunctions *gl = context.functions();
    gl->glViewport(0, 0, width, height);
    gl->glClearColor(0, 0, 0, 0);
    gl->glClear(GL_COLOR_BUFFER_BIT);
    program.setUniformValue("vd_resolution", float(width), float(height));

    std::vector<GLuint> textures;
    int unit = 0;
    for (const TVdShaderUniform &u : FEffect->Uniforms()) {
        const QByteArray name = u.Name.toUtf8();
        const int location = program.uniformLocation(name);
        if (u.IsChild) {
            QImage picture = FChildren.value(u.Name);
            // A child without a picture reads as transparent; its size of 1 x 1 also keeps the
            // division in vd_eval_ from dividing by zero.
            if (picture.isNull()) {
                picture = QImage(1, 1, QImage::Format_RGBA8888_Premultiplied);
                picture.fill(Qt::transparent);
            }
            picture = picture.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
            GLuint texture = 0;
            gl->glGenTextures(1, &texture);
            textures.push_back(texture);
            gl->glActiveTexture(GLenum(GL_TEXTURE0 + unit));
            gl->glBindTexture(GL_TEXTURE_2D, texture);
            // The texture has no mipmaps, so the default minifying filter would leave it
            // incomplete. Clamping repeats the edge pixels outside the picture, and is what GLES 2
            // needs for sizes that are not powers of two.
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            // The picture's top row is uploaded first and lies at t = 0; as shader coordinates run
            // from the top too, no flip is needed.
            gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, picture.width(), picture.height(), 0, GL_RGBA,
                             GL_UNSIGNED_BYTE, picture.constBits());
            gl->glUniform1i(location, unit);
            program.setUniformValue(QByteArray("vd_size_" + name).constData(), float(picture.width()),
                                    float(picture.height()));
            ++unit;
            continue;
        }
        const std::vector<float> values = FValues.value(u.Name);
        if (location < 0 || values.empty())
            continue;
        bool isInt = false;
        const int components = Components(u.GLType, &isInt);
        // The number of array elements: 12 floats of a float3 make 4. Make refuses types with 0
        // components, so the divisor is at least 1.
        const GLsizei count = GLsizei(values.size() / std::size_t(components));
        if (isInt) {
            std::vector<GLint> ints(values.size());
            for (std::size_t k = 0; k < values.size(); ++k)
                ints[k] = GLint(values[k]);
            switch (components) {
            case 1: gl->glUniform1iv(location, count, ints.data()); break;
            case 2: gl->glUniform2iv(location, count, ints.data()); break;
            case 3: gl->glUniform3iv(location, count, ints.data()); break;
            default: gl->glUniform4iv(location, count, ints.data()); break;
            }
            continue;
        }
        switch (u.GLType) {
        case kFloatMat2: gl->glUniformMatrix2fv(location, count, GL_FALSE, values.data()); break;
        case kFloatMat3: gl->glUniformMatrix3fv(location, count, GL_FALSE, values.data()); break;
        case kFloatMat4: gl->glUniformMatrix4fv(location, count, GL_FALSE, values.data()); break;
        case kFloatVec2: gl->glUniform2fv(location, count, values.data()); break;
        case kFloatVec3: gl->glUniform3fv(location, count, values.data()); break;
        case kFloatVec4: gl->glUniform4fv(location, count, values.data()); break;
        default: gl->glUniform1fv(location, count, values.data()); break;
        }
    }

    // Four corners as a strip give two triangles that cover the whole target, so the fragment
    // shader runs for every pixel. The array is static and read straight from memory during the
    // draw.
    static const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    program.enableAttributeArray(0);
    program.setAttributeArray(0, GL_FLOAT, corners, 2);
    gl->glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    program.disableAttributeArray(0);
    QImage picture = target.toImage(); // the top row first
    target.release();
    if (!textures.empty())
        gl->glDeleteTextures(GLsizei(textures.size()), textures.data());
    return picture;
}
