#include "Vd.ScriptValidator.h"

#include "diScripter.h"

#include "System.SysUtils.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

// A set of names that ignores ASCII case, kept as 64-bit hashes of the folded names in one flat
// table: priming reads tens of thousands of registry names for every project opened, and this
// way it copies none of them and allocates nothing once the table has grown. Two different
// names sharing a hash would only let an access pass unreported (about one chance in 10^10 for
// the largest registry).
class TNameSet {
public:
    void Clear()
    {
        std::fill(m_slots.begin(), m_slots.end(), 0);
        m_count = 0;
    }
    void Insert(QStringView name)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        if (Place(m_slots, HashOf(name)))
            ++m_count;
    }
    bool Contains(QStringView name) const
    {
        if (m_slots.empty())
            return false;
        const std::uint64_t hash = HashOf(name);
        const std::size_t mask = m_slots.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            if (m_slots[i] == hash)
                return true;
            if (m_slots[i] == 0)
                return false;
        }
    }

private:
    static std::uint64_t HashOf(QStringView name)
    {
        std::uint64_t h = 0xcbf29ce484222325ull; // FNV-1a over the folded units, then mixed
        for (const QChar c : name) {
            const char16_t u = c.unicode();
            h = (h ^ (u >= u'A' && u <= u'Z' ? char16_t(u + 32) : u)) * 0x100000001b3ull;
        }
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdull;
        h ^= h >> 33;
        h *= 0xc4ceb9fe1a85ec53ull;
        h ^= h >> 33;
        return h ? h : 1; // 0 marks a free slot
    }
    // False when the hash was there already.
    static bool Place(std::vector<std::uint64_t> &table, std::uint64_t hash)
    {
        const std::size_t mask = table.size() - 1;
        for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
            if (table[i] == hash)
                return false;
            if (table[i] == 0) {
                table[i] = hash;
                return true;
            }
        }
    }
    void Grow()
    {
        std::vector<std::uint64_t> table(m_slots.empty() ? 1024 : m_slots.size() * 2, 0);
        for (const std::uint64_t hash : m_slots)
            if (hash)
                Place(table, hash);
        m_slots.swap(table);
    }

    std::vector<std::uint64_t> m_slots; // a power of two long, at most half full
    std::size_t m_count = 0;
};

// The process-wide tables, made by the first BuildKnownIdentifiers. Names are trimmed and
// compared ignoring ASCII case. Which class declares a member is not kept: an access through a typed
// variable is fine when its class has the member or when any name known has it, and every
// class member is a known member, so the known members alone decide.
struct TTables {
    TNameSet KnownMembers;
    QHash<QString, TNameSet> UnitDeclarations;
};

std::unique_ptr<TTables> &Tables()
{
    static std::unique_ptr<TTables> tables;
    return tables;
}

QString Key(const QString &name)
{
    return LowerCase(Trim(name));
}

// --- Strings and comments ----------------------------------------------------------------------

// One dialect's lexis: where its strings and comments open and close.
struct TLexis {
    QChar Quote;          // strings; a doubled quote stays inside
    bool SlashComments;   // "//" to the end of the line, "/* */"
    bool ParenComments;   // "(* *)"
    bool BraceComments;   // "{ }"
    bool BasicComments;   // "'" to the end of the line; "REM " and "#" at a statement's start
};

TLexis LexisOf(TVdScriptLanguage language)
{
    switch (language) {
    case slMRVPascal:
        return {QLatin1Char('\''), true, true, true, false};
    case slBasic:
        return {QLatin1Char('"'), false, false, false, true};
    case slMirovan:
        break;
    }
    // Braces delimit Mirovan's blocks.
    return {QLatin1Char('\''), true, true, false, false};
}

bool At(const QString &text, qsizetype pos, char16_t c)
{
    return pos < text.size() && text.at(pos).unicode() == c;
}

