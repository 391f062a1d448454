/*
 * Runs the sprites, sounds and shaders of a game form for its scripts. InitializeContent builds
 * the pool, the template animation and the memos first, since the other methods work on them.
 * vdAnimation loads a strip into the template and hands over to CallGameAnimation, which takes a
 * sprite from GetPoolObj, copies the template onto it and shows it. When its animation ends,
 * SpriteAnimationFinished hides the sprite, and a hidden sprite is what GetPoolObj gives out
 * again. Sounds share one player and follow the SoundIsActive flag.
 */
#include "Vd.LegacyForms.Game.h"

#include "FMX.Media.h"
#include "System.SysUtils.h"

#include <QFileInfo>
#include <QGraphicsItem>

namespace {

template <typename T>
T *Named(TComponent *owner, const char *name)
{
    auto *component = new T(owner);
    component->SetName(QString::fromLatin1(name));
    return component;
}

// The sprite's own animation: the bitmap-list animation among its children.
TBitmapListAnimation *SpriteAnimation(TRectangle *sprite)
{
    for (TFmxObject *child : sprite->ChildList())
        if (auto *animation = qobject_cast<TBitmapListAnimation *>(child))
            return animation;
    return nullptr;
}

} // namespace

TvdGameForm::TvdGameForm(TComponent *owner) : TFrmVandrelBasisForm(owner) {}

TvdGameForm::~TvdGameForm() = default;

void TvdGameForm::vdBuildShader(int BuildID, const QString &ASourceCode)
{
    if (BuildID != 1 && BuildID != 2)
        return;
    // No error text is asked for here, so a failed compile is silent; returning before the
    // assignment leaves the earlier builder in its slot.
    std::shared_ptr<const TVdShaderEffect> effect = TVdShaderEffect::Make(ASourceCode);
    if (!effect)
        return;
    // The form keeps its builders: a script uses them, never frees them.
    (BuildID == 1 ? FShaderBuild1 : FShaderBuild2) = MakeHeld<TVdShaderBuilder>(std::move(effect));
}

void TvdGameForm::InitializeContent()
{
    TFrmVandrelBasisForm::InitializeContent();
    // The sizes must be set before SetBounds below reads them for vdAnimate; GetPoolObj reads them
    // again for each new sprite.
    FAnimationWidth = 75;
    FAnimationHeight = 75;
    SetSoundIsActive(true);
    FAnimationsPool = std::make_unique<TStringList>();

    FAnimate = Named<TvdRectangle>(this, "vdAnimate");
    FAnimate->SetBounds(0, 44, float(FAnimationWidth), float(FAnimationHeight));
    FAnimate->SetVisible(false);
    FAnimateBitmap = Named<TBitmapListAnimation>(this, "vdAnimateBitmap");
    FAnimateBitmap->SetAnimationCount(9);
    FAnimateBitmap->SetAnimationRowCount(3);
    FAnimateBitmap->SetDuration(0.2f);
    // CallGameAnimation copies this path to the sprite's animation, so the frames land in the
    // sprite's fill; that is why the fill is switched to a bitmap brush there.
    FAnimateBitmap->SetPropertyName(QStringLiteral("Fill.Bitmap.Bitmap"));
    FMemBufferA = Named<TMemo>(this, "MemBufferA");
    FMemBufferA->SetVisible(false);
    FMemImage = Named<TMemo>(this, "MemImage");
    FMemImage->SetVisible(false);
}

void TvdGameForm::SetSoundIsActive(bool value)
{
    FSoundIsActive = value;
    SetTag(value ? 1 : 0);
}

void TvdGameForm::AddGameAssetFromUrl(const QString &AssetFilenameURL)
{
    FAssets.AddAsset(AssetFilenameURL);
}

int TvdGameForm::RegisterSound(const QString &SoundFilename)
{
    return FAssets.RegisterSound(SoundFilename);
}

void TvdGameForm::PlayGameSound(int Index)
{
    if (!FSoundIsActive)
        return;
    const QString path = FAssets.SoundPath(Index);
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return;
    // One player serves every sound, so a new sound cuts off the one still playing.
    if (!FSoundPlayer)
        FSoundPlayer = new TMediaPlayer(this);
    FSoundPlayer->Stop();
    FSoundPlayer->SetFileName(path);
    FSoundPlayer->SetCurrentTime(0);
    FSoundPlayer->Play();
}

