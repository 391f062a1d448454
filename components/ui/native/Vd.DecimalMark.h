#pragma once
// A comma or a point typed into a number edit, shared by the native edit and the pro edit.

#include <QChar>

class TEdit;

// Takes a typed comma or point as the decimal separator of the format settings, so "12,5" never
// turns into "125" whichever of the two the settings use. Where the text has marks already, they
// were thousands groups when each is followed by exactly three digits up to the next mark or the
// caret ("1.234" then "," gives "1234,"): they go and the new mark is the separator. Otherwise
// the number has its separator and the second mark is refused. Nothing happens to an edit that
// is read-only or disabled.
void TypeDecimalMark(TEdit *edit);

// True for the two characters TypeDecimalMark takes.
inline bool IsDecimalMark(QChar c)
{
    return c == u',' || c == u'.';
}
