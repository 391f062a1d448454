/*
 * Turns a typed comma or point into the decimal separator of the format settings, working on a
 * copy of the text that is written back in one step.
 */
#include "Vd.DecimalMark.h"

#include "FMX.Edit.h"
#include "System.SysUtils.Format.h"

#include <QLineEdit>
#include <QList>

void TypeDecimalMark(TEdit *edit)
{
    QLineEdit *editor = edit->Editor();
    if (editor->isReadOnly() || !edit->GetEnabled())
        return;
    const QChar separator = FormatSettings().DecimalSeparator;
    const auto isMark = [separator](QChar c) { return IsDecimalMark(c) || c == separator; };
    QString text = editor->text();
    int caret = editor->cursorPosition();
    if (editor->hasSelectedText()) {
        caret = editor->selectionStart();
        text.remove(caret, editor->selectedText().size());
    }
    QList<int> marks;
    for (int i = 0; i < text.size(); ++i)
        if (isMark(text[i]))
            marks << i;
    if (marks.isEmpty()) {
        editor->insert(QString(separator)); // replaces a selection
        return;
    }
    for (int m = 0; m < marks.size(); ++m) {
        const int groupEnd = m + 1 < marks.size() ? marks[m + 1] : caret;
        // For "1.234" with the caret at 5 the mark at 1 leaves 5 - 1 - 1 = 3 characters, a group;
        // "12.5" with the caret at 4 leaves one, so the key is dropped.
        if (marks[m] >= caret || groupEnd - marks[m] - 1 != 3)
            return; // a separator stands already: refused
        for (int i = marks[m] + 1; i < groupEnd; ++i)
            if (!text[i].isDigit())
                return;
    }
    for (int m = int(marks.size()) - 1; m >= 0; --m)
        text.remove(marks[m], 1);
    // All marks stood before the caret, so 5 becomes 4 for "1.234".
    caret -= int(marks.size());
    text.insert(caret, separator);
    editor->selectAll();
    editor->insert(text); // one edit, as typed: undo and the typing event follow it
    editor->setCursorPosition(caret + 1);
}
