// The game form's shaders drawn: needs OpenGL, so ctest runs it under xvfb-run on Mesa's
// software renderer (the offscreen platform has no OpenGL context).

#include "Vd.LegacyForms.Shader.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

QImage Draw(const TVdShaderBuilder &builder, int width, int height)
{
    QString error;
    QImage picture = builder.Render(width, height, &error);
    EXPECT_FALSE(picture.isNull()) << error.toStdString();
    return picture;
}

// Coordinates run in pixels from the top left; a uniform's value and a child picture sampled in
// its own pixels reach the drawing.
TEST(ShaderRender, PixelsFollowTheCoordinatesUniformsAndChildren)
{
    auto effect = TVdShaderEffect::Make(QStringLiteral(
        "uniform half4 color; uniform shader img;\n"
        "half4 main(float2 p) {\n"
        "  if (p.y < 10) return p.x < 50 ? half4(1, 0, 0, 1) : color;\n"
        "  return img.eval(float2(p.x / 25, (p.y - 10) / 5));\n"
        "}"));
    ASSERT_NE(effect, nullptr);
    TVdShaderBuilder builder(effect);
    ASSERT_TRUE(builder.SetUniformValues("color", {0, 0, 1, 1}));
    QImage child(4, 2, QImage::Format_ARGB32);
    child.fill(QColor(0, 255, 0));
    child.setPixel(3, 1, qRgb(255, 255, 0)); // bottom right
    ASSERT_TRUE(builder.SetChild("img", child));

    const QImage picture = Draw(builder, 100, 20);
    ASSERT_EQ(picture.size(), QSize(100, 20));
    EXPECT_EQ(picture.pixel(10, 5), qRgb(255, 0, 0));
    EXPECT_EQ(picture.pixel(90, 5), qRgb(0, 0, 255));
    EXPECT_EQ(picture.pixel(10, 12), qRgb(0, 255, 0));
    EXPECT_EQ(picture.pixel(90, 18), qRgb(255, 255, 0));
    EXPECT_EQ(picture.pixel(90, 12), qRgb(0, 255, 0));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
