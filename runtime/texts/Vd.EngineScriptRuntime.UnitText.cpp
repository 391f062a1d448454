#include "Vd.EngineScriptRuntime.UnitText.h"

#include "System.SysUtils.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

QString UnifyLineBreaks(const QString &text)
{
    QString result = text;
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

namespace {

bool StartsWithAt(const QString &text, qsizetype pos, QLatin1StringView token)
{
    return text.mid(pos, token.size()).compare(token, Qt::CaseInsensitive) == 0;
}

// Where a piece of text that is not code (a string or a comment) opening at pos ends
// (exclusive), or -1 when code continues at pos. Mirovan and Pascal share their lexis: quoted
// strings in single quotes and three comment forms; Basic quotes in double quotes and comments
// with an apostrophe, "REM " and "#" (the last two only at the start of a statement).
qsizetype SkipNonCode(const QString &text, qsizetype pos, TVdScriptLanguage language)
{
    auto until = [&](QLatin1StringView close, qsizetype from) -> qsizetype {
        const qsizetype at = text.indexOf(close, from);
        return at < 0 ? text.size() : at + close.size();
    };
    auto untilLineEnd = [&](qsizetype from) -> qsizetype {
        const qsizetype at = text.indexOf(QLatin1Char('\n'), from);
        return at < 0 ? text.size() : at;
    };
    const QChar c = text.at(pos);
    if (language == slBasic) {
        if (c == QLatin1Char('"'))
            return until(QLatin1StringView("\""), pos + 1);
        if (c == QLatin1Char('\''))
            return untilLineEnd(pos + 1);
        const bool statementStart = pos == 0 || QStringView(u" :\n").contains(text.at(pos - 1));
        if (statementStart && (c == QLatin1Char('#') || StartsWithAt(text, pos, QLatin1StringView("REM "))))
            return untilLineEnd(pos + 1);
        return -1;
    }
    if (c == QLatin1Char('\''))
        return until(QLatin1StringView("'"), pos + 1);
    if (StartsWithAt(text, pos, QLatin1StringView("//")))
        return untilLineEnd(pos + 2);
    if (StartsWithAt(text, pos, QLatin1StringView("/*")))
        return until(QLatin1StringView("*/"), pos + 2);
    if (StartsWithAt(text, pos, QLatin1StringView("(*")))
        return until(QLatin1StringView("*)"), pos + 2);
    return -1;
}

// Whether the argument list that opened just before pos holds only blanks and comments.
bool EmptyArgumentList(const QString &text, qsizetype pos, TVdScriptLanguage language)
{
    const QChar quote = language == slBasic ? QLatin1Char('"') : QLatin1Char('\'');
    while (pos < text.size()) {
        const QChar c = text.at(pos);
        if (c == QLatin1Char(')'))
            return true;
        if (c.isSpace()) {
            ++pos;
            continue;
        }
        if (c == quote)
            return false; // a string is an argument
        const qsizetype end = SkipNonCode(text, pos, language);
        if (end < 0)
            return false;
        pos = end;
    }
    return false;
}

// Case-insensitive replacement of every match of pattern by the text replace() builds from it.
template <typename Builder>
QString ReplaceMatches(const QString &text, const QRegularExpression &pattern, Builder replace)
{
    QString result;
    qsizetype last = 0;
    bool matched = false;
    for (auto it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        result += QStringView(text).mid(last, m.capturedStart() - last);
        result += replace(m);
        last = m.capturedEnd();
        matched = true;
    }
    if (!matched)
        return text; // shared, not copied: a unit's text runs to megabytes
    result += QStringView(text).mid(last);
    return result;
}

QRegularExpression CaseInsensitive(const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern), QRegularExpression::CaseInsensitiveOption);
}

// --- Design events ---------------------------------------------------------------------------

// The block keywords of a form text. An "item" block is a collection item: it owns no events.
enum class TBlockKind { None, Object, Item, End, EndOfCollection };

TBlockKind BlockKindOf(const QString &line, QString &name)
{
    static const QRegularExpression opening = CaseInsensitive(R"(^(object|inherited|inline)\s+(.*)$)");
    if (const QRegularExpressionMatch m = opening.match(line); m.hasMatch()) {
        const QString rest = m.captured(2);
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        name = Trim(colon < 0 ? rest : rest.left(colon));
        return TBlockKind::Object;
    }
    if (SameText(line, QStringLiteral("item")))
        return TBlockKind::Item;
    if (SameText(line, QStringLiteral("end")))
        return TBlockKind::End;
    if (SameText(line, QStringLiteral("end>")))
        return TBlockKind::EndOfCollection;
    return TBlockKind::None;
}

