#pragma once
// TvdGameForm: a script form for small games. It keeps a pool of sprites (rectangles filled
// with a picture strip that a bitmap-list animation plays once, then hides the sprite again so
// it returns to the pool), a registry of downloadable assets and sounds, and flags for the
// virtual keys that scripts set and read.
//
// The template animation "vdAnimateBitmap" holds the strip and its layout (9 frames in 3 rows,
// 0.2 s by default); every sprite the form starts copies the template as it is at that moment,
// a reused sprite included. Sprites are owned by the form and never freed before it.
//
// Defaults: AnimationWidth and AnimationHeight 75 (the size of new sprites), SoundIsActive True
// (also kept in the form's Tag as 1 or 0). Main thread only; downloads block while they run.

#include "Vd.LegacyForms.h"
#include "Vd.LegacyForms.Shader.h"
#include "Vd.LegacyGameAssets.h"

#include "FMX.Memo.h"

#include <memory>

class TMediaPlayer;

class TvdGameForm : public TFrmVandrelBasisForm {
    Q_OBJECT
    Q_PROPERTY(TvdRectangle *vdAnimate READ GetvdAnimate)
    Q_PROPERTY(TBitmapListAnimation *vdAnimateBitmap READ ActiveAnimation)
    Q_PROPERTY(TMemo *MemBufferA READ GetMemBufferA)
    Q_PROPERTY(TMemo *MemImage READ GetMemImage)
    Q_PROPERTY(bool FIsVKLeftPressing MEMBER FVKLeftPressing)
    Q_PROPERTY(bool FIsVKRightPressing MEMBER FVKRightPressing)
    Q_PROPERTY(bool FIsVKSpacePressing MEMBER FVKSpacePressing)
    Q_PROPERTY(bool FIsVKUpPressing MEMBER FVKUpPressing)
    Q_PROPERTY(bool FIsVKDownPressing MEMBER FVKDownPressing)
    Q_PROPERTY(bool SoundIsActive READ GetSoundIsActive WRITE SetSoundIsActive)
    Q_PROPERTY(int AnimationWidth MEMBER FAnimationWidth)
    Q_PROPERTY(int AnimationHeight MEMBER FAnimationHeight)
    Q_PROPERTY(TVdShaderBuilder *FormShaderBuild1 READ FormShaderBuild1)
    Q_PROPERTY(TVdShaderBuilder *FormShaderBuild2 READ FormShaderBuild2)

public:
    explicit TvdGameForm(TComponent *owner = nullptr);
    ~TvdGameForm() override;

    // Registers the URL under its file name and downloads it ahead of use.
    Q_INVOKABLE void AddGameAssetFromUrl(const QString &AssetFilenameURL);
    // The sound's index for PlayGameSound, or -1 when it could not be found or fetched.
    Q_INVOKABLE int RegisterSound(const QString &SoundFilename);
    // Plays a registered sound from its start (nothing while SoundIsActive is False, for an
    // index out of range or a file gone missing).
    Q_INVOKABLE void PlayGameSound(int Index);
    // The first hidden rectangle of the pool, else a new sprite on the form appended to it.
    Q_INVOKABLE TRectangle *GetPoolObj(TStringList *Pool);
    // Stops (True) or runs the template animation; running sprites are not touched.
    Q_INVOKABLE void PauseAllAnimations(bool Value);
    // A pool sprite centred on (X, Y), turned by Angle - 90 degrees, playing the template's
    // strip once. Raises "vdAnimateBitmap is missing." without a template.
    Q_INVOKABLE TRectangle *CallGameAnimation(float X, float Y, float Angle);
    // The template takes the picture the asset names (a registered name or URL, a local file,
    // else the name of one of the project's assets through the form picture loader), then as
    // CallGameAnimation; the sprite's TagString is the name.
    Q_INVOKABLE void vdAnimation(float X, float Y, float Angle, const QString &AnimationFileName);
    Q_INVOKABLE TBitmapListAnimation *ActiveAnimation() const { return FAnimateBitmap; }
    // Compiles the shader; when it compiles and BuildID is 1 or 2, a new builder over it replaces
    // FormShaderBuild1 or FormShaderBuild2 (the old one is freed). Anything else changes nothing.
    Q_INVOKABLE void vdBuildShader(int BuildID, const QString &ASourceCode);
    // nil until a shader was built.
    TVdShaderBuilder *FormShaderBuild1() const { return FShaderBuild1.get(); }
    TVdShaderBuilder *FormShaderBuild2() const { return FShaderBuild2.get(); }

    bool GetSoundIsActive() const { return FSoundIsActive; }
    void SetSoundIsActive(bool value);
    TvdRectangle *GetvdAnimate() const { return FAnimate; }
    TMemo *GetMemBufferA() const { return FMemBufferA; }
    TMemo *GetMemImage() const { return FMemImage; }
    TStringList *AnimationsPool() const { return FAnimationsPool.get(); }
    TVdGameAssets &Assets() { return FAssets; }
    TMediaPlayer *SoundPlayer() const { return FSoundPlayer; }

protected:
    void InitializeContent() override;

private:
    void SpriteAnimationFinished(TObject *sender);

    TVdGameAssets FAssets; // the asset registry (FAnimationList) and the sound list
    std::unique_ptr<TStringList> FAnimationsPool;
    std::unique_ptr<TVdShaderBuilder> FShaderBuild1, FShaderBuild2;
    bool FSoundIsActive = false;
    int FAnimationWidth = 0;
    int FAnimationHeight = 0;
    bool FVKLeftPressing = false;
    bool FVKRightPressing = false;
    bool FVKSpacePressing = false;
    bool FVKUpPressing = false;
    bool FVKDownPressing = false;
    QPointer<TMediaPlayer> FSoundPlayer;
    QPointer<TvdRectangle> FAnimate;
    QPointer<TBitmapListAnimation> FAnimateBitmap;
    QPointer<TMemo> FMemBufferA;
    QPointer<TMemo> FMemImage;
};
