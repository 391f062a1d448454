#pragma once
// The pro controls: a styled control family in which every control is a rectangle whose fill,
// border, rounding, shadow and text follow one TVdProSettings object instead of a style.
//
// TVdProVisualControl is the base. It owns its settings object, re-applies itself on every
// change notification (ApplySettings: fill, border, rounding, shadow, then ApplyVisuals, then
// ApplyBorder), shows an error state (a red border and a caption under the control), animates
// its colour changes (0.12 s while AnimationsEnabled, at once otherwise), and, while it is in
// an update with an alignment that stretches it, reports the size its alignment will give.
// A script's settings object is copied in (SetvdProSettings), never shared.
//
// The constructors of C++ cannot call a descendant's override, so the settings object of a
// descendant is handed to the base constructor (CreateSettings answers a new object of the
// same kind for anyone who wants one), and each descendant ends its constructor with
// ApplySettings once its own parts exist.
//
// This file pair holds the base, the panel, the label and the button, and the picture loader
// they share (LoadBitmapFromSource, DownloadPicture). The edit family, the date edit and the
// choice controls are declared further down and built in Vd.ProComponents.Edits.cpp,
// Vd.ProComponents.DateEdit.cpp and Vd.ProComponents.Choices.cpp.

#include "FMX.Effects.h"
#include "FMX.Objects.h"

#include "Vd.ProSettings.h"

class TBitmap;

// ---------------------------------------------------------------------------------------------
// Picture loading

// Loads a picture source into bitmap: a web address (http or https, letter case ignored) is
// downloaded; anything else is a file path, relative ones joined to baseFolder; a source that
// is neither a web address nor an existing file is taken as a project asset name and loaded
// through the form bridge's picture hook. Blanks and control characters around the source are
// dropped. False for an empty source, a nil bitmap, a missing file that is no known asset and
// every download failure; an invalid path or a local file that cannot be decoded raises.
bool LoadBitmapFromSource(const QString &source, const QString &baseFolder, TBitmap *bitmap);

// One GET of url into bitmap: true when the reply had status 200 and decoded as a picture.
// Only http and https are fetched (redirects too), with a connect and a total time-out and a
// cap on the size of the body; nothing raises.
bool DownloadPicture(const QString &url, TBitmap *bitmap);

// The limits of a picture download.
struct TVdPictureDownloadLimits {
    int ConnectTimeoutMs = 10000;
    int TotalTimeoutMs = 30000;
    qint64 MaxBytes = 16LL * 1024 * 1024;
};
// The limits in force (tests shorten them).
TVdPictureDownloadLimits &PictureDownloadLimits();

// ---------------------------------------------------------------------------------------------
// The base

class TVdProVisualControl : public TRectangle {
    Q_OBJECT
    Q_PROPERTY(TVdProSettings *ProSettings READ GetProSettings WRITE SetvdProSettings)
    Q_PROPERTY(TVdProSettings *vdProSettings READ GetProSettings WRITE SetvdProSettings)
    Q_PROPERTY(int vdTagInt READ GetvdTagInt WRITE SetvdTagInt)                        // 0
    Q_PROPERTY(QString vdTagStr READ GetvdTagStr WRITE SetvdTagStr)                    // empty
    Q_PROPERTY(bool AnimationsEnabled READ GetAnimationsEnabled WRITE SetAnimationsEnabled) // True
    Q_PROPERTY(bool HasError READ GetHasError WRITE SetHasError)                       // False
    Q_PROPERTY(QString ErrorText READ GetErrorText WRITE SetErrorText)                 // empty
    Q_PROPERTY(float Left READ GetLeft WRITE SetLeft)
    Q_PROPERTY(float Top READ GetTop WRITE SetTop)

public:
    explicit TVdProVisualControl(TComponent *owner = nullptr);
    ~TVdProVisualControl() override;

    // While updating with a stretching alignment: the size the alignment will give.
    float GetWidth() const override;
    float GetHeight() const override;

    // --- Own virtual operations, in slot order ---------------------------------------------
    // A new settings object of the kind this control uses.
    virtual TVdProSettings *CreateSettings();
    // The descendant's own look from the settings; nothing in the base.
    virtual void ApplyVisuals();
    // The error state: the border colour and the error caption.
    virtual void ApplyBorder();
    // Re-applies the whole look; settings changes call it, scripts may too.
    Q_INVOKABLE virtual void ApplySettings();

    TVdProSettings *GetProSettings() const { return FSettings; }
    // Copies the given object into the own one (one notification); nil or the own object
    // changes nothing.
    Q_INVOKABLE void SetvdProSettings(TVdProSettings *settings);

    int GetvdTagInt() const { return FvdTagInt; }
    void SetvdTagInt(int value) { FvdTagInt = value; }
    QString GetvdTagStr() const { return FvdTagStr; }
    void SetvdTagStr(const QString &value) { FvdTagStr = value; }
    bool GetAnimationsEnabled() const { return FAnimationsEnabled; }
    void SetAnimationsEnabled(bool value) { FAnimationsEnabled = value; }
    bool GetHasError() const { return FHasError; }
    void SetHasError(bool value);
    QString GetErrorText() const { return FErrorText; }
    void SetErrorText(const QString &value);

    Q_INVOKABLE float GetLeft() const;
    Q_INVOKABLE float GetTop() const;
    Q_INVOKABLE void SetLeft(float value);
    Q_INVOKABLE void SetTop(float value);
    Q_INVOKABLE void vdSetPosition(int posLeft, int posTop);

