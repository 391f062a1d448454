/*
 * Stores texts per column object, and draws and hit-tests them as a grid under a header row.
 * Columns are child objects listed afresh from the child list on each use, so a column index is
 * its place among the TColumn children. SetCells checks the limits, grows the grid and stores the
 * text, which Paint reads back through Cells. A left click runs from MouseUp through CellAt to
 * SelectCell and then the event. Code that shrinks the grid must clamp the selection.
 */
#include "FMX.Grid.h"
#include "FMX.Styles.h"

#include "System.SysUtils.h"

#include <QPainter>

#include <algorithm>
#include <limits>

namespace GridLimits {

void CheckGrowth(const char *grid, int columns, int rows)
{
    // The product is taken in 64 bits because 2000 columns by 2000000 rows is 4000000000, more
    // than a 32-bit int holds. The cell limit also works alone: 2000 columns pass with 10000 rows
    // but not with 10001.
    if (columns <= kMaxColumns && rows <= kMaxRows && qint64(columns) * qint64(rows) <= kMaxCells)
        return;
    throw ERangeError(QStringLiteral("%1: %2 sütun x %3 satır izin verilen boyutu aşıyor (en çok %4 sütun, "
                                     "%5 satır, %6 hücre)")
                          .arg(QLatin1String(grid))
                          .arg(columns)
                          .arg(rows)
                          .arg(kMaxColumns)
                          .arg(kMaxRows)
                          .arg(kMaxCells));
}

} // namespace GridLimits

void TColumn::SetHeader(const QString &header)
{
    m_header = header;
    // A column draws nothing itself, so its parent has to repaint. Without a parent the cast gives
    // null and the value is just kept.
    if (auto *grid = dynamic_cast<TControl *>(Parent()))
        grid->Repaint();
}

void TColumn::SetWidth(float width)
{
    m_width = std::max(0.0f, width);
    if (auto *grid = dynamic_cast<TControl *>(Parent()))
        grid->Repaint();
}

void TColumn::SetVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    if (auto *grid = dynamic_cast<TControl *>(Parent()))
        grid->Repaint();
}

TStringGrid::TStringGrid(TComponent *owner) : TGrid(owner)
{
    SetWidth(320);
    SetHeight(200);
    SetCanFocus(true);
}

void TStringGrid::SetRowCount(int count)
{
    // Texts of rows cut off here stay in m_cells; Cells hides them until the count rises again.
    m_rowCount = std::max(0, count);
    ClampSelection();
    Repaint();
}

void TStringGrid::SelectCell(int ACol, int ARow)
{
    if (ACol < -1 || ACol >= ColumnCount() || ARow < -1 || ARow >= m_rowCount)
        return;
    if (ACol == m_col && ARow == m_row)
        return;
    m_col = ACol;
    m_row = ARow;
    Repaint();
}

void TStringGrid::ClampSelection()
{
    // With no rows or columns left the bound is -1, which is also the value for no selection, so
    // an empty grid needs no case of its own.
    m_row = std::min(m_row, m_rowCount - 1);
    m_col = std::min(m_col, ColumnCount() - 1);
}

void TStringGrid::ClearColumns()
{
    // ColumnList returns a separate vector, so freeing columns does not disturb the loop while the
    // child list changes.
    for (TColumn *column : ColumnList())
        TObject::Free(column); // its cells go as it leaves (ChildrenChanged)
}

void TStringGrid::SetRowHeight(float height)
{
    // CellAt divides by this height, so it must stay above zero. The header row uses it too.
    m_rowHeight = std::max(1.0f, height);
    Repaint();
}

std::vector<TColumn *> TStringGrid::ColumnList() const
{
    std::vector<TColumn *> columns;
    for (TFmxObject *child : ChildList())
        if (auto *column = dynamic_cast<TColumn *>(child))
            columns.push_back(column);
    return columns;
}

int TStringGrid::ColumnCount() const
{
    return int(ColumnList().size());
}

TColumn *TStringGrid::Columns(int index) const
{
    const auto columns = ColumnList();
    return index >= 0 && index < int(columns.size()) ? columns[std::size_t(index)] : nullptr;
}

QString TStringGrid::Cells(int column, int row) const
{
    const TColumn *c = Columns(column);
    if (!c || row < 0 || row >= m_rowCount)
        return QString();
    // Lists reach only as far as the last row written, so a missing entry or a short list reads as
    // empty text.
    for (const auto &entry : m_cells)
        if (entry.first == c)
            return row < entry.second.size() ? entry.second.at(row) : QString();
    return QString();
}

