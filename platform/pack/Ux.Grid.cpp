/*
 * Keeps a grid of text cells, decides each cell's look and draws the part in view. Texts are
 * stored column by column and every column holds m_rowCount entries, while custom row heights and
 * cell styles exist just for the rows and cells that have them. Scroll offsets count from the end
 * of the fixed bands, and code that changes sizes or offsets runs ClampScroll before it announces
 * the change with Changed. Painting, hit testing and scrolling share RowTop, RowAtOffset and their
 * column counterparts, so those must stay inverse to each other. Mouse and keyboard input ends in
 * SelectCell, whose selection and focus LayoutFor turns into colours.
 */
#include "Ux.Grid.h"

#include "Ux.WheelCatcher.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// PaintCell insets the text by this on the left and right, and AutoSizeColumns adds it twice to
// the measured width. Both must use the same value or fitted texts would be cut.
constexpr float kCellPadding = 4;
// A press becomes a drag once the pointer has moved this far along either axis; anything less
// still ends as a click.
constexpr float kDragThreshold = 4;

Qt::Alignment ToQt(TUxGraphicsTextAlign horz, TUxGraphicsTextAlign vert)
{
    Qt::Alignment a;
    switch (horz) {
    case TUxGraphicsTextAlign::gtaCenter: a |= Qt::AlignHCenter; break;
    case TUxGraphicsTextAlign::gtaLeading: a |= Qt::AlignLeft; break;
    case TUxGraphicsTextAlign::gtaTrailing: a |= Qt::AlignRight; break;
    }
    switch (vert) {
    case TUxGraphicsTextAlign::gtaCenter: a |= Qt::AlignVCenter; break;
    case TUxGraphicsTextAlign::gtaLeading: a |= Qt::AlignTop; break;
    case TUxGraphicsTextAlign::gtaTrailing: a |= Qt::AlignBottom; break;
    }
    return a;
}

} // namespace

void RegisterPackTypes()
{
    // A local static is initialised once, even with several threads, so every grid's constructor
    // can call this and the types are registered a single time.
    static const bool done = [] {
        RegisterEventTypes();
        qRegisterMetaType<TUxGridCellRecRange>("TUxGridCellRecRange");
        qRegisterMetaType<TUxGridCellEvent>("TUxGridCellEvent");
        return true;
    }();
    (void)done;
}

// ---------------------------------------------------------------------------------------------
// Appearance and options

TUxGridCellLayout::TUxGridCellLayout(TAlphaColor fill, TAlphaColor fontColor, std::function<void()> onChange)
    : m_fill(NewHeld<TBrush>(TBrushKind::Solid, fill, onChange)),
      m_stroke(NewHeld<TStrokeBrush>(TBrushKind::Solid, TAlphaColor(0xFFD4D4D4), onChange)),
      m_font(NewHeld<TFont>(onChange)),
      m_fontColor(fontColor),
      m_onChange(std::move(onChange))
{
}

TUxGridCellLayout::~TUxGridCellLayout()
{
    // The layout owns these three through plain pointers, so nothing else may delete them.
    delete m_fill;
    delete m_stroke;
    delete m_font;
}

void TUxGridCellLayout::SetFontColor(TAlphaColor c)
{
    // Setting the same colour again raises no change, which spares a needless notification.
    if (c == m_fontColor)
        return;
    m_fontColor = c;
    // The callback may be empty, and calling an empty std::function throws.
    if (m_onChange)
        m_onChange();
}

TUxGridAppearance::TUxGridAppearance(std::function<void()> onChange)
{
    // fixed, normal, group, summary, selected, focused, fixed selected, band
    static constexpr std::uint32_t fills[8] = {0xFFF0F0F0, 0xFFFFFFFF, 0xFFD8E4F0, 0xFFE8E8E8,
                                               0xFFCCE4F7, 0xFF99C9EF, 0xFFD0D0D0, 0xFFF7F7F7};
    // The position in fills is the layout's index, so the colours and the list of names above them
    // must keep the same order.
    for (int i = 0; i < 8; ++i)
        m_layouts[i] = NewHeld<TUxGridCellLayout>(TAlphaColor(fills[i]), TAlphaColors::Black, onChange);
    // Of the eight layouts, the one at index 0, for fixed cells, starts out bold.
    m_layouts[0]->Font()->SetStyle(TFontStyle::fsBold);
}

TUxGridAppearance::~TUxGridAppearance()
{
    for (TUxGridCellLayout *layout : m_layouts)
        delete layout;
}

TUxGridOptions::TUxGridOptions(const std::function<void()> &onChange)
    : m_mouse(NewHeld<TUxGridMouseOptions>(onChange)),
      m_editing(NewHeld<TUxGridEditingOptions>(onChange)),
      m_selection(NewHeld<TUxGridSelectionOptions>(onChange)),
      m_scrolling(NewHeld<TUxGridScrollingOptions>(onChange)),
      m_bands(NewHeld<TUxGridBandsOptions>(onChange)),
      m_columnSize(NewHeld<TUxGridColumnSizeOptions>(onChange))
{
}