// The form itself owns its events as Self, whether the design names it Form1 or like the unit.
QString NormalizeEventOwner(const QString &owner, const QString &unitName)
{
    const QString trimmed = Trim(owner);
    const QString unit = Trim(unitName);
    if (SameText(trimmed, QStringLiteral("Form1")) || (!unit.isEmpty() && SameText(trimmed, unit)) ||
        SameText(trimmed, QStringLiteral("Self")))
        return QStringLiteral("Self");
    return trimmed;
}

bool StartsWithText(const QString &line, QLatin1StringView head)
{
    return line.startsWith(head, Qt::CaseInsensitive);
}

QString LeadingBlanks(const QString &line)
{
    qsizetype n = 0;
    while (n < line.size() && line.at(n).unicode() <= 32)
        ++n;
    return line.left(n);
}

// The stack of open blocks: an object's name, or an empty entry for a collection item.
class TBlockStack {
public:
    void Push(const QString &name, bool item) { FItems.push_back({name, item}); }
    void Pop()
    {
        if (!FItems.empty())
            FItems.pop_back();
    }
    // The collection's closing "end>" ends its last item.
    void PopItem()
    {
        if (!FItems.empty() && FItems.back().Item)
            FItems.pop_back();
    }
    // The innermost object (items are skipped: their events belong to no component).
    bool Owner(QString &name) const
    {
        for (auto it = FItems.rbegin(); it != FItems.rend(); ++it)
            if (!it->Item) {
                name = it->Name;
                return true;
            }
        return false;
    }

private:
    struct TBlock {
        QString Name;
        bool Item;
    };
    std::vector<TBlock> FItems;
};

// ".AddItem(" in place of a matched ".Items.Add(", as long as it and with its line breaks: every
// line and column after it stays where the author wrote it, so a position the compiler reports
// points into the text as written.
QString ListAddCall(QStringView written)
{
    static const QString call = QStringLiteral(".AddItem(");
    QString result = call;
    qsizetype lineStart = written.indexOf(QLatin1Char('\n'));
    const qsizetype firstLine = lineStart < 0 ? written.size() : lineStart;
    if (firstLine > call.size())
        result += QString(firstLine - call.size(), QLatin1Char(' '));
    while (lineStart >= 0) {
        const qsizetype next = written.indexOf(QLatin1Char('\n'), lineStart + 1);
        const qsizetype end = next < 0 ? written.size() : next;
        result += QLatin1Char('\n') + QString(end - lineStart - 1, QLatin1Char(' '));
        lineStart = next;
    }
    return result;
}

} // namespace

QString NormalizeUnitText(const QString &text, TVdScriptLanguage language)
{
    const QString unified = UnifyLineBreaks(text);
    static const QRegularExpression listAdd = CaseInsensitive(R"(\.Items\s*\.\s*Add\s*\()");
    qsizetype code = 0; // everything before this is classified; it is code
    return ReplaceMatches(unified, listAdd, [&](const QRegularExpressionMatch &m) -> QString {
        const qsizetype start = m.capturedStart();
        if (start < code)
            return m.captured(0); // inside the string or comment classified last
        while (code <= start) {
            const qsizetype end = SkipNonCode(unified, code, language);
            if (end < 0) {
                ++code;
            } else if (start < end) {
                code = end;
                return m.captured(0); // inside a string or comment: kept as written
            } else {
                code = end;
            }
        }
        code = m.capturedEnd();
        // "X.Items.Add()" is the call "X.Items.Add" written with parentheses (a list view's new
        // item) and means the same: only a call that passes something becomes AddItem.
        if (EmptyArgumentList(unified, code, language))
            return m.captured(0);
        return ListAddCall(m.capturedView(0));
    });
}

