#pragma once
// What the signed-in shell's three dialogs share: a dimmed full-window overlay with a centred
// card on it that fades in, the press cards they use as buttons, and the way a closed dialog's
// overlay is put out of the way.

#include "FMX.Forms.h"
#include "FMX.Layouts.h"
#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"

#include <QPointer>

struct TDialogShadow {
    float Opacity;
    float Distance;
    float Softness;
};

// The overlay: a focusable layout over the whole host, brought to the front, at opacity 0 until
// FadeInDialog; a dimmer fills it and takes every click (onDimClick may be unset).
TLayout *BuildDialogOverlay(TForm *AHost, TAlphaColor ADim, TNotifyEvent AOnDimClick);
// The card, centred in the overlay with side margins of 20, radius 24, its shadow below it.
TRectangle *BuildDialogCard(TForm *AHost, TLayout *AOverlay, float AWidth, float AHeight, const TDialogShadow &AShadow);
// Opacity to 1 in 0.18 s.
void FadeInDialog(TLayout *AOverlay);
// A closed dialog's overlay: no hits, disabled, hidden, behind everything.
void MakeDialogInert(TLayout *AOverlay);
// Frees an overlay made inert earlier (never the one whose event is running).
void FreeInertDialog(QPointer<TLayout> &AOverlay);

// The coloured header band (rounded on its two top corners) and the icon disc below its edge
// that the leave and code dialogs open with; the icon is white, stroke 2.2.
void BuildDialogHeader(TForm *AHost, TRectangle *ACard, float ABandHeight, TAlphaColor ABandFill, float ADiscTop,
                       TAlphaColor ADiscFill, int AIcon);

// A rounded press card with a centred caption (ABounds is left, top, right, bottom). A fill of 0
// means none; an outline width of 0 means none.
struct TPressCardLook {
    float Radius;
    TAlphaColor Fill;
    TAlphaColor Outline;
    float OutlineWidth;
    TAlphaColor CaptionColor;
    float CaptionSize;
};
TRectangle *CreatePressCard(TForm *AHost, TFmxObject *AParent, const TRectF &ABounds, const QString &ACaption,
                            const TPressCardLook &ALook, TNotifyEvent AOnClick, TLabel **ACaptionLabel = nullptr);

// A label placed by x, y, width, height.
TLabel *DialogLabel(TForm *AHost, TFmxObject *AParent, const QString &AText, const TRectF &ABounds, TAlphaColor AColor,
                    bool ABold, TTextAlign AAlign, float ASize, bool AWordWrap);
// x, y, width, height as a rectangle.
inline TRectF DialogAt(float x, float y, float w, float h)
{
    return TRectF(x, y, x + w, y + h);
}