TUxGridOptions::~TUxGridOptions()
{
    // The option groups are held by plain pointers and belong to this object alone.
    delete m_mouse;
    delete m_editing;
    delete m_selection;
    delete m_scrolling;
    delete m_bands;
    delete m_columnSize;
}

// ---------------------------------------------------------------------------------------------
// Grid: size

TUxGrid::TUxGrid(TComponent *owner)
    : TControl(owner),
      m_options(NewHeld<TUxGridOptions>([this] { Changed(); })),
      m_appearance(NewHeld<TUxGridAppearance>([this] { Changed(); }))
{
    RegisterPackTypes();
    // A notch scrolls three rows (or columns with Shift or a sideways wheel).
    m_wheel = new TUxWheelCatcher(*this, [this](QPointF, QPoint angle, Qt::KeyboardModifiers mods) {
        // Qt reports 120 units for one wheel notch. Finer devices send less: 40 units make a third
        // of a step, which scrolls one default row.
        const double steps = (angle.y() ? angle.y() : angle.x()) / 120.0;
        // Shift turns a vertical wheel sideways; a wheel with no vertical part is sideways by
        // itself.
        const bool sideways = angle.y() == 0 || mods.testFlag(Qt::ShiftModifier);
        if (sideways)
            SetHorizontalScrollOffset(float(m_scrollX - steps * 3 * m_defaultColumnWidth));
        else
            SetVerticalScrollOffset(float(m_scrollY - steps * 3 * m_defaultRowHeight));
        return true;
    });
    SetCanFocus(true);
    SetClipChildren(true);
    // These setters and SetBounds lead to ClampScroll, which reads the options, so the options
    // have to exist before this point.
    SetColumnCount(5);
    SetRowCount(10);
    SetBounds(0, 0, 400, 250);
}

TUxGrid::~TUxGrid()
{
    delete m_options;
    delete m_appearance;
}

void TUxGrid::SetColumnCount(int count)
{
    if (count < 0 || count == ColumnCount())
        return;
    m_columns.resize(std::size_t(count));
    // Added columns arrive as empty vectors. Giving each one m_rowCount entries keeps the store
    // rectangular, which the direct indexing in Cells and PaintCell depends on.
    for (auto &column : m_columns)
        column.resize(std::size_t(m_rowCount));
    // A width of 0 stands for the default width, so new columns follow m_defaultColumnWidth.
    m_columnWidths.resize(std::size_t(count), 0);
    m_fixedColumns = std::min(m_fixedColumns, count);
    ClampScroll();
    Changed();
}

void TUxGrid::SetRowCount(int count)
{
    if (count < 0 || count == m_rowCount)
        return;
    const bool shrinking = count < m_rowCount;
    m_rowCount = count;
    for (auto &column : m_columns)
        column.resize(std::size_t(count));
    // Heights of removed rows are dropped; otherwise they would reappear when the grid grows
    // again.
    m_rowHeights.erase(m_rowHeights.lower_bound(count), m_rowHeights.end());
    // Setting the count to 0 therefore also clears the fixed rows. A caller that empties and
    // refills the grid has to set them again, as the database adapter does.
    m_fixedRows = std::min(m_fixedRows, count);
    // Growing cannot leave styles behind, so the walk over all of them is kept for shrinking.
    if (shrinking) {
        // The row sits in the low 32 bits of the key. Shrinking from 10 rows to 4 removes the
        // styles of rows 4 to 9 in each column.
        for (auto it = m_styles.begin(); it != m_styles.end();)
            it = int(it.key() & 0xFFFFFFFF) >= count ? m_styles.erase(it) : std::next(it);
    }
    ClampScroll();
    Changed();
}

void TUxGrid::SetFixedRows(int count)
{
    // Out of range counts are pulled into range rather than refused, so a grid of 3 rows asked for
    // 5 fixed ones gets 3.
    count = std::clamp(count, 0, m_rowCount);
    if (count != m_fixedRows) {
        m_fixedRows = count;
        ClampScroll();
        Changed();
    }
}

void TUxGrid::SetFixedColumns(int count)
{
    count = std::clamp(count, 0, ColumnCount());
    if (count != m_fixedColumns) {
        m_fixedColumns = count;
        ClampScroll();
        Changed();
    }
}

void TUxGrid::SetDefaultRowHeight(float h)
{
    // Zero and negative heights are refused because RowAtOffset and KeyDown divide by the default
    // height.
    if (h > 0 && h != m_defaultRowHeight) {
        m_defaultRowHeight = h;
        ClampScroll();
        Changed();
    }
}

void TUxGrid::SetDefaultColumnWidth(float w)
{
    // Columns with a width of their own keep it; those stored as 0 change with the default.
    if (w > 0 && w != m_defaultColumnWidth) {
        m_defaultColumnWidth = w;
        ClampScroll();
        Changed();
    }
}

