/*
 * Extends layouts, scroll boxes, a page control and a menu frame with enumerations that read and
 * write as text, sizes that follow the visible children, and sizes that can be asked for while an
 * update is running. The text setters go through ParseEnumText, which throws before the property
 * is touched. The size getters go through SizeWhileUpdating, which works the size out from parent,
 * padding and margins and changes nothing. The fitting layouts run the inherited realign first,
 * because they measure the positions it gives the children.
 */
#include "Vd.NativeComponents.h"

#include "FMX.Forms.h"
#include "System.SysUtils.h"

#include <QMetaEnum>

#include <algorithm>

namespace {

// --- Text-valued enumerations ---------------------------------------------------------------

struct TAlias {
    const char *Text;
    // The enumerator as an int, so that one row type serves both enumerations; ParseEnumText casts
    // it back to E without a check, so a table must be passed with its own enumeration.
    int Value;
};

constexpr TAlias kJustifyAliases[] = {
    {"L", int(TFlowJustify::Left)},         {"R", int(TFlowJustify::Right)},
    {"C", int(TFlowJustify::Center)},       {"Full", int(TFlowJustify::Justify)},
    {"Justified", int(TFlowJustify::Justify)},
};
// Hyphenated and spaced forms need rows of their own, because the comparison ignores case but not
// punctuation: "right-to-left" matches, "right_to_left" does not.
constexpr TAlias kDirectionAliases[] = {
    {"LTR", int(TFlowDirection::LeftToRight)},           {"Left-To-Right", int(TFlowDirection::LeftToRight)},
    {"Left To Right", int(TFlowDirection::LeftToRight)}, {"RTL", int(TFlowDirection::RightToLeft)},
    {"Right-To-Left", int(TFlowDirection::RightToLeft)}, {"Right To Left", int(TFlowDirection::RightToLeft)},
};

// Added straight after the closing quote of the error message, hence the leading full stop. The
// names are typed by hand and must follow the alias table.
const QString kJustifyHint = QStringLiteral(". Use Left, Right, Center, or Justify (aliases: L/R/C, Full/Justified).");
const QString kDirectionHint = QStringLiteral(". Use LeftToRight or RightToLeft (aliases: LTR/RTL).");

template <typename E>
QString EnumName(E value)
{
    // A value without a key gives a null pointer here, which becomes an empty string, so reading
    // such a property does not throw.
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(int(value)));
}

// The value of a name of the enumeration or of an alias (both ignoring case); otherwise the
// argument error naming the property and the trimmed text.
template <typename E, std::size_t N>
E ParseEnumText(const QString &text, const TAlias (&aliases)[N], const char *property, const QString &hint)
{
    // Only the outer blanks go: " rtl " is accepted, but a doubled space inside "Left To Right" is
    // not.
    const QString trimmed = text.trimmed();
    const QMetaEnum meta = QMetaEnum::fromType<E>();
    // Declared names are tried before the aliases, so an alias cannot take over the name of an
    // enumerator.
    for (int i = 0; i < meta.keyCount(); ++i)
        if (trimmed.compare(QLatin1StringView(meta.key(i)), Qt::CaseInsensitive) == 0)
            return E(meta.value(i));
    for (const TAlias &alias : aliases)
        if (trimmed.compare(QLatin1StringView(alias.Text), Qt::CaseInsensitive) == 0)
            return E(alias.Value);
    // Both placeholders are filled in one call, so a "%1" inside the user's text is kept as typed.
    throw EArgumentException(QStringLiteral("Invalid %1 value \"%2\"").arg(QLatin1StringView(property), trimmed) + hint);
}

bool IsOneOf(TAlignLayout align, std::initializer_list<TAlignLayout> kinds)
{
    return std::find(kinds.begin(), kinds.end(), align) != kinds.end();
}

// --- Sizes while updating ----------------------------------------------------------------------