// A Basic "REM " or "#" comment opens only at the start of the text or after a blank, a colon
// or a line break.
bool StatementStart(const QString &text, qsizetype pos)
{
    return pos == 0 || QStringView(u" :\r\n").contains(text.at(pos - 1));
}

bool IsRem(const QString &text, qsizetype pos)
{
    return pos + 4 <= text.size() && UpCase(text.at(pos)) == u'R' && UpCase(text.at(pos + 1)) == u'E' &&
           UpCase(text.at(pos + 2)) == u'M' && text.at(pos + 3) == u' ';
}

class TBlanker {
public:
    explicit TBlanker(const QString &source) : FText(source) {}

    QString Run(const TLexis &lexis)
    {
        qsizetype i = 0;
        const qsizetype n = FText.size();
        while (i < n) {
            const QChar c = FText.at(i);
            if (c == lexis.Quote) {
                i = BlankString(i, lexis.Quote);
            } else if (lexis.SlashComments && c == u'/' && At(FText, i + 1, u'/')) {
                i = BlankToLineEnd(i);
            } else if (lexis.SlashComments && c == u'/' && At(FText, i + 1, u'*')) {
                i = BlankUntil(i, 2, u'*', u'/');
            } else if (lexis.ParenComments && c == u'(' && At(FText, i + 1, u'*')) {
                i = BlankUntil(i, 2, u'*', u')');
            } else if (lexis.BraceComments && c == u'{') {
                i = BlankUntil(i, 1, u'}', 0);
            } else if (lexis.BasicComments &&
                       (c == u'\'' || (StatementStart(FText, i) &&
                                       (c == u'#' || IsRem(FText, i))))) {
                i = BlankToLineEnd(i);
            } else {
                ++i;
            }
        }
        return FText;
    }

private:
    void Blank(qsizetype pos)
    {
        if (FText.at(pos) != u'\n')
            FText[pos] = u' ';
    }

    qsizetype BlankToLineEnd(qsizetype pos)
    {
        while (pos < FText.size() && FText.at(pos) != u'\n')
            Blank(pos++);
        return pos;
    }

    // Blanks the opener (openLength characters) and everything up to and including the closer
    // (one character, or two when second is set); an unclosed comment runs to the end.
    qsizetype BlankUntil(qsizetype pos, int openLength, char16_t first, char16_t second)
    {
        for (int k = 0; k < openLength; ++k)
            Blank(pos++);
        while (pos < FText.size()) {
            if (FText.at(pos) == first && (!second || At(FText, pos + 1, second))) {
                Blank(pos++);
                if (second)
                    Blank(pos++);
                return pos;
            }
            Blank(pos++);
        }
        return pos;
    }

    // A string may run over several lines; a doubled quote stays inside it.
    qsizetype BlankString(qsizetype pos, QChar quote)
    {
        Blank(pos++);
        while (pos < FText.size()) {
            if (FText.at(pos) == quote) {
                Blank(pos++);
                if (pos < FText.size() && FText.at(pos) == quote) {
                    Blank(pos++);
                    continue;
                }
                return pos;
            }
            Blank(pos++);
        }
        return pos;
    }

    QString FText;
};

// --- Declarations --------------------------------------------------------------------------------