// ---------------------------------------------------------------------------------------------
// Grid: cells

QString TUxGrid::Cells(int col, int row) const
{
    return IsCell(col, row) ? m_columns[std::size_t(col)][std::size_t(row)] : QString();
}

void TUxGrid::SetCells(int col, int row, const QString &text)
{
    if (!IsCell(col, row))
        return;
    m_columns[std::size_t(col)][std::size_t(row)] = text;
    // Each call announces a change, so filling many cells is cheaper through SetColumnTexts, which
    // announces one for the whole column.
    Changed();
}

void TUxGrid::SetColumnTexts(int col, int firstRow, std::vector<QString> &&texts)
{
    if (col < 0 || col >= ColumnCount() || firstRow < 0)
        return;
    auto &column = m_columns[std::size_t(col)];
    // Texts that would run past the last row are ignored: 12 texts from row 1 of a 10-row column
    // give n = 9.
    const std::size_t n = std::min(texts.size(), column.size() - std::min(column.size(), std::size_t(firstRow)));
    std::move(texts.begin(), texts.begin() + qsizetype(n), column.begin() + firstRow);
    Changed();
}

float TUxGrid::ColumnWidths(int col) const
{
    if (col < 0 || col >= ColumnCount())
        return 0;
    const float w = m_columnWidths[std::size_t(col)];
    return w > 0 ? w : m_defaultColumnWidth;
}

void TUxGrid::SetColumnWidths(int col, float width)
{
    if (col < 0 || col >= ColumnCount() || width < 0)
        return;
    // Passing 0 gives the column back its default width, so a column cannot be hidden this way.
    m_columnWidths[std::size_t(col)] = width;
    ClampScroll();
    Changed();
}

float TUxGrid::RowHeights(int row) const
{
    if (row < 0 || row >= m_rowCount)
        return 0;
    const auto it = m_rowHeights.find(row);
    return it == m_rowHeights.end() ? m_defaultRowHeight : it->second;
}

void TUxGrid::SetRowHeights(int row, float height)
{
    if (row < 0 || row >= m_rowCount || height < 0)
        return;
    // A height equal to the default is not stored, so that row follows later changes of the
    // default. Unlike a column width, a height of 0 is kept and makes the row take no space.
    if (height == m_defaultRowHeight)
        m_rowHeights.erase(row);
    else
        m_rowHeights[row] = height;
    ClampScroll();
    Changed();
}

TUxGrid::CellStyle *TUxGrid::StyleFor(int col, int row)
{
    // The index operator creates the record when the cell has none, so this is for setters. Use
    // the pointer at once, since later changes to m_styles may invalidate it.
    return IsCell(col, row) ? &m_styles[Key(col, row)] : nullptr;
}

const TUxGrid::CellStyle *TUxGrid::FindStyle(int col, int row) const
{
    // Looks up without inserting, so reading or painting cells does not fill m_styles with empty
    // records.
    const auto it = m_styles.constFind(Key(col, row));
    return it == m_styles.constEnd() ? nullptr : &*it;
}

// Generates a getter and setter pair for one optional member of CellStyle. The getter returns the
// cell's own value if it has been set, else layoutValue, an expression that may use the local
// variable layout. The setter fills just its own member, so the cell's other properties still come
// from its layout; cells outside the grid are ignored.
#define VD_GRID_STYLE(Type, Getter, Setter, member, layoutValue)                               \
    Type TUxGrid::Getter(int col, int row) const                                               \
    {                                                                                          \
        if (const CellStyle *s = FindStyle(col, row); s && s->member)                          \
            return *s->member;                                                                 \
        const TUxGridCellLayout *layout = LayoutFor(col, row);                                 \
        (void)layout;                                                                          \
        return layoutValue;                                                                    \
    }                                                                                          \
    void TUxGrid::Setter(int col, int row, Type value)                                         \
    {                                                                                          \
        if (CellStyle *s = StyleFor(col, row)) {                                               \
            s->member = value;                                                                 \
            Changed();                                                                         \
        }                                                                                      \
    }

// Layouts carry no alignment, so the two alignments fall back to constants. PaintCell repeats the
// same constants and has to be changed together with them.
VD_GRID_STYLE(TUxGraphicsTextAlign, HorzTextAlign, SetHorzTextAlign, horz, TUxGraphicsTextAlign::gtaLeading)
VD_GRID_STYLE(TUxGraphicsTextAlign, VertTextAlign, SetVertTextAlign, vert, TUxGraphicsTextAlign::gtaCenter)
VD_GRID_STYLE(float, FontSize, SetFontSize, fontSize, layout->Font()->GetSize())
VD_GRID_STYLE(TFontStyles, FontStyle, SetFontStyle, fontStyle, layout->Font()->GetStyle())
VD_GRID_STYLE(TAlphaColor, CellColor, SetCellColor, color, layout->Fill()->GetColor())
VD_GRID_STYLE(TAlphaColor, FontColor, SetFontColor, fontColor, layout->FontColor())
#undef VD_GRID_STYLE