// The width (or height) that alignment will give a control aligned to fill that side of its
// parent, while the control (or, with parentCounts, its parent control) is in an update;
// otherwise stored.
float SizeWhileUpdating(const TControl &control, bool width, bool parentCounts, float stored)
{
    TFmxObject *parent = control.Parent();
    if (!parent)
        return stored;
    auto *parentControl = qobject_cast<TControl *>(parent);
    // Outside an update the stored size is taken as it is. The scroll boxes also count an update
    // of their parent control, TVdLayout only its own.
    const bool updating = control.IsUpdating() || (parentCounts && parentControl && parentControl->IsUpdating());
    if (!updating)
        return stored;
    const TAlignLayout align = control.GetAlign();
    // Only alignments that stretch the control along the requested side count: Top settles the
    // width but leaves the height to the control, so asking a Top control for its height gives the
    // stored value.
    const bool fills = width ? IsOneOf(align, {TAlignLayout::Top, TAlignLayout::Bottom, TAlignLayout::MostTop,
                                               TAlignLayout::MostBottom, TAlignLayout::Client, TAlignLayout::Contents})
                             : IsOneOf(align, {TAlignLayout::Left, TAlignLayout::Right, TAlignLayout::MostLeft,
                                               TAlignLayout::MostRight, TAlignLayout::Client, TAlignLayout::Contents});
    if (!fills)
        return stored;
    float room = 0;
    if (auto *form = qobject_cast<TCommonCustomForm *>(parent)) {
        // A form offers its whole client area; only a parent control has its padding taken off.
        room = float(width ? form->GetClientWidth() : form->GetClientHeight());
    } else if (parentControl) {
        const TBounds &padding = *parentControl->Padding();
        room = width ? parentControl->GetWidth() - padding.GetLeft() - padding.GetRight()
                     : parentControl->GetHeight() - padding.GetTop() - padding.GetBottom();
    } else {
        return stored;
    }
    const TBounds &margins = *control.Margins();
    room -= width ? margins.GetLeft() + margins.GetRight() : margins.GetTop() + margins.GetBottom();
    // A parent control 400 wide with padding 10 + 10 leaves 380, and margins of 5 + 5 make it 370.
    // Where padding and margins exceed the parent, the result is 0 and not negative.
    return std::max(0.0f, room);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TVdFlowLayout

QString TVdFlowLayout::GetJustifyText() const
{
    return EnumName(GetJustify());
}

void TVdFlowLayout::SetJustifyText(const QString &value)
{
    // Bad text throws before SetJustify is reached, so the current value stays.
    SetJustify(ParseEnumText<TFlowJustify>(value, kJustifyAliases, "Justify", kJustifyHint));
}

QString TVdFlowLayout::GetJustifyLastLineText() const
{
    return EnumName(GetJustifyLastLine());
}

void TVdFlowLayout::SetJustifyLastLineText(const QString &value)
{
    // Shares table and hint with Justify; the name passed here serves the error message.
    SetJustifyLastLine(ParseEnumText<TFlowJustify>(value, kJustifyAliases, "JustifyLastLine", kJustifyHint));
}

QString TVdFlowLayout::GetFlowDirectionText() const
{
    return EnumName(GetFlowDirection());
}

void TVdFlowLayout::SetFlowDirectionText(const QString &value)
{
    SetFlowDirection(ParseEnumText<TFlowDirection>(value, kDirectionAliases, "FlowDirection", kDirectionHint));
}

void TVdFlowLayout::DoRealign()
{
    // Must come first: FitHeight reads the positions that this call assigns.
    TFlowLayout::DoRealign();
    FitHeight();
}

void TVdFlowLayout::Resize()
{
    // A new width can change how the children wrap, so the height is fitted again here too.
    TFlowLayout::Resize();
    FitHeight();
}

// Tall enough for the lowest visible child and the bottom padding.
void TVdFlowLayout::FitHeight()
{
    // Starting from the top padding means that a layout without visible children shrinks to its
    // top and bottom padding.
    float bottom = Padding()->GetTop();
    for (TFmxObject *child : ChildList())
        if (auto *c = qobject_cast<TControl *>(child); c && c->GetVisible())
            bottom = std::max(bottom, c->Position()->GetY() + c->GetHeight() + c->Margins()->GetBottom());
    const float wanted = bottom + Padding()->GetBottom();
    // With a child at Y 40, height 30 and bottom margin 4, and a bottom padding of 6, wanted is
    // 80. Setting the height can lead back here through Resize; the half-unit tolerance lets that
    // second pass stop.
    if (std::abs(wanted - TFlowLayout::GetHeight()) > 0.5f)
        SetHeight(wanted);
}

// ---------------------------------------------------------------------------------------------
// TVdLayout

void TVdLayout::SetAutoResize(TVdAutoResizeDirection value)
{
    FAutoResize = value;
    // DoRealign tests this flag before anything else, so it has to change together with
    // FAutoResize. Choosing ardNone keeps the size last fitted, while the other directions apply
    // at once.
    FAutoResizeSelected = value != TVdAutoResizeDirection::ardNone;
    if (FAutoResizeSelected)
        Realign();
}

float TVdLayout::GetHeight() const
{
    // The qualified call fetches the stored height; an unqualified one would come back to this
    // getter without end.
    return SizeWhileUpdating(*this, false, false, TLayout::GetHeight());
}

void TVdLayout::DoRealign()
{
    TLayout::DoRealign();
    if (!FAutoResizeSelected)
        return;
    float right = 0, bottom = 0;
    for (TFmxObject *child : ChildList()) {
        auto *c = qobject_cast<TControl *>(child);
        // Client and Contents children take their size from this layout. Measuring them would feed
        // its own size back and keep it from shrinking.
        if (!c || !c->GetVisible() || IsOneOf(c->GetAlign(), {TAlignLayout::Client, TAlignLayout::Contents}))
            continue;
        right = std::max(right, c->Position()->GetX() + c->GetWidth() + c->Margins()->GetRight());
        bottom = std::max(bottom, c->Position()->GetY() + c->GetHeight() + c->Margins()->GetBottom());
    }
    const TAlignLayout align = GetAlign();
    if (FAutoResize == TVdAutoResizeDirection::ardHorizontal &&
        !IsOneOf(align, {TAlignLayout::Left, TAlignLayout::Right, TAlignLayout::MostLeft, TAlignLayout::MostRight}))
        SetWidth(right + Padding()->GetRight());
    else if (FAutoResize == TVdAutoResizeDirection::ardVertical &&
             !IsOneOf(align, {TAlignLayout::Top, TAlignLayout::Bottom, TAlignLayout::MostTop, TAlignLayout::MostBottom}))
        SetHeight(bottom + Padding()->GetBottom());
}

// ---------------------------------------------------------------------------------------------
// Scroll boxes

float TVdVertScrollBox::GetWidth() const
{
    // Asks for the width, with the parent's update counting as well as the box's own.
    return SizeWhileUpdating(*this, true, true, TVertScrollBox::GetWidth());
}

float TVdVertScrollBox::GetHeight() const
{
    return SizeWhileUpdating(*this, false, true, TVertScrollBox::GetHeight());
}

void TVdVertScrollBox::ClearCards()
{
    // Each card frees its own children (the last first) as it goes.
    TScrollContent *content = Content();
    // The cards are children of the content, not of the box. The count is read again on each pass
    // because a freed card leaves its parent's list, and the loop relies on that to end.
    while (content && content->ChildrenCount() > 0)
        TObject::Free(content->Children(content->ChildrenCount() - 1));
}

float TVdHorzScrollBox::GetWidth() const
{
    return SizeWhileUpdating(*this, true, true, THorzScrollBox::GetWidth());
}

float TVdHorzScrollBox::GetHeight() const
{
    return SizeWhileUpdating(*this, false, true, THorzScrollBox::GetHeight());
}

// ---------------------------------------------------------------------------------------------
// Page control

QString TVdPageControlContainer::GetText() const
{
    // The caption lives in the page, not in the container. Outside a TVdPageControl, or without a
    // matching page, reading gives an empty string and SetText does nothing.
    auto *pages = qobject_cast<TVdPageControl *>(PageControl());
    const TUxPageControlPage *page = pages ? pages->Pages()->At(PageIndex()) : nullptr;
    return page ? page->Text() : QString();
}

void TVdPageControlContainer::SetText(const QString &value)
{
    auto *pages = qobject_cast<TVdPageControl *>(PageControl());
    if (TUxPageControlPage *page = pages ? pages->Pages()->At(PageIndex()) : nullptr)
        page->SetText(value);
}

TVdPageControl::TVdPageControl(TComponent *owner) : TUxPageControl(owner)
{
    TabSize()->Margins()->SetTop(15);
    TabAppearance()->SetTextSpacing(20);
}

TUxPageControlContainer *TVdPageControl::CreatePageContainer(TComponent *owner)
{
    // AddContainer relies on this type; an override has to return a TVdPageControlContainer or a
    // class derived from it.
    return new TVdPageControlContainer(owner);
}

TVdPageControlContainer *TVdPageControl::AddContainer()
{
    // The cast is unchecked and holds because CreatePageContainer supplies the container.
    return static_cast<TVdPageControlContainer *>(AddPage(QString()));
}

void TVdPageControl::DoChangePage(int previous, int current)
{
    TUxPageControl::DoChangePage(previous, current);
    // Called after the inherited change, so the handler finds that work done.
    FOnChange(this);
}

// ---------------------------------------------------------------------------------------------
// TVdMenuFrame

TVdMenuFrame::TVdMenuFrame(TComponent *owner)
    : TVdLayout(owner),
      RecBlankSpace(new TvdRectangle(this)),
      MenuBar(new TvdRectangle(this)),
      VertScrollBox(new TVdVertScrollBox(this)),
      MenuAnimation(new TFloatAnimation(this))
{
    // Covers the whole frame. Being parented before MenuBar puts it behind the bar, and its alpha
    // of 0x66 (102 of 255) dims what lies below by 40 percent.
    RecBlankSpace->SetAlign(TAlignLayout::Contents);
    RecBlankSpace->Fill()->SetColor(TAlphaColor(0x66000000));
    RecBlankSpace->Stroke()->SetKind(TBrushKind::None);
    RecBlankSpace->SetParent(this);
    MenuBar->SetAlign(TAlignLayout::Left);
    // Only the width matters, as left or right alignment takes the height from the frame.
    MenuBar->SetWidth(280);
    MenuBar->Fill()->SetColor(TAlphaColor(0xFFFFFFFF));
    MenuBar->Stroke()->SetKind(TBrushKind::None);
    MenuBar->SetParent(this);
    VertScrollBox->SetAlign(TAlignLayout::Client);
    VertScrollBox->SetParent(MenuBar);
    // An animation acts on its parent, so this one is parented to the bar and not to the frame.
    MenuAnimation->SetParent(MenuBar);
    // Comes after the bar exists, because the setter uses MenuBar; 1 puts it on the left.
    SetMenuPosition(1);
}

void TVdMenuFrame::SetMenuPosition(int value)
{
    FMenuPosition = value;
    // 0 means right and every other value left, negative ones included; FMenuPosition keeps the
    // number as given.
    MenuBar->SetAlign(value != 0 ? TAlignLayout::Left : TAlignLayout::Right);
}

void TVdMenuFrame::AddNewObjectToMenu(TComponent *object)
{
    // A component that is not a TFmxObject cannot be shown and is passed over without an error.
    if (auto *child = qobject_cast<TFmxObject *>(object))
        VertScrollBox->AddObject(child);
}
