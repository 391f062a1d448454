/*
 * Quotes strings in assertion messages through global overloads that gtest finds by
 * argument-dependent lookup.
 */
#pragma once
// Readable gtest output for Qt types.

#include <QString>
#include <QStringList>
#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os)
{
    *os << '"' << s.toStdString() << '"';
}

inline void PrintTo(const QStringList &l, std::ostream *os)
{
    *os << '[';
    // An empty list prints [], two items print ["a", "b"].
    for (qsizetype i = 0; i < l.size(); ++i)
        *os << (i ? ", " : "") << '"' << l[i].toStdString() << '"';
    *os << ']';
}