QString TUxGrid::FontName(int col, int row) const
{
    if (const CellStyle *s = FindStyle(col, row); s && s->fontName)
        return *s->fontName;
    return LayoutFor(col, row)->Font()->GetFamily();
}

void TUxGrid::SetFontName(int col, int row, const QString &name)
{
    if (CellStyle *s = StyleFor(col, row)) {
        // An empty name is stored as it is; PaintCell then draws with the layout's family.
        s->fontName = name;
        Changed();
    }
}

TUxGridCellLayout *TUxGrid::LayoutFor(int col, int row) const
{
    // The tests run from strongest to weakest: fixed, focused, selected, band, normal. The first
    // match decides, so a focused cell inside a selection shows as focused.
    const bool fixed = row < m_fixedRows || col < m_fixedColumns;
    if (fixed) {
        // A header lights up when it lines up with the selection. With one fixed row and column
        // and cells (2,3) to (2,5) selected, these are (2,0) and (0,3) to (0,5). Cells in the
        // corner, fixed both ways, are left out by the last test of each half.
        const bool crossesSelection = !m_selection.IsEmpty()
            && ((row < m_fixedRows && col >= m_selection.StartColumn && col <= m_selection.EndColumn && col >= m_fixedColumns)
                || (col < m_fixedColumns && row >= m_selection.StartRow && row <= m_selection.EndRow && row >= m_fixedRows));
        return crossesSelection ? m_appearance->FixedSelectedLayout() : m_appearance->FixedLayout();
    }
    if (col == m_focusCol && row == m_focusRow)
        return m_appearance->FocusedLayout();
    if (m_selection.Contains(col, row))
        return m_appearance->SelectedLayout();
    // Counting starts at the first scrollable row, so with one fixed row the banded rows are 2, 4,
    // 6 and so on.
    if (m_options->Bands()->Enabled() && (row - m_fixedRows) % 2 == 1)
        return m_appearance->BandLayout();
    return m_appearance->NormalLayout();
}

// ---------------------------------------------------------------------------------------------
// Grid: selection

void TUxGrid::SetSelection(const TUxGridCellRecRange &range)
{
    m_selection = range;
    // The range is stored as given. An empty one clears the selection but leaves the focus in
    // place; ClearSelection resets both.
    if (!range.IsEmpty()) {
        m_focusCol = range.StartColumn;
        m_focusRow = range.StartRow;
    }
    Changed();
}

void TUxGrid::SelectCell(int col, int row)
{
    if (!IsCell(col, row))
        return;
    TUxGridCellRecRange range;
    switch (m_options->Selection()->Mode()) {
    case TUxGridSelectionMode::smNone:
        // The range stays empty, yet the focus still moves to the cell, so keyboard movement works
        // without a selection.
        break;
    case TUxGridSelectionMode::smSingleCell:
        range = {col, row, col, row};
        break;
    case TUxGridSelectionMode::smSingleRow:
        // The range leaves out the fixed columns, which LayoutFor then highlights as headers of
        // the row.
        range = {m_fixedColumns, row, ColumnCount() - 1, row};
        break;
    case TUxGridSelectionMode::smSingleColumn:
        range = {col, m_fixedRows, col, m_rowCount - 1};
        break;
    }
    m_selection = range;
    // The focus is the cell that was asked for, not the start of the range, so in row mode it
    // keeps its column.
    m_focusCol = col;
    m_focusRow = row;
    Changed();
}

void TUxGrid::ClearSelection()
{
    m_selection = {};
    // -1 means no focus. KeyDown then starts from the first scrollable cell.
    m_focusCol = m_focusRow = -1;
    Changed();
}

// ---------------------------------------------------------------------------------------------
// Grid: geometry and scrolling

float TUxGrid::DisplayColumnWidth(int col) const
{
    const float w = ColumnWidths(col);
    // With stretching on, the last column takes the width the others leave. In a 400 wide control
    // where the others use 300, a last column of 64 is shown 100 wide; if they used 380 it would
    // keep its 64.
    if (m_options->ColumnSize()->Stretch() && col == ColumnCount() - 1 && col >= 0) {
        double others = 0;
        for (int i = 0; i < col; ++i)
            others += ColumnWidths(i);
        return float(std::max<double>(w, GetWidth() - others));
    }
    return w;
}

double TUxGrid::ColumnLeft(int col) const
{
    // Passing the column count gives the right edge of the last column.
    double x = 0;
    for (int i = 0; i < col && i < ColumnCount(); ++i)
        x += DisplayColumnWidth(i);
    return x;
}

