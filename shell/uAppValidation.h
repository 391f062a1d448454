#pragma once
// The e-mail and password rules of the sign-in, registration and recovery forms. Pure
// functions of the text: they never fail, they answer false.

#include <QString>

// A rough shape check: something before the "@", something between it and the last ".",
// something after that "." (judged without surrounding blanks and control characters).
bool IsValidEmail(const QString &AText);
// More than five characters, at least one letter and one digit, counted as typed (blanks too).
bool IsValidPassword(const QString &AText);