    TShadowEffect *Shadow() const { return FShadow; }
    // The error caption, nullptr until the first error with a text.
    TText *ErrorCaption() const { return FErrorCaption; }

    // Font application shared by the label, button and edit family: family, size and style
    // from the settings, then the weight (1: bold; 0: left alone; 2..900: one of ten weights).
    static void ApplyFontFromSettings(const TVdProSettings &settings, TFont &font);
    // The framework weight (Qt's 100..900 scale) a CSS-style weight selects; 0 for 0 and 1.
    static int FontWeightFor(int weight);

protected:
    // For descendants with their own kind of settings (taken over, not yet hooked up).
    TVdProVisualControl(TComponent *owner, TVdProSettings *settings);

    // Animates a colour property ("Fill.Color", "Stroke.Color" or another object's path)
    // from its current value: 0.12 s while AnimationsEnabled, else at once. Nothing happens
    // when the value is already there.
    void AnimateColorTo(TFmxObject *target, const QString &path, TAlphaColor color);
    void AnimateFillColor(TAlphaColor color) { AnimateColorTo(this, QStringLiteral("Fill.Color"), color); }
    void AnimateStrokeColor(TAlphaColor color) { AnimateColorTo(this, QStringLiteral("Stroke.Color"), color); }
    // Animates a float property to value (duration in seconds while AnimationsEnabled).
    void AnimateFloatTo(TFmxObject *target, const QString &path, float value, float duration);

    void ChildrenChanged() override;
    void Resize() override;

private:
    void Construct(TVdProSettings *settings);
    void SettingsChanged(TObject *sender);
    void PlaceErrorCaption();

    TVdProSettings *FSettings = nullptr;
    TShadowEffect *FShadow = nullptr;
    bool FAnimationsEnabled = true;
    bool FHasError = false;
    QString FErrorText;
    TText *FErrorCaption = nullptr;
    int FvdTagInt = 0;
    QString FvdTagStr;
    bool FMovingShadow = false;
};

// ---------------------------------------------------------------------------------------------
// Panel: a plain styled container

// Showing a hidden panel first grows it to hold its top-aligned children and, when it is
// top-aligned itself, moves it directly under the visible top-aligned siblings before it.
class TVdProPanel : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ GetVisible WRITE SetVisible)

public:
    explicit TVdProPanel(TComponent *owner = nullptr);

    void SetVisible(bool visible);

private:
    void RevealLayout();
};

// ---------------------------------------------------------------------------------------------
// Label: styled text

class TVdProLabel : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(QString Caption READ GetText WRITE SetText)
    Q_PROPERTY(TControl *BtFocusControl READ GetBtFocusControl WRITE SetBtFocusControl)
    Q_PROPERTY(TVdProSettings *Properties READ GetProSettings)

public:
    explicit TVdProLabel(TComponent *owner = nullptr);

    QString GetText() const { return FText; }
    void SetText(const QString &text);
    TControl *GetBtFocusControl() const { return FBtFocusControl; }
    void SetBtFocusControl(TControl *control) { FBtFocusControl = control; }

    TText *CaptionText() const { return FCaption; }

    void ApplyVisuals() override;

private:
    TText *FCaption = nullptr;
    QString FText;
    TControl *FBtFocusControl = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Button: caption, picture, hover/press/selection colours and a press animation

class TVdProButton : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(QString Caption READ GetText WRITE SetText)
    Q_PROPERTY(bool Selected READ GetSelected WRITE SetSelected)                       // False
    Q_PROPERTY(TVdProButtonSettings *ProSettings READ ButtonSettings WRITE SetvdProButtonSettings)
    Q_PROPERTY(TVdProButtonSettings *vdProSettings READ ButtonSettings WRITE SetvdProButtonSettings)
    Q_PROPERTY(TTextSettings *vdTextSettings READ GetVdTextSettings WRITE SetVdTextSettings)
    Q_PROPERTY(QString PictureSourcePath READ GetPictureSourcePath WRITE SetPictureSourcePath) // empty

public:
    explicit TVdProButton(TComponent *owner = nullptr);

    TVdProSettings *CreateSettings() override;
    void ApplyVisuals() override;
    Q_INVOKABLE void ApplySettings() override;

    QString GetText() const { return FText; }
    void SetText(const QString &text);
    bool GetSelected() const { return FSelected; }
    void SetSelected(bool selected);
    TVdProButtonSettings *ButtonSettings() const;
    void SetvdProButtonSettings(TVdProButtonSettings *settings) { SetvdProSettings(settings); }
    TTextSettings *GetVdTextSettings() const;
    Q_INVOKABLE void SetVdTextSettings(TTextSettings *value);
    QString GetPictureSourcePath() const { return FPictureSourcePath; }
    void SetPictureSourcePath(const QString &path) { FPictureSourcePath = path; }

    // Loads the picture again even when the source is unchanged.
    Q_INVOKABLE void vdSetImage(const QString &source);

    TText *CaptionText() const { return FCaption; }
    TImage *Picture() const { return FImage; }
    bool IsPointerOver() const { return FPointerOver; }
    bool IsButtonPressed() const { return FPressed; }

protected:
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;
    void DoMouseEnter() override;
    void DoMouseLeave() override;

private:
    void ApplyStateColors();
    void ApplyPicture();

    TText *FCaption = nullptr;
    TImage *FImage = nullptr;
    QString FText;
    bool FPointerOver = false;
    bool FPressed = false;
    bool FSelected = false;
    QString FPictureSourcePath;
    QString FLoadedSource;
    // A source that failed to load is not tried again on every re-apply, only once it changes
    // (or vdSetImage asks for it).
    QString FFailedSource;
};