double TUxGrid::RowTop(int row) const
{
    // The row count itself is allowed and gives the bottom edge of the last row.
    row = std::clamp(row, 0, m_rowCount);
    double y = double(row) * m_defaultRowHeight;
    // Every row is first taken at the default height, then the custom rows above are corrected, so
    // the cost grows with the custom heights and not with the rows. With a default of 20 and row 2
    // at 50, RowTop(5) is 100 + 30 = 130. The loop can stop early because the map is ordered by
    // row.
    for (auto it = m_rowHeights.begin(); it != m_rowHeights.end() && it->first < row; ++it)
        y += it->second - m_defaultRowHeight;
    return y;
}

int TUxGrid::RowAtOffset(double y) const
{
    if (m_rowCount == 0)
        return 0;
    double delta = 0; // how far the custom heights above the point shift it
    // Walks the custom rows from the top until one lies below y or contains it. With a default of
    // 20 and row 2 at 50, y = 95 is past row 2, which ends at 90. That leaves delta = 30, and (95
    // - 30) / 20 rounds down to row 3.
    for (const auto &[row, height] : m_rowHeights) {
        const double top = double(row) * m_defaultRowHeight + delta;
        if (y < top)
            break;
        if (y < top + height)
            return row;
        delta += height - m_defaultRowHeight;
    }
    const double r = std::floor((y - delta) / m_defaultRowHeight);
    // An offset above or below the rows gives the first or last row, so a caller that must tell
    // empty space apart has to compare with TotalHeight first. Clamping happens before the
    // conversion, as a huge double does not fit an int.
    return int(std::clamp(r, 0.0, double(m_rowCount - 1)));
}

int TUxGrid::ColumnAtOffset(double x) const
{
    double left = 0;
    for (int c = 0; c < ColumnCount(); ++c) {
        left += DisplayColumnWidth(c);
        if (x < left)
            return c;
    }
    // An offset past the right edge gives the last column, and a grid without columns gives -1.
    return ColumnCount() - 1;
}

void TUxGrid::ClampScroll()
{
    const double fixedHeight = RowTop(m_fixedRows);
    const double fixedWidth = ColumnLeft(m_fixedColumns);
    // The fixed height cancels out, so the limit is the total height less the control's height:
    // 600 of rows in a 250 high control scroll by at most 350.
    const double maxY = std::max(0.0, TotalHeight() - fixedHeight - (GetHeight() - fixedHeight));
    const double maxX = std::max(0.0, TotalWidth() - fixedWidth - (GetWidth() - fixedWidth));
    m_scrollY = std::clamp(m_scrollY, 0.0, maxY);
    m_scrollX = std::clamp(m_scrollX, 0.0, maxX);
    // Item scrolling moves the offset back to the top of the row it falls in. With rows of 20 and
    // one fixed row, 50 becomes 40. At the very end no snapping is done, since it could keep the
    // last row from coming fully into view.
    if (m_options->Scrolling()->Mode() == TUxGridScrollMode::scmItemScrolling && m_scrollY < maxY)
        m_scrollY = RowTop(RowAtOffset(fixedHeight + m_scrollY)) - fixedHeight;
}

void TUxGrid::SetVerticalScrollOffset(float y)
{
    m_scrollY = y;
    ClampScroll();
    Changed();
}

void TUxGrid::SetHorizontalScrollOffset(float x)
{
    m_scrollX = x;
    ClampScroll();
    Changed();
}

int TUxGrid::TopRow() const
{
    const double fixedHeight = RowTop(m_fixedRows);
    // The row may be partly hidden under the fixed band. When every row is fixed the result is the
    // row count, one past the last row, so check it before using it as an index.
    return std::max(m_fixedRows, RowAtOffset(fixedHeight + m_scrollY));
}

void TUxGrid::SetTopRow(int row)
{
    // Near the end ClampScroll stops the view earlier, and the row then appears below the top.
    SetVerticalScrollOffset(float(RowTop(row) - RowTop(m_fixedRows)));
}

void TUxGrid::ScrollToCell(int col, int row)
{
    if (!IsCell(col, row))
        return;
    const double fixedHeight = RowTop(m_fixedRows);
    const double viewHeight = GetHeight() - fixedHeight;
    // Fixed rows are in view at any offset, so they need no vertical scrolling. Fixed columns are
    // treated alike below.
    if (row >= m_fixedRows) {
        const double top = RowTop(row) - fixedHeight;
        const double bottom = top + RowHeights(row);
        // Moves no further than needed: a row above the view is aligned to its top, one below to
        // its bottom. With a view of 100 at offset 0, a row from 200 to 220 gives 120; a row fully
        // in view changes nothing.
        if (top < m_scrollY)
            m_scrollY = top;
        else if (bottom > m_scrollY + viewHeight)
            m_scrollY = bottom - viewHeight;
    }
    const double fixedWidth = ColumnLeft(m_fixedColumns);
    const double viewWidth = GetWidth() - fixedWidth;
    if (col >= m_fixedColumns) {
        const double left = ColumnLeft(col) - fixedWidth;
        const double right = left + DisplayColumnWidth(col);
        if (left < m_scrollX)
            m_scrollX = left;
        else if (right > m_scrollX + viewWidth)
            m_scrollX = right - viewWidth;
    }
    ClampScroll();
    Changed();
}

