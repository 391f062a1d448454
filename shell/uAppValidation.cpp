/*
 * Judges the text of the account forms by shape alone, with two independent functions that share
 * no state.
 */
#include "uAppValidation.h"

#include "System.SysUtils.h"

bool IsValidEmail(const QString &AText)
{
    const QString text = Trim(AText);
    // 1-based positions; 0 when absent.
    const qsizetype at = text.indexOf(QLatin1Char('@')) + 1;
    const qsizetype dot = text.lastIndexOf(QLatin1Char('.')) + 1;
    return at > 1 && at + 1 < dot && dot < text.size();
}

bool IsValidPassword(const QString &AText)
{
    if (AText.size() <= 5)
        return false;
    bool letter = false;
    bool digit = false;
    for (const QChar c : AText) {
        letter = letter || c.isLetter();
        digit = digit || c.isDigit();
    }
    return letter && digit;
}
