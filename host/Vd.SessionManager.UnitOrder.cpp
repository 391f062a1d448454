#include "Vd.SessionManager.UnitOrder.h"

#include "System.SysUtils.h"
#include "Vd.ScriptValidator.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <vector>

namespace {

const QRegularExpression &UsesClause()
{
    static const QRegularExpression re(QStringLiteral(R"(^\s*uses\s+([^;]+);)"),
                                       QRegularExpression::CaseInsensitiveOption
                                           | QRegularExpression::MultilineOption);
    return re;
}

bool IsIdentifier(const QString &name)
{
    static const QRegularExpression re(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]*$)"));
    return re.match(name).hasMatch();
}

bool IsWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_';
}

bool IsBlank(QChar c)
{
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == '\v';
}

// Calls f(word, qualifier) for every word of the text once, in order: qualifier when a dot
// follows it (white space allowed between), as in a qualified name.
template <typename F>
void ForEachWord(const QString &text, F &&f)
{
    const qsizetype n = text.size();
    const QChar *c = text.constData();
    qsizetype i = 0;
    while (i < n) {
        if (!IsWordChar(c[i])) {
            ++i;
            continue;
        }
        const qsizetype start = i;
        while (i < n && IsWordChar(c[i]))
            ++i;
        qsizetype k = i;
        while (k < n && IsBlank(c[k]))
            ++k;
        f(QStringView(c + start, i - start), k < n && c[k] == QLatin1Char('.'));
    }
}

// The lower-cased words of the text that stand before a dot: the qualifiers of qualified names.
QSet<QString> Qualifiers(const QString &stripped)
{
    QSet<QString> words;
    ForEachWord(stripped, [&](QStringView word, bool qualifier) {
        if (qualifier)
            words.insert(word.toString().toLower());
    });
    return words;
}

// The same question for a name that is no plain identifier (a name with a dot or a blank).
bool UsedAsQualifier(const QString &stripped, const QString &name)
{
    const QRegularExpression re(QStringLiteral(R"(\b)") + QRegularExpression::escape(name) + QStringLiteral(R"(\s*\.)"),
                                QRegularExpression::CaseInsensitiveOption);
    return re.match(stripped).hasMatch();
}