bool TUxGrid::CellAt(float x, float y, int &col, int &row) const
{
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight())
        return false;
    const double fixedHeight = RowTop(m_fixedRows);
    const double fixedWidth = ColumnLeft(m_fixedColumns);
    // Points inside a fixed band are already grid offsets, the others have to be shifted by the
    // scroll. With a band of 20 and an offset of 100, y = 10 stays 10 and y = 30 becomes 130.
    const double gy = y < fixedHeight ? y : y + m_scrollY;
    const double gx = x < fixedWidth ? x : x + m_scrollX;
    // Without this test the empty space after the cells would count as the last row or column,
    // because both lookups clamp. On this return col and row are left unset.
    if (gy >= TotalHeight() || gx >= TotalWidth())
        return false;
    row = RowAtOffset(gy);
    col = ColumnAtOffset(gx);
    return IsCell(col, row);
}

void TUxGrid::AutoSizeColumns(bool accurate, int padding)
{
    const double fixedHeight = RowTop(m_fixedRows);
    // The accurate mode reads every row, which is slow for long grids; the other one reads the
    // scrollable rows in view. Fixed rows are measured in both.
    const int firstRow = accurate ? m_fixedRows : TopRow();
    const int lastRow = accurate ? m_rowCount - 1
                                 : std::min(m_rowCount - 1, RowAtOffset(fixedHeight + m_scrollY + GetHeight()));
    for (int c = 0; c < ColumnCount(); ++c) {
        double widest = 0;
        auto measure = [&](int row) {
            const QString &text = m_columns[std::size_t(c)][std::size_t(row)];
            if (text.isEmpty())
                return;
            QFont font = LayoutFor(c, row)->Font()->ToQFont();
            if (const CellStyle *s = FindStyle(c, row); s && s->fontSize)
                font.setPixelSize(std::max(1, int(std::lround(*s->fontSize))));
            widest = std::max(widest, QFontMetricsF(font).horizontalAdvance(text));
        };
        for (int r = 0; r < m_fixedRows; ++r)
            measure(r);
        for (int r = firstRow; r <= lastRow; ++r)
            measure(r);
        // A column without any measured text keeps its width. A text of 50.3 with a padding of 4
        // gives 50.3 + 16, rounded up to 67.
        if (widest > 0)
            m_columnWidths[std::size_t(c)] = float(std::ceil(widest + 2 * (padding + kCellPadding)));
    }
    ClampScroll();
    Changed();
}

// ---------------------------------------------------------------------------------------------
// Grid: painting

