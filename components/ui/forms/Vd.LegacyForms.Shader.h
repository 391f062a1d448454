#pragma once
// The game form's runtime shaders: an effect compiled from a small shader language and a
// builder that holds an effect with the values of its uniforms and its child pictures.
//
// The language is a subset: a function `half4 main(float2 coord)` (or float4) gives the colour
// (premultiplied) of the pixel whose centre is at coord, in pixels from the top left; the types
// half, half2..4, float, float2..4, int, int2..4, bool, bool2..4, float2x2..4x4 (and the half
// matrices); `uniform` values of those types (and arrays of them); `uniform shader name;` a child
// picture that `name.eval(coord)` samples in its own pixels; `sk_FragCoord`; the GLSL ES 1.00
// built-in functions and `saturate`; integer literals widen to floating point where an integer is
// not asked for. It is translated to GLSL ES 1.00 and compiled with glslang under that
// language's limits: no while or do loops, for loops of a counting kind only, no preprocessor.
// The uniforms are those glslang's reflection reports (the ones the shader reads).

#include "System.Classes.h"

#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

struct TVdShaderUniform {
    QString Name;
    int GLType = 0;    // the GL type code glslang reports (GL_FLOAT_VEC4, GL_SAMPLER_2D, ...)
    int Floats = 0;    // the numbers it takes (a vec4 4, a mat3 9), times the array size
    bool IsInt = false; // int, ivecN and bool kinds are set as integers
    bool IsChild = false; // a child shader (a sampler)
};

class TVdShaderEffect {
public:
    // Compiles the source; nullptr and the compiler's message in *error when it fails.
    static std::shared_ptr<const TVdShaderEffect> Make(const QString &source, QString *error = nullptr);
    // The translated text (without a #version line), for diagnostics and the renderer.
    const QString &TranslatedSource() const { return FTranslated; }
    const std::vector<TVdShaderUniform> &Uniforms() const { return FUniforms; }
    const TVdShaderUniform *FindUniform(const QString &name) const;

    // The subset's text turned into GLSL ES 1.00; empty and *error on what the subset refuses.
    static QString Translate(const QString &source, QString *error);

private:
    QString FTranslated;
    std::vector<TVdShaderUniform> FUniforms;
};

// Holds an effect and the values given to its uniforms (zero until set) and children.
class TVdShaderBuilder : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int UniformCount READ UniformCount)

public:
    explicit TVdShaderBuilder(std::shared_ptr<const TVdShaderEffect> effect);

    const TVdShaderEffect &Effect() const { return *FEffect; }
    int UniformCount() const { return int(FEffect->Uniforms().size()); }
    Q_INVOKABLE QString UniformName(int index) const; // raises EListError out of range
    // A float or int uniform's first value; False for a name the effect does not have.
    Q_INVOKABLE bool SetUniform(const QString &name, double value);
    // All the values of a uniform (a vector, matrix or array), in order; False for an unknown
    // name or a count that does not match.
    bool SetUniformValues(const QString &name, const std::vector<float> &values);
    std::vector<float> UniformValues(const QString &name) const { return FValues.value(name); }
    // The picture a child shader samples; False for a name that is no child.
    bool SetChild(const QString &name, const QImage &image);

    // Draws the effect into a new picture of that size with an OpenGL context of its own; a
    // null picture where there is no OpenGL (the offscreen platform) or the driver refuses.
    QImage Render(int width, int height, QString *error = nullptr) const;

private:
    std::shared_ptr<const TVdShaderEffect> FEffect;
    QMap<QString, std::vector<float>> FValues;
    QMap<QString, QImage> FChildren;
};
