#include "FMX.TextLayout.h"

bool HasUnbreakableRun(QStringView text)
{
    int run = 0;
    for (const QChar c : text) {
        if (c.isSpace()) {
            run = 0;
        } else if (++run > kLongestWordRun) {
            return true;
        }
    }
    return false;
}

QTextOption::WrapMode WrapModeForText(QStringView text)
{
    return HasUnbreakableRun(text) ? QTextOption::WrapAnywhere : QTextOption::WrapAtWordBoundaryOrAnywhere;
}