void TUxGrid::PaintCell(QPainter &painter, const QRectF &rect, int col, int row) const
{
    const TUxGridCellLayout *layout = LayoutFor(col, row);
    const CellStyle *style = FindStyle(col, row);
    // The focused cell counts as selected here even when the selection is empty, as in mode
    // smNone.
    const bool inRange = m_selection.Contains(col, row) || (col == m_focusCol && row == m_focusRow);
    // A cell's own colours give way to the selection's, so a selected cell shows as selected.
    const TAlphaColor fill = style && style->color && !inRange ? *style->color : layout->Fill()->GetColor();
    painter.fillRect(rect, AlphaColorToQColor(fill));
    // Each cell draws just its right and bottom edges; its neighbours supply the other two, so
    // shared lines are not drawn twice.
    if (layout->Stroke()->Paints()) {
        painter.setPen(layout->Stroke()->ToQPen());
        painter.drawLine(rect.topRight(), rect.bottomRight());
        painter.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    const QString &text = m_columns[std::size_t(col)][std::size_t(row)];
    if (text.isEmpty())
        return;
    QFont font = layout->Font()->ToQFont();
    if (style) {
        // A size of 0 or less leaves the layout's size, and small fractions are raised to 1
        // because Qt refuses a pixel size of 0.
        if (style->fontSize && *style->fontSize > 0)
            font.setPixelSize(std::max(1, int(std::lround(*style->fontSize))));
        if (style->fontName && !style->fontName->isEmpty())
            font.setFamily(*style->fontName);
        // The cell's flags replace the layout's rather than add to them: a fixed cell set to
        // italic alone is no longer bold.
        if (style->fontStyle) {
            font.setBold(style->fontStyle->testFlag(TFontStyle::fsBold));
            font.setItalic(style->fontStyle->testFlag(TFontStyle::fsItalic));
            font.setUnderline(style->fontStyle->testFlag(TFontStyle::fsUnderline));
            font.setStrikeOut(style->fontStyle->testFlag(TFontStyle::fsStrikeOut));
        }
    }
    const TAlphaColor ink = style && style->fontColor && !inRange ? *style->fontColor : layout->FontColor();
    painter.setFont(font);
    painter.setPen(AlphaColorToQColor(ink));
    const TUxGraphicsTextAlign horz = style && style->horz ? *style->horz : TUxGraphicsTextAlign::gtaLeading;
    const TUxGraphicsTextAlign vert = style && style->vert ? *style->vert : TUxGraphicsTextAlign::gtaCenter;
    painter.drawText(rect.adjusted(kCellPadding, 1, -kCellPadding, -1), int(ToQt(horz, vert)), text);
}

void TUxGrid::Paint(QPainter &painter)
{
    const double width = GetWidth(), height = GetHeight();
    // Fills the whole control first, so the space beyond the last row and column has a background.
    painter.fillRect(LocalRect(), AlphaColorToQColor(m_appearance->NormalLayout()->Fill()->GetColor()));
    // Reset before the early return, so an empty grid reports no painted cells.
    m_lastPainted = 0;
    if (m_rowCount == 0 || ColumnCount() == 0)
        return;
    const double fixedHeight = RowTop(m_fixedRows);
    const double fixedWidth = ColumnLeft(m_fixedColumns);

    // The rows in view: the fixed ones, then the scrollable ones from the first under the
    // fixed band to the first past the bottom edge. Columns alike.
    struct Span {
        int index;
        double start, size;
    };
    std::vector<Span> rows, cols;
    double y = 0;
    for (int r = 0; r < m_fixedRows && y < height; ++r) {
        rows.push_back({r, y, RowHeights(r)});
        y += RowHeights(r);
    }
    if (m_fixedRows < m_rowCount) {
        int r = std::max(m_fixedRows, RowAtOffset(fixedHeight + m_scrollY));
        // The first row may start above the end of the fixed band. With rows of 20, one fixed row
        // and an offset of 30, row 2 starts at 40 - 30 = 10 and its upper half is cut off by the
        // clip below.
        for (y = RowTop(r) - m_scrollY; r < m_rowCount && y < height; ++r) {
            rows.push_back({r, y, RowHeights(r)});
            y += RowHeights(r);
        }
    }
    double x = 0;
    for (int c = 0; c < m_fixedColumns && x < width; ++c) {
        cols.push_back({c, x, DisplayColumnWidth(c)});
        x += DisplayColumnWidth(c);
    }
    if (m_fixedColumns < ColumnCount()) {
        int c = std::max(m_fixedColumns, ColumnAtOffset(fixedWidth + m_scrollX));
        for (x = ColumnLeft(c) - m_scrollX; c < ColumnCount() && x < width; ++c) {
            cols.push_back({c, x, DisplayColumnWidth(c)});
            x += DisplayColumnWidth(c);
        }
    }

    // Scrolled cells first, clipped to their area, then the fixed bands over them.
    auto paintArea = [&](bool fixedRow, bool fixedCol, const QRectF &clip) {
        painter.save();
        painter.setClipRect(clip);
        for (const Span &row : rows) {
            // Each span belongs to a fixed or a scrolled area, and each call paints just the cells
            // that match its area in both directions.
            if ((row.index < m_fixedRows) != fixedRow)
                continue;
            for (const Span &col : cols) {
                if ((col.index < m_fixedColumns) != fixedCol)
                    continue;
                PaintCell(painter, QRectF(col.start, row.start, col.size, row.size), col.index, row.index);
                ++m_lastPainted;
            }
        }
        painter.restore();
    };
    // The four clips share the control between them without overlapping, so a partly scrolled cell
    // cannot show through a fixed header.
    paintArea(false, false, QRectF(fixedWidth, fixedHeight, width - fixedWidth, height - fixedHeight));
    paintArea(true, false, QRectF(fixedWidth, 0, width - fixedWidth, fixedHeight));
    paintArea(false, true, QRectF(0, fixedHeight, fixedWidth, height - fixedHeight));
    paintArea(true, true, QRectF(0, 0, fixedWidth, fixedHeight));

    // Thin indicators of where the view is in a long or wide grid (columns past the right edge
    // are there to be dragged or wheeled into view, not cut off): the thumb's start and length
    // along a track from the fixed band to the edge, or nothing when all is in view.
    const auto thumb = [](double total, double view, double fixed, double scroll) -> std::pair<double, double> {
        if (total <= view || view <= fixed)
            return {0, 0};
        const double track = view - fixed;
        // The thumb covers the same share of the track as the view does of the scrollable cells,
        // but at least 16. A total of 620, a view of 220 and a fixed band of 20 give a track of
        // 200 and a length of 200 * 200 / 600, about 67.
        const double length = std::max(16.0, track * track / (total - fixed));
        // At the largest offset, total - view, the fraction is 1 and the thumb ends exactly at the
        // control's edge.
        return {fixed + (track - length) * scroll / (total - view), length};
    };
    const QColor indicator(0, 0, 0, 90);
    if (const auto [top, length] = thumb(TotalHeight(), height, fixedHeight, m_scrollY); length > 0)
        painter.fillRect(QRectF(width - 4, top, 3, length), indicator);
    if (const auto [left, length] = thumb(TotalWidth(), width, fixedWidth, m_scrollX); length > 0)
        painter.fillRect(QRectF(left, height - 4, length, 3), indicator);
}

// ---------------------------------------------------------------------------------------------
// Grid: input

void TUxGrid::GeometryChanged()
{
    TControl::GeometryChanged();
    if (m_wheel)
        m_wheel->Resized();
    // A larger control has a smaller scroll limit. With 600 of rows, growing from 250 to 400 high
    // pulls an offset of 350 back to 200.
    ClampScroll();
}

void TUxGrid::MouseDown(TMouseButton button, TShiftState shift, float x, float y)
{
    TControl::MouseDown(button, shift, x, y);
    m_dragging = m_options->Mouse()->TouchScrolling();
    m_dragMoved = false;
    m_dragStart = QPointF(x, y);
    // The offsets at the press are kept because MouseMove works from them and not from the
    // previous move.
    m_dragScrollX = m_scrollX;
    m_dragScrollY = m_scrollY;
    if (!CellAt(x, y, m_pressCol, m_pressRow))
        m_pressCol = m_pressRow = -1;
}

void TUxGrid::MouseMove(TShiftState shift, float x, float y)
{
    TControl::MouseMove(shift, x, y);
    if (!m_dragging)
        return;
    const QPointF d = QPointF(x, y) - m_dragStart;
    // Once the threshold has been passed the drag goes on, even when the pointer comes back near
    // its start.
    if (!m_dragMoved && std::abs(d.x()) < kDragThreshold && std::abs(d.y()) < kDragThreshold)
        return;
    m_dragMoved = true;
    // Worked out from the start of the drag each time, so clamping at an edge adds no drift.
    // Pulling down by 30 from an offset of 100 gives 70.
    m_scrollX = m_dragScrollX - d.x();
    m_scrollY = m_dragScrollY - d.y();
    ClampScroll();
    Changed();
}

void TUxGrid::MouseUp(TMouseButton button, TShiftState shift, float x, float y)
{
    TControl::MouseUp(button, shift, x, y);
    // Saved before the flags are cleared, since a drag must not end in a click.
    const bool dragged = m_dragMoved;
    m_dragging = m_dragMoved = false;
    int col = -1, row = -1;
    // A click needs the press and the release on the same cell.
    if (dragged || !CellAt(x, y, col, row) || col != m_pressCol || row != m_pressRow)
        return;
    // Fixed cells raise their own event and leave selection and focus alone.
    if (row < m_fixedRows || col < m_fixedColumns) {
        m_onFixedCellClick(this, col, row);
        return;
    }
    // Selects first, so the click handler already sees the new selection and focus.
    SelectCell(col, row);
    m_onCellClick(this, col, row);
}

void TUxGrid::DblClick()
{
    TControl::DblClick();
    // Uses the cell of the last press. It is checked again because the grid may have shrunk since
    // then, and a press outside the cells left -1.
    if (IsCell(m_pressCol, m_pressRow) && m_pressRow >= m_fixedRows && m_pressCol >= m_fixedColumns)
        m_onCellDblClick(this, m_pressCol, m_pressRow);
}

void TUxGrid::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    TControl::KeyDown(key, keyChar, shift);
    // A key of 0 has already been used up by the inherited handling. The other tests make sure a
    // scrollable cell exists; without one the lower bound of the clamps below would exceed the
    // upper.
    if (key == 0 || m_rowCount <= m_fixedRows || ColumnCount() <= m_fixedColumns)
        return;
    // Without a focus the movement starts from the first scrollable cell, so with one fixed row
    // the first press of Down selects row 2.
    int col = std::max(m_focusCol, m_fixedColumns);
    int row = std::max(m_focusRow, m_fixedRows);
    // A page is one row less than fits, which keeps a row of context. In a 250 high control with
    // rows of 20 and one fixed row, 11 fit and the page is 10.
    const int page = std::max(1, int((GetHeight() - RowTop(m_fixedRows)) / m_defaultRowHeight) - 1);
    switch (key) {
    case 37: --col; break;  // left
    case 39: ++col; break;  // right
    case 38: --row; break;  // up
    case 40: ++row; break;  // down
    case 33: row -= page; break; // page up
    case 34: row += page; break; // page down
    case 36: row = m_fixedRows; break; // home
    case 35: row = m_rowCount - 1; break; // end
    // Other keys return with key unchanged, so they remain available to the caller.
    default: return;
    }
    col = std::clamp(col, m_fixedColumns, ColumnCount() - 1);
    row = std::clamp(row, m_fixedRows, m_rowCount - 1);
    SelectCell(col, row);
    ScrollToCell(col, row);
    // Marks the key as used, also when the focus was already at the edge and did not move.
    key = 0;
}