// Names declared as "Name: TvdUnit;" (a script handle on a unit, not the unit itself).
QStringList UnitVariables(const QString &stripped)
{
    QStringList names;
    if (!LowerCase(stripped).contains(QLatin1String("tvdunit")))
        return names;
    static const QRegularExpression re(
        QStringLiteral(R"(^[ \t]*([A-Za-z_]\w*(?:[ \t]*,[ \t]*[A-Za-z_]\w*)*)[ \t]*:[ \t]*TvdUnit[ \t]*;)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::MultilineOption);
    for (auto it = re.globalMatch(stripped); it.hasNext();)
        for (const QString &piece : it.next().captured(1).split(QLatin1Char(','))) {
            const QString name = Trim(piece);
            if (!name.isEmpty())
                names << name;
        }
    return names;
}

// The lower-cased entries of a uses list, as written ("Lib in 'lib.pas'" stays whole).
QSet<QString> ListedNames(const QString &usesList)
{
    QSet<QString> names;
    for (const QString &piece : usesList.split(QLatin1Char(',')))
        names.insert(LowerCase(Trim(piece)));
    return names;
}

bool IsMain(const TVdScriptUnit &unit)
{
    return SameText(Trim(unit.UnitName), QLatin1String("Main"));
}

} // namespace

QString PlainSpaces(const QString &text)
{
    QString result = text;
    result.replace(QChar(0x00A0), QLatin1Char(' '));
    return result;
}

TVdUnitNames::TVdUnitNames(const TVdProject &project)
{
    FNames.reserve(project.Units.size());
    for (qsizetype i = 0; i < project.Units.size(); ++i) {
        const QString name = Trim(project.Units[i].UnitName);
        FNames.append(name);
        if (name.isEmpty())
            continue;
        if (IsIdentifier(name))
            FIdentifiers[LowerCase(name)].append(i);
        else
            FOthers.append(i);
    }
}

QString AddImplicitUses(const QString &source, const QString &unitName, const TVdUnitNames &names)
{
    const QRegularExpressionMatch uses = UsesClause().match(source);
    const QString usesList = uses.hasMatch() ? uses.captured(1) : QString();
    const QString stripped = TVdScriptValidator::StripStringsAndComments(source);

    // The units it calls, in project order: found through its own qualifiers, not by asking
    // about every unit of the project.
    QList<qsizetype> called;
    for (const QString &qualifier : Qualifiers(stripped))
        if (const auto at = names.FIdentifiers.constFind(qualifier); at != names.FIdentifiers.constEnd())
            called += *at;
    for (qsizetype i : names.FOthers)
        if (UsedAsQualifier(stripped, names.FNames[i]))
            called.append(i);
    if (called.isEmpty())
        return source;
    std::sort(called.begin(), called.end());

    QSet<QString> excluded;
    for (const QString &variable : UnitVariables(stripped))
        excluded.insert(LowerCase(variable));
    const QSet<QString> listed = ListedNames(usesList);
    const QString self = LowerCase(Trim(unitName));

    QString added;
    for (qsizetype i : called) {
        const QString &name = names.FNames[i];
        const QString lower = LowerCase(name);
        if (lower == self || excluded.contains(lower) || (!usesList.isEmpty() && listed.contains(lower)))
            continue;
        if (!added.isEmpty())
            added += QLatin1Char(',');
        added += name;
    }
    if (added.isEmpty())
        return source;

    // Every line stays where the author wrote it, so that errors name the author's lines: the
    // names join the end of the list, and a new clause goes before the first line, on it.
    QString result = source;
    if (uses.hasMatch()) {
        // Only the clause whose list was read is completed: a second clause keeps its own list.
        result.insert(uses.capturedEnd(1), QLatin1Char(',') + added);
        return result;
    }
    return QStringLiteral("uses ") + added + QStringLiteral("; ") + result;
}

QString AddImplicitUses(const QString &source, const QString &unitName, const TVdProject &project)
{
    return AddImplicitUses(source, unitName, TVdUnitNames(project));
}

QString FormClassOf(const TVdScriptUnit &unit)
{
    if (Trim(unit.DesignResource).isEmpty())
        return {};
    static const QRegularExpression objectLine(QStringLiteral(R"(^object\s+\S+\s*:\s*(\S+))"),
                                               QRegularExpression::MultilineOption);
    const QRegularExpressionMatch m = objectLine.match(PlainSpaces(unit.DesignResource));
    const QString cls = m.hasMatch() ? m.captured(1) : QStringLiteral("T") + Trim(unit.UnitName);
    if (cls.size() < 2 || !IsIdentifier(cls))
        return {};
    return cls;
}

QList<TVdLoadUnit> PrepareUnits(const TVdProject &project)
{
    const QList<TVdScriptUnit> &units = project.Units;
    const qsizetype count = units.size();
    const TVdUnitNames names(project);

    QHash<QString, qsizetype> index; // lower-cased trimmed name → position; the later one wins
    QHash<QString, QList<qsizetype>> formClasses; // lower-cased form class → positions
    for (qsizetype i = 0; i < count; ++i) {
        const QString name = LowerCase(Trim(units[i].UnitName));
        if (!name.isEmpty())
            index.insert(name, i);
        if (const QString cls = FormClassOf(units[i]); !cls.isEmpty())
            formClasses[LowerCase(cls)].append(i);
    }

    QList<QString> texts(count);
    // The units unit i waits for, in the order they are visited: its uses clause as written
    // (implicit uses included), then the units whose form class it mentions, in project order.
    const auto dependencies = [&](qsizetype i) {
        texts[i] = AddImplicitUses(PlainSpaces(units[i].SourceCode), units[i].UnitName, names);
        const QString &text = texts[i];
        QList<qsizetype> deps;
        const QRegularExpressionMatch uses = UsesClause().match(text);
        if (uses.hasMatch())
            for (const QString &piece : uses.captured(1).split(QLatin1Char(','))) {
                QString entry = Trim(piece);
                // "Lib in 'lib.pas'" names Lib.
                for (qsizetype k = 0; k < entry.size(); ++k)
                    if (entry[k] <= QLatin1Char(' ')) {
                        entry.truncate(k);
                        break;
                    }
                const auto at = index.constFind(LowerCase(entry));
                if (at != index.constEnd() && *at != i)
                    deps.append(*at);
            }
        if (!formClasses.isEmpty()) {
            QList<qsizetype> forms;
            ForEachWord(TVdScriptValidator::StripStringsAndComments(text), [&](QStringView word, bool) {
                if (const auto at = formClasses.constFind(word.toString().toLower()); at != formClasses.constEnd())
                    for (qsizetype j : *at)
                        if (j != i)
                            forms.append(j);
            });
            std::sort(forms.begin(), forms.end());
            forms.erase(std::unique(forms.begin(), forms.end()), forms.end());
            deps += forms;
        }
        return deps;
    };

    // Depth first, on a stack of our own (a chain of thousands of units must not exhaust the
    // thread's): a unit is finished after the units it depends on. A unit met again while in
    // progress is not waited for, which breaks cycles.
    enum class Mark : quint8 { NotVisited, InProgress, Done };
    QList<Mark> marks(count, Mark::NotVisited);
    QList<qsizetype> finished;
    finished.reserve(count);
    struct Frame {
        qsizetype Unit;
        QList<qsizetype> Deps;
        qsizetype Next = 0;
    };
    std::vector<Frame> stack;
    const auto enter = [&](qsizetype i) {
        marks[i] = Mark::InProgress;
        stack.push_back({i, dependencies(i), 0});
    };
    for (qsizetype root = 0; root < count; ++root) {
        if (marks[root] != Mark::NotVisited)
            continue;
        enter(root);
        while (!stack.empty()) {
            Frame &top = stack.back();
            if (top.Next < top.Deps.size()) {
                const qsizetype j = top.Deps[top.Next++];
                if (marks[j] == Mark::NotVisited)
                    enter(j); // top may move: not used after this
                continue;
            }
            marks[top.Unit] = Mark::Done;
            finished.append(top.Unit);
            stack.pop_back();
        }
    }

    QList<TVdLoadUnit> ordered;
    ordered.reserve(count);
    for (bool mainUnits : {false, true})
        for (qsizetype i : finished)
            if (IsMain(units[i]) == mainUnits)
                ordered.append({units[i], std::move(texts[i])});
    return ordered;
}

QList<TVdScriptUnit> OrderUnits(const TVdProject &project)
{
    QList<TVdScriptUnit> ordered;
    for (TVdLoadUnit &u : PrepareUnits(project))
        ordered.append(std::move(u.Unit));
    return ordered;
}