const QRegularExpression &Pattern(int which)
{
    static const QRegularExpression patterns[] = {
        // Routine names; a "Class." qualifier is skipped. Basic declares routines with Sub too.
        QRegularExpression(QStringLiteral(
            R"((?im)^[ \t]*(?:procedure|function|void|sub)\s+(?:[A-Za-z_][A-Za-z0-9_]*\.)?([A-Za-z_][A-Za-z0-9_]*))")),
        // Typed declarations: "a, b: TType;" (also generic types).
        QRegularExpression(QStringLiteral(
            R"(([A-Za-z_][A-Za-z0-9_]*(?:\s*,\s*[A-Za-z_][A-Za-z0-9_]*)*)\s*:\s*[A-Za-z_][A-Za-z0-9_]*(?:\s*<[^;]+>)?\s*;)")),
        // Var lines without a type.
        QRegularExpression(QStringLiteral(
            R"((?im)^[ \t]*var[ \t]+([A-Za-z_][A-Za-z0-9_]*(?:[ \t]*,[ \t]*[A-Za-z_][A-Za-z0-9_]*)*)[ \t]*(?:;|$))")),
        // Constant names.
        QRegularExpression(QStringLiteral(R"((?im)^[ \t]*const[ \t]+([A-Za-z_][A-Za-z0-9_]*)[ \t]*(?::[^=;]+)?=)")),
        // Variables of a T... type: the names, the type as written.
        QRegularExpression(QStringLiteral(
            R"(([A-Za-z_][A-Za-z0-9_]*(?:\s*,\s*[A-Za-z_][A-Za-z0-9_]*)*)\s*:\s*(T[A-Za-z_][A-Za-z0-9_]*)\s*;)")),
        // Member accesses: an optional qualifier, a dot, the member.
        QRegularExpression(QStringLiteral(R"(([A-Za-z_][A-Za-z0-9_]*)?\.([A-Za-z_][A-Za-z0-9_]*))")),
    };
    return patterns[which];
}

enum { kRoutines, kTypedNames, kVarLines, kConstants, kTypedVariables, kMemberAccess };

template <typename Fn>
void ForEachListedName(const QString &list, Fn &&fn)
{
    for (const QString &piece : list.split(QLatin1Char(','))) {
        const QString key = Key(piece);
        if (!key.isEmpty())
            fn(key);
    }
}

QString Report(const QString &subject, const QString &unitName, int line)
{
    return QStringLiteral("Tanımsız property/metot: ") + subject + QStringLiteral("  (Unit '") + unitName +
           QStringLiteral("', satır ") + QString::number(line) + QLatin1Char(')');
}

// The dialect of a unit given without one. Keywords that point to Pascal or Basic (or a class
// directive) decide; a text they leave to Mirovan, which is also every text with no keyword at
// all, is read as Mirovan only when it looks brace-style (a routine opened by void or function
// with a parameter list, or a brace alone on a line), else with Pascal's lexis.
TVdScriptLanguage LanguageOfUnit(const QString &source)
{
    const TVdScriptLanguage language = TVdScripter::ProjectUnitLanguage(source, false);
    if (language != slMirovan)
        return language;
    static const QRegularExpression braceRoutine(
        QStringLiteral(R"((?im)^\s*(void|function)\s+[A-Za-z_][A-Za-z0-9_]*\s*\()"));
    static const QRegularExpression braceLine(QStringLiteral(R"((?m)^\s*\{\s*$)"));
    return braceRoutine.match(source).hasMatch() || braceLine.match(source).hasMatch() ? slMirovan : slMRVPascal;
}

} // namespace

// ---------------------------------------------------------------------------------------------

void TVdScriptValidator::BuildKnownIdentifiers(TdiCustomScripter *scripter)
{
    auto &tables = Tables();
    if (!tables)
        tables = std::make_unique<TTables>();
    tables->KnownMembers.Clear();
    tables->UnitDeclarations.clear();
    if (!scripter)
        return;
    TNameSet &known = tables->KnownMembers;
    // A class's inherited members are its ancestor's, and the ancestor is registered too: the
    // members each class owns name them all, without copying what a class only borrows.
    for (const auto &c : scripter->Classes()) {
        if (Trim(c->Name()).isEmpty())
            continue;
        c->Properties().ForEachOwned([&](const TdiProperty *p) { known.Insert(p->Name()); });
        c->Methods().ForEachOwned([&](const TdiMethod *m) { known.Insert(m->Name()); });
    }
}

bool TVdScriptValidator::Primed()
{
    return Tables() != nullptr;
}

