#pragma once
// The layer's one default look for its standard controls and its own dialogs: the colours,
// font, radius, spacing and focus ring of the program's shell family. A control draws with it
// unless a script or a design sets the control's own properties.

#include "System.UITypes.h"

#include <QRectF>
#include <QString>

#include <functional>

class QGraphicsItem;
class QPainter;
class TControl;

namespace DefaultStyle {
constexpr TAlphaColor Ink{0xFF17212B};        // text
constexpr TAlphaColor Muted{0xFF6F7B84};      // prompts, secondary text
constexpr TAlphaColor Accent{0xFF1D4ED8};     // checked, selected, the default button
constexpr TAlphaColor AccentHover{0xFF1E40AF};
constexpr TAlphaColor AccentSoft{0xFFE8EFFD}; // selected rows, hovered faces
constexpr TAlphaColor Line{0xFFDCE3E6};       // frames
constexpr TAlphaColor LineStrong{0xFFB8C4C7}; // check and radio boxes, hovered frames
constexpr TAlphaColor Face{0xFFFFFFFF};       // buttons, edits, lists
constexpr TAlphaColor FieldFill{0xFFF7F9FA};  // panels, headers, tracks
constexpr TAlphaColor PressedFace{0xFFEEF2F6};
constexpr TAlphaColor FocusRing{0x661D4ED8};  // drawn around a focused control
constexpr TAlphaColor GridLine{0xFFEBEFF6};

constexpr float Radius = 10;    // buttons, edits, combo boxes, panels
constexpr float SmallRadius = 4; // check boxes
constexpr float FocusRingWidth = 2;
constexpr float TextInset = 10; // text from a control's side
constexpr float FontSize = 13;

// "Segoe UI"; where the system has none, the open UI font Inter stands in for it (once per
// process, for every text that asks for that family).
QString FontFamily();
void UseFont();
} // namespace DefaultStyle

// The focus ring around a focused control's outline.
void DrawFocusRing(QPainter &painter, const QRectF &outline, qreal radius);

// The box of a text field (edit, memo) in the default look, drawn under the field's embedded
// editor, which keeps no frame or background of its own: a child of the control's item that
// follows its size, shown while framed() holds (a field made frameless draws none).
QGraphicsItem *AttachFieldFrame(TControl *field, std::function<bool()> framed);
// The style sheet of an embedded editor under such a frame.
QString FieldEditorStyleSheet(const char *editorClass);