TRectangle *TvdGameForm::GetPoolObj(TStringList *Pool)
{
    if (!Pool)
        return nullptr;
    // Hidden means free: a caller that does not show the sprite it got may get the same one on its
    // next call. Entries that are not rectangles are passed over.
    for (int i = 0; i < Pool->Count(); ++i) {
        auto *sprite = dynamic_cast<TRectangle *>(Pool->Objects(i));
        if (sprite && !sprite->GetVisible())
            return sprite;
    }
    auto *sprite = new TvdRectangle(this);
    sprite->SetParent(this);
    // The size is taken once, at creation; a later change of AnimationWidth or AnimationHeight
    // reaches new sprites and not pooled ones.
    sprite->SetBounds(0, 0, float(FAnimationWidth), float(FAnimationHeight));
    // A sprite's picture changes only with its animation's frame: the scene keeps it painted
    // between frames, so moving and turning it repaints nothing.
    sprite->Item()->setCacheMode(QGraphicsItem::ItemCoordinateCache);
    Pool->AddObject(QString(), sprite);
    return sprite;
}

void TvdGameForm::PauseAllAnimations(bool Value)
{
    if (FAnimateBitmap)
        FAnimateBitmap->SetEnabled(!Value);
}

TRectangle *TvdGameForm::CallGameAnimation(float X, float Y, float Angle)
{
    if (!FAnimateBitmap)
        throw Exception(QStringLiteral("vdAnimateBitmap is missing."));
    TRectangle *sprite = GetPoolObj(FAnimationsPool.get());
    // An Angle of 90 leaves the strip unturned, and 0 turns it by -90.
    sprite->SetRotationAngle(Angle - 90);
    sprite->Fill()->SetKind(TBrushKind::Bitmap);
    sprite->Fill()->Bitmap()->SetWrapMode(TWrapMode::Tile);
    sprite->Stroke()->SetKind(TBrushKind::None);
    TBitmapListAnimation *animation = SpriteAnimation(sprite);
    if (!animation) {
        animation = new TBitmapListAnimation(sprite);
        animation->SetParent(sprite);
        animation->SetTrigger(QStringLiteral("IsVisible=true"));
        animation->SetOnFinish(TNotifyEvent::Bind<&TvdGameForm::SpriteAnimationFinished>(this));
    }
    // Every start copies the template as it is now: a reused sprite plays the strip it is
    // asked for, not the one it played before.
    animation->SetAnimationBitmap(FAnimateBitmap->GetAnimationBitmap());
    animation->SetAnimationCount(FAnimateBitmap->GetAnimationCount());
    animation->SetAnimationRowCount(FAnimateBitmap->GetAnimationRowCount());
    animation->SetDuration(FAnimateBitmap->GetDuration());
    animation->SetPropertyName(FAnimateBitmap->GetPropertyName());
    // Centring uses the sprite's own size: with X = 100 and a width of 75 the left edge is at
    // 62.5. The position is set before the sprite is shown, so it does not flash where it last
    // played.
    sprite->Position()->SetPoint(QPointF(X - sprite->GetWidth() / 2, Y - sprite->GetHeight() / 2));
    sprite->SetVisible(true);
    if (animation->GetEnabled())
        animation->Start(); // a finished run leaves it enabled: start it again
    else
        animation->SetEnabled(true);
    return sprite;
}

void TvdGameForm::vdAnimation(float X, float Y, float Angle, const QString &AnimationFileName)
{
    if (!FAnimateBitmap)
        throw Exception(QStringLiteral("vdAnimateBitmap is missing."));
    // If neither branch below loads a picture, the template keeps the strip it had and the sprite
    // plays that one. A strip that is loaded stays in the template for later CallGameAnimation
    // calls too.
    const QString path = FAssets.ResolveGameAsset(AnimationFileName);
    TBitmap strip;
    if (!path.isEmpty()) {
        strip.LoadFromFile(path);
        FAnimateBitmap->SetAnimationBitmap(&strip);
    } else if (!Trim(AnimationFileName).isEmpty() &&
               TVdFormBridge::LoadBitmapFromSource(Trim(AnimationFileName), &strip)) {
        // Not registered here: the name of one of the project's assets, through the form
        // picture loader.
        FAnimateBitmap->SetAnimationBitmap(&strip);
    }
    TRectangle *sprite = CallGameAnimation(X, Y, Angle);
    sprite->SetTagString(AnimationFileName);
}

void TvdGameForm::SpriteAnimationFinished(TObject *sender)
{
    auto *animation = dynamic_cast<TBitmapListAnimation *>(sender);
    if (auto *sprite = animation ? qobject_cast<TRectangle *>(animation->Parent()) : nullptr)
        sprite->SetVisible(false);
}