void TVdScriptValidator::RegisterUserDeclaredNames(const QString &unitName, const QString &source)
{
    RegisterUserDeclaredNames(unitName, source, LanguageOfUnit(source));
}

void TVdScriptValidator::RegisterUserDeclaredNames(const QString &unitName, const QString &source,
                                                   TVdScriptLanguage language)
{
    auto &tables = Tables();
    if (!tables)
        return;
    const QString unitKey = Key(unitName);
    TNameSet *unitNames = unitKey.isEmpty() ? nullptr : &tables->UnitDeclarations[unitKey];
    auto add = [&](const QString &key) {
        tables->KnownMembers.Insert(key);
        if (unitNames)
            unitNames->Insert(key);
    };
    const QString blanked = StripStringsAndComments(source, language);
    for (int which : {kRoutines, kTypedNames, kVarLines, kConstants})
        for (auto it = Pattern(which).globalMatch(blanked); it.hasNext();)
            ForEachListedName(it.next().captured(1), add);
}

void TVdScriptValidator::FindUnknownMembers(const QString &unitName, const QString &source, QStringList &result)
{
    FindUnknownMembers(unitName, source, result, LanguageOfUnit(source));
}

void TVdScriptValidator::FindUnknownMembers(const QString &unitName, const QString &source, QStringList &result,
                                            TVdScriptLanguage language)
{
    const auto &tables = Tables();
    if (!tables)
        return;
    const QString blanked = StripStringsAndComments(source, language);

    // Variables declared with a T... type; a later declaration of a name wins.
    QHash<QString, QString> typedVariables;
    for (auto it = Pattern(kTypedVariables).globalMatch(blanked); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString type = m.captured(2);
        ForEachListedName(m.captured(1), [&](const QString &key) { typedVariables.insert(key, type); });
    }

    QSet<QString> reported; // report keys, lower-cased
    int line = 1;
    qsizetype counted = 0; // the line count covers the text before this position
    for (auto it = Pattern(kMemberAccess).globalMatch(blanked); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const qsizetype start = m.capturedStart(0);
        line += int(QStringView(blanked).mid(counted, start - counted).count(u'\n'));
        counted = start;

        const QString qualifier = m.captured(1);
        const QString member = m.captured(2);
        const QString qualifierKey = LowerCase(qualifier);
        const QString memberKey = LowerCase(member);
        const auto typed = qualifier.isEmpty() ? typedVariables.constEnd() : typedVariables.constFind(qualifierKey);

        if (!qualifier.isEmpty() && typed == typedVariables.constEnd()) {
            const auto unit = tables->UnitDeclarations.constFind(qualifierKey);
            if (unit != tables->UnitDeclarations.constEnd()) {
                // A unit-qualified access: only what that unit declares.
                if (!unit->Contains(memberKey) && !reported.contains(qualifierKey + u'.' + memberKey)) {
                    reported.insert(qualifierKey + u'.' + memberKey);
                    result << Report(qualifier + u'.' + member, unitName, line);
                }
                continue;
            }
        }
        if (tables->KnownMembers.Contains(memberKey))
            continue;
        if (typed != typedVariables.constEnd()) {
            const QString &type = typed.value();
            const QString key = LowerCase(type) + u'.' + memberKey;
            if (!reported.contains(key)) {
                reported.insert(key);
                result << Report(type + u'.' + member, unitName, line);
            }
        } else if (!reported.contains(memberKey)) {
            reported.insert(memberKey);
            result << Report(QLatin1Char('\'') + member + QLatin1Char('\''), unitName, line);
        }
    }
}

QString TVdScriptValidator::StripStringsAndComments(const QString &source)
{
    return StripStringsAndComments(source, LanguageOfUnit(source));
}

QString TVdScriptValidator::StripStringsAndComments(const QString &source, TVdScriptLanguage language)
{
    return TBlanker(source).Run(LexisOf(language));
}
