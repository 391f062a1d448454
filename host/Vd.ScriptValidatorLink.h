/*
 * Takes the validator from its own header where the include path has one, and otherwise declares a
 * small inline class with the same name. In that class the two name-checking calls do nothing,
 * while the stripping of strings and comments is a working character scanner.
 */
#pragma once
// Temporary: the script validator's interface as the host uses it, until the validator lands.

#if __has_include("Vd.ScriptValidator.h")
#include "Vd.ScriptValidator.h"
#else
#include <QRegularExpression>
#include <QString>
#include <QStringList>

class TVdScriptValidator {
public:
    static void RegisterUserDeclaredNames(const QString &, const QString &) {}
    // Leaves the list as the caller passed it, so no member is ever reported as unknown.
    static void FindUnknownMembers(const QString &, const QString &, QStringList &) {}
    // Overwrites literals and comments with spaces but keeps newlines and length, so an offset or
    // line number in the result also fits the source.
    static QString StripStringsAndComments(const QString &source)
    {
        static const QRegularExpression brace1(QStringLiteral(R"(^\s*(void|function)\s+[A-Za-z_][A-Za-z0-9_]*\s*\()"),
                                               QRegularExpression::CaseInsensitiveOption
                                                   | QRegularExpression::MultilineOption);
        static const QRegularExpression brace2(QStringLiteral(R"(^\s*\{\s*$)"), QRegularExpression::MultilineOption);
        // Either match makes "{" and "(*" ordinary code; otherwise both open comments.
        const bool braceMode = brace1.match(source).hasMatch() || brace2.match(source).hasMatch();
        enum { Code, Line, Brace, Block, Paren, Str } state = Code;
        QString out = source;
        const qsizetype n = source.size();
        auto blank = [&](qsizetype i) {
            if (out[i] != QLatin1Char('\n'))
                out[i] = QLatin1Char(' ');
        };
        for (qsizetype i = 0; i < n; ++i) {
            // Reads from source, not out, so blanked characters cannot disturb the scan.
            const QChar c = source[i];
            const QChar next = i + 1 < n ? source[i + 1] : QChar();
            switch (state) {
            case Code:
                if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
                    blank(i);
                    state = Line;
                } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                    blank(i);
                    blank(++i);
                    state = Block;
                } else if (!braceMode && c == QLatin1Char('{')) {
                    blank(i);
                    state = Brace;
                } else if (!braceMode && c == QLatin1Char('(') && next == QLatin1Char('*')) {
                    blank(i);
                    blank(++i);
                    state = Paren;
                } else if (c == QLatin1Char('\'')) {
                    blank(i);
                    state = Str;
                }
                break;
            case Line:
                // The newline ends the comment and is left in place.
                if (c == QLatin1Char('\n'))
                    state = Code;
                else
                    blank(i);
                break;
            case Brace:
                blank(i);
                if (c == QLatin1Char('}'))
                    state = Code;
                break;
            case Block:
            case Paren:
                blank(i);
                if (c == QLatin1Char('*') && next == QLatin1Char(state == Block ? '/' : ')')) {
                    blank(++i);
                    state = Code;
                }
                break;
            case Str:
                blank(i);
                if (c == QLatin1Char('\'')) {
                    // A doubled quote stays inside the literal: in 'x''y' the middle pair is
                    // blanked together and the last quote ends it, giving six spaces.
                    if (next == QLatin1Char('\''))
                        blank(++i);
                    else
                        state = Code;
                }
                break;
            }
        }
        return out;
    }
};
#endif
