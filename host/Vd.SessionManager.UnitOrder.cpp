#include "Vd.SessionManager.UnitOrder.h"

#include "System.SysUtils.h"
#include "Vd.ScriptValidator.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <functional>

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

// The lower-cased words of the text that stand before a dot (white space allowed between): the
// qualifiers of qualified names. Scanning once beats one expression per project unit.
QSet<QString> Qualifiers(const QString &stripped)
{
    static const QRegularExpression re(QStringLiteral(R"(\b(\w+)\s*\.)"));
    QSet<QString> words;
    for (auto it = re.globalMatch(stripped); it.hasNext();)
        words.insert(LowerCase(it.next().captured(1)));
    return words;
}

// The same question for a name that is no plain identifier (a name with a dot or a blank).
bool UsedAsQualifier(const QString &stripped, const QString &name, const QSet<QString> &qualifiers)
{
    if (IsIdentifier(name))
        return qualifiers.contains(LowerCase(name));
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

bool Listed(const QString &usesList, const QString &name)
{
    for (const QString &piece : usesList.split(QLatin1Char(',')))
        if (SameText(Trim(piece), name))
            return true;
    return false;
}

bool ContainsText(const QStringList &names, const QString &name)
{
    for (const QString &n : names)
        if (SameText(n, name))
            return true;
    return false;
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

QString AddImplicitUses(const QString &source, const QString &unitName, const TVdProject &project)
{
    const QRegularExpressionMatch uses = UsesClause().match(source);
    const QString usesList = uses.hasMatch() ? uses.captured(1) : QString();
    const QString stripped = TVdScriptValidator::StripStringsAndComments(source);
    const QStringList excluded = UnitVariables(stripped);
    const QSet<QString> qualifiers = Qualifiers(stripped);

    QString added;
    for (const TVdScriptUnit &unit : project.Units) {
        const QString name = Trim(unit.UnitName);
        if (name.isEmpty() || SameText(name, unitName) || ContainsText(excluded, name))
            continue;
        if (!UsedAsQualifier(stripped, name, qualifiers))
            continue;
        if (!usesList.isEmpty() && Listed(usesList, name))
            continue;
        if (!added.isEmpty())
            added += QLatin1Char(',');
        added += name;
    }
    if (added.isEmpty())
        return source;

    QString result = source;
    if (uses.hasMatch()) {
        // Only the clause whose list was read is completed: a second clause keeps its own list.
        result.replace(uses.capturedStart(0), uses.capturedLength(0),
                       QStringLiteral("uses ") + usesList + QLatin1Char(',') + added + QLatin1Char(';'));
        return result;
    }
    return QStringLiteral("uses ") + added + QStringLiteral(";\n") + result;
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

QList<TVdScriptUnit> OrderUnits(const TVdProject &project)
{
    const QList<TVdScriptUnit> &units = project.Units;
    const qsizetype count = units.size();

    QHash<QString, qsizetype> index; // lower-cased trimmed name → position; the later one wins
    QList<QString> formClasses(count);
    for (qsizetype i = 0; i < count; ++i) {
        const QString name = LowerCase(Trim(units[i].UnitName));
        if (!name.isEmpty())
            index.insert(name, i);
        formClasses[i] = FormClassOf(units[i]);
    }

    enum class Mark { NotVisited, InProgress, Done };
    QList<Mark> marks(count, Mark::NotVisited);
    QList<qsizetype> finished;
    finished.reserve(count);

    // Depth first: a unit is finished after the units it depends on. A unit met again while
    // in progress is not waited for, which breaks cycles.
    std::function<void(qsizetype)> visit = [&](qsizetype i) {
        if (marks[i] != Mark::NotVisited)
            return;
        marks[i] = Mark::InProgress;
        const QString text = AddImplicitUses(PlainSpaces(units[i].SourceCode), units[i].UnitName, project);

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
                    visit(*at);
            }

        // Every word of the text once, for the form class look-ups.
        static const QRegularExpression word(QStringLiteral(R"(\w+)"));
        QSet<QString> words;
        const QString stripped = TVdScriptValidator::StripStringsAndComments(text);
        for (auto it = word.globalMatch(stripped); it.hasNext();)
            words.insert(LowerCase(it.next().captured(0)));
        for (qsizetype j = 0; j < count; ++j)
            if (j != i && !formClasses[j].isEmpty() && words.contains(LowerCase(formClasses[j])))
                visit(j);

        marks[i] = Mark::Done;
        finished.append(i);
    };
    for (qsizetype i = 0; i < count; ++i)
        visit(i);

    QList<TVdScriptUnit> ordered;
    ordered.reserve(count);
    for (qsizetype i : finished)
        if (!IsMain(units[i]))
            ordered.append(units[i]);
    for (qsizetype i : finished)
        if (IsMain(units[i]))
            ordered.append(units[i]);
    return ordered;
}