QString ConvertDesignEvents(const QString &design, const QString &unitName)
{
    if (Trim(design).isEmpty())
        return design;

    QStringList output;
    QStringList events;
    TBlockStack blocks;
    bool inOldBlock = false;
    QStringList lines = design.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast(); // a closing line break ends the last line; it starts no new one
    for (const QString &line : lines) {
        const QString l = Trim(line);
        if (inOldBlock) {
            if (l == QLatin1String(")"))
                inOldBlock = false;
            continue;
        }
        if (StartsWithText(l, QLatin1StringView("SaveEvents.Strings"))) {
            inOldBlock = true;
            continue;
        }
        QString name;
        switch (BlockKindOf(l, name)) {
        case TBlockKind::Object:
            blocks.Push(name, false);
            output << line;
            continue;
        case TBlockKind::Item:
            blocks.Push(QString(), true);
            output << line;
            continue;
        case TBlockKind::End:
            blocks.Pop();
            output << line;
            continue;
        case TBlockKind::EndOfCollection:
            blocks.PopItem();
            output << line;
            continue;
        case TBlockKind::None:
            break;
        }
        const qsizetype eq = l.indexOf(QLatin1Char('='));
        if (!StartsWithText(l, QLatin1StringView("On")) || eq < 0) {
            output << line;
            continue;
        }
        const QString eventName = Trim(l.left(eq));
        const QString handler = Trim(l.mid(eq + 1));
        QString owner;
        if (!blocks.Owner(owner))
            owner = Trim(unitName);
        owner = NormalizeEventOwner(owner, unitName);
        if (!handler.isEmpty() && !owner.isEmpty())
            events << owner + QLatin1Char('.') + eventName + QLatin1Char('=') + handler;
        if (owner != QLatin1String("Self") &&
            (SameText(eventName, QStringLiteral("OnClick")) || SameText(eventName, QStringLiteral("OnTap"))))
            output << LeadingBlanks(line) + QStringLiteral("HitTest = True");
    }

    if (!events.isEmpty() && !output.isEmpty()) {
        QStringList block;
        block << QStringLiteral("  SaveEvents.Strings = (");
        for (const QString &entry : events)
            block << QStringLiteral("    ") + QuotedStr(entry); // quotes inside are doubled
        block << QStringLiteral("  )");
        for (qsizetype i = 0; i < block.size(); ++i)
            output.insert(1 + i, block.at(i));
    }
    QString result;
    for (const QString &line : output)
        result += line + QLatin1Char('\n');
    return result;
}

QString FormClassNameOf(const QString &convertedDesign, const QString &unitName)
{
    static const QRegularExpression objectLine(QStringLiteral(R"(^object\s+\S+\s*:\s*(\S+))"),
                                               QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = objectLine.match(convertedDesign);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("T") + unitName;
}

namespace {

// A directive written over several lines becomes one commented line, followed by the line
// breaks it took, so that the lines after it stay where the author wrote them.
QString WithLineBreaksOf(QString directive, const QRegularExpressionMatch &m)
{
    const qsizetype lost = m.capturedView(0).count(QLatin1Char('\n')) - directive.count(QLatin1Char('\n'));
    if (lost > 0)
        directive += QString(lost, QLatin1Char('\n'));
    return directive;
}

} // namespace

QString RewriteUnitDirectives(const QString &source, bool hasDesign, const QString &formClassName,
                              const QString &unitName)
{
    QString result = source;
    if (hasDesign) {
        static const QRegularExpression formTest = CaseInsensitive(R"(\{\$FORM\s)");
        static const QRegularExpression formDirective =
            CaseInsensitive(R"((?://[ \t]*)?\{\$FORM\s*([^,\}]+?)\s*,\s*([^\}]+?)\s*\})");
        if (formTest.match(result).hasMatch())
            result = ReplaceMatches(result, formDirective, [&](const QRegularExpressionMatch &m) {
                return WithLineBreaksOf(QStringLiteral("//{$FORM ") + formClassName + QStringLiteral(", ") + m.captured(2), m);
            });
        else
            result = QStringLiteral("//{$FORM ") + formClassName + QStringLiteral(", ") + unitName +
                     QLatin1Char('\n') + result;
    }
    static const QRegularExpression bracedClass =
        CaseInsensitive(R"((?://[ \t]*)?\{\$CLASS\s+T\{([A-Za-z_][A-Za-z0-9_]*)\}\s*\}?)");
    result = ReplaceMatches(result, bracedClass, [](const QRegularExpressionMatch &m) {
        return WithLineBreaksOf(QStringLiteral("//{$CLASS T") + m.captured(1) + QLatin1Char('}'), m);
    });
    static const QRegularExpression classTest = CaseInsensitive(R"(\{\$CLASS\s)");
    static const QRegularExpression classDirective = CaseInsensitive(R"((?://[ \t]*)?\{\$CLASS\s*([^\}]+?)\s*\})");
    if (classTest.match(result).hasMatch())
        result = ReplaceMatches(result, classDirective, [](const QRegularExpressionMatch &m) {
            return WithLineBreaksOf(QStringLiteral("//{$CLASS ") + m.captured(1) + QLatin1Char('}'), m);
        });
    return result;
}

bool IsClassUnitText(const QString &rewrittenSource)
{
    // Read in place: a unit's text runs to megabytes, and an upper-cased copy of it would stay
    // on the heap's free pages through the compile that follows.
    static constexpr char16_t kWord[] = u"CLASS";
    const QChar *c = rewrittenSource.constData();
    const qsizetype n = rewrittenSource.size();
    for (qsizetype i = 0; i + 5 < n; ++i) {
        if (c[i] != u'$')
            continue;
        qsizetype k = 0;
        while (k < 5 && UpCase(c[i + 1 + k]) == kWord[k])
            ++k;
        if (k == 5)
            return true;
    }
    return false;
}