void TStringGrid::SetCells(int column, int row, const QString &text)
{
    if (column < 0 || row < 0)
        throw EArgumentOutOfRangeException(QStringLiteral("Argument out of range"));
    std::vector<TColumn *> columns = ColumnList();
    if (column >= int(columns.size()) || row >= m_rowCount) {
        // The count that reaches an index, held at the top of the range (past every limit anyway).
        const auto through = [](int i) { return i < std::numeric_limits<int>::max() ? i + 1 : i; };
        // Checked before anything is added, so a refused write leaves the grid as it was. Writing
        // (4, 5) to 2 columns and 3 rows asks for 5 x 6, then adds three columns and sets the row
        // count to 6.
        GridLimits::CheckGrowth("TStringGrid", std::max(int(columns.size()), through(column)),
                                std::max(m_rowCount, through(row)));
        while (int(columns.size()) <= column) {
            auto *added = new TStringColumn(this);
            added->SetParent(this);
            columns.push_back(added);
        }
        if (row >= m_rowCount)
            SetRowCount(row + 1);
    }
    const TColumn *c = columns[std::size_t(column)];
    // Looked up only after the growth above, since ChildrenChanged erases from m_cells and could
    // invalidate an earlier iterator.
    auto it = std::find_if(m_cells.begin(), m_cells.end(), [c](const auto &e) { return e.first == c; });
    if (it == m_cells.end())
        it = m_cells.insert(m_cells.end(), {c, QStringList()});
    while (it->second.size() <= row)
        it->second.append(QString());
    it->second[row] = text;
    Repaint();
}

void TStringGrid::ChildrenChanged()
{
    // Cells of columns that left go with them.
    const auto columns = ColumnList();
    // Keys are compared by address and not dereferenced, as the column may be gone already. An
    // entry left behind would hand its texts to a new column allocated at the same address.
    std::erase_if(m_cells, [&](const auto &e) { return std::find(columns.begin(), columns.end(), e.first) == columns.end(); });
    ClampSelection();
    Repaint();
}

bool TStringGrid::CellAt(QPointF point, int &column, int &row) const
{
    if (point.y() < m_rowHeight)
        return false; // the header
    // The header takes the first row height. With height 24, y = 60 gives (60 - 24) / 24 = 1.5, so
    // row 1.
    row = int((point.y() - m_rowHeight) / m_rowHeight);
    if (row >= m_rowCount)
        return false;
    float x = 0;
    const auto columns = ColumnList();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        // Hidden columns add no width but still count in i. With three columns of 100 and the
        // middle one hidden, x = 150 gives column 2.
        if (!columns[i]->GetVisible())
            continue;
        x += columns[i]->GetWidth();
        if (point.x() < x) {
            column = int(i);
            return true;
        }
    }
    return false;
}

void TStringGrid::MouseUp(TMouseButton button, TShiftState shift, float x, float y)
{
    TControl::MouseUp(button, shift, x, y);
    int column = -1;
    int row = -1;
    if (button == TMouseButton::mbLeft && CellAt(QPointF(x, y), column, row)) {
        // The selection moves first, so the handler sees the new Col and Row. The event also comes
        // for a cell that was already selected.
        SelectCell(column, row);
        m_onCellClick(Columns(column), row);
    }
}

void TStringGrid::Paint(QPainter &painter)
{
    // The default look: hairlines between rows, texts in ink (the header's muted on its own fill).
    const QColor line = AlphaColorToQColor(DefaultStyle::GridLine), ink = AlphaColorToQColor(DefaultStyle::Ink),
                 headerInk = AlphaColorToQColor(DefaultStyle::Muted);
    painter.fillRect(LocalRect(), AlphaColorToQColor(DefaultStyle::Face));
    const auto columns = ColumnList();
    float x = 0;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (!columns[i]->GetVisible())
            continue;
        const float w = columns[i]->GetWidth();
        painter.fillRect(QRectF(x, 0, w, m_rowHeight), AlphaColorToQColor(DefaultStyle::FieldFill));
        painter.setPen(headerInk);
        painter.drawText(QRectF(x + 8, 0, w - 16, m_rowHeight), Qt::AlignVCenter | Qt::AlignLeft, columns[i]->GetHeader());
        for (int r = 0; r < m_rowCount; ++r) {
            const QRectF cell(x, m_rowHeight * (r + 1), w, m_rowHeight);
            if (cell.top() > GetHeight())
                break;
            if (r == m_row)
                painter.fillRect(cell, AlphaColorToQColor(int(i) == m_col ? DefaultStyle::AccentSoft
                                                                          : DefaultStyle::FieldFill));
            painter.setPen(line);
            painter.drawLine(cell.topLeft(), cell.topRight());
            painter.setPen(ink);
            painter.drawText(cell.adjusted(8, 0, -8, 0), Qt::AlignVCenter | Qt::AlignLeft, Cells(int(i), r));
        }
        x += w;
    }
}
