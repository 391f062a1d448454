// Process-wide caches of compiled rule bodies and grammar openings.

#include "diParser.Shared.h"

#include "diParser.h"

#include "System.Classes.h"
#include "System.SysUtils.h"

#include <QHash>

#include <mutex>

namespace diparser {
namespace {

// Grammars come from the dialects and, in tools and tests, from hand-written texts: a few
// hundred distinct bodies. A cache that somehow grows past this starts again.
constexpr qsizetype kMaxEntries = 8192;

template <typename T>
struct Cache {
    std::mutex lock;
    QHash<QString, std::shared_ptr<const T>> entries;

    template <typename Make>
    std::shared_ptr<const T> Get(const QString &key, Make make)
    {
        {
            std::lock_guard guard(lock);
            if (auto it = entries.constFind(key); it != entries.cend())
                return it.value();
        }
        // Made outside the lock: making may take the lock of the other cache.
        std::shared_ptr<const T> made = make();
        std::lock_guard guard(lock);
        if (entries.size() >= kMaxEntries)
            entries.clear();
        return *entries.insert(key, std::move(made));
    }
};

template <typename T>
Cache<T> &CacheOf()
{
    static auto *cache = new Cache<T>; // never destroyed: parsers may outlive static destruction
    return *cache;
}

// Replaces every rule reference outside double quotes by "<index>"; the first rule of a name
// (ASCII case ignored) is the one referred to.
QString CompileReferences(const QHash<QString, int> &indexOf, const LoadedRule &rule)
{
    const QString &body = rule.text;
    QString out;
    out.reserve(body.size());
    bool quoted = false;
    qsizetype i = 0;
    while (i < body.size()) {
        const QChar c = body[i];
        if (c == u'"')
            quoted = !quoted;
        if (quoted || c != u'<') {
            out += c;
            ++i;
            continue;
        }
        const qsizetype close = body.indexOf(u'>', i + 1);
        if (close < 0) { // left as written: matching reports the open group
            out += QStringView(body).mid(i);
            break;
        }
        const QStringView name = QStringView(body).mid(i + 1, close - i - 1);
        const int index = indexOf.value(UpperCase(name.toString()), -1);
        if (index < 0)
            throw EParserError(QStringLiteral("Incorrect grammar. Unknown rule '%1' on '%2'")
                                   .arg(name.toString(), rule.name));
        out += u'<';
        out += QString::number(index);
        out += u'>';
        i = close + 1;
    }
    return out;
}

LoadedGrammar LoadGrammar(const TStrings &lines)
{
    LoadedGrammar rules;
    rules.reserve(std::size_t(lines.Count()));
    QHash<QString, int> indexOf;
    for (int n = 0; n < lines.Count(); ++n) {
        const QString line = lines.Get(n);
        const qsizetype lt = line.indexOf(u'<');
        const qsizetype gt = line.indexOf(u'>');
        const qsizetype colon = line.indexOf(u':');
        LoadedRule &rule = rules.emplace_back();
        rule.name = (lt >= 0 && gt > lt) ? line.mid(lt + 1, gt - lt - 1) : QString();
        const QStringView flags = (gt >= 0 && colon > gt) ? QStringView(line).mid(gt + 1, colon - gt - 1) : QStringView();
        rule.text = colon >= 0 ? line.mid(colon + 1) : QString();
        rule.reverse = flags.contains(u'R');
        const QString key = UpperCase(rule.name);
        if (!indexOf.contains(key)) // a later rule of the same name is never referred to
            indexOf.insert(key, n);
    }
    for (LoadedRule &rule : rules)
        rule.syntax = CompileReferences(indexOf, rule);
    return rules;
}

} // namespace

std::shared_ptr<const LoadedGrammar> SharedGrammar(const TStrings &lines)
{
    // Lines may hold anything: each goes into the key behind its length.
    QString key;
    for (int n = 0; n < lines.Count(); ++n) {
        const QString line = lines.Get(n);
        key += QString::number(line.size());
        key += u':';
        key += line;
    }
    return CacheOf<LoadedGrammar>().Get(key, [&] { return std::make_shared<const LoadedGrammar>(LoadGrammar(lines)); });
}

std::shared_ptr<const Program> SharedProgram(const QString &syntax)
{
    return CacheOf<CompiledProgram>().Get(syntax, [&] { return std::make_shared<const CompiledProgram>(syntax); });
}

std::shared_ptr<const Openings> SharedOpenings(const TNoTerminals &rules, char16_t delimiter)
{
    // The openings follow from the compiled bodies and the delimiter alone.
    QString key{QChar(delimiter)};
    for (int r = 0; r < rules.Count(); ++r) {
        key += rules.GetItem(r)->Syntax();
        key += QChar(u'\n'); // never inside a body: a body is the rest of one line
    }
    return CacheOf<Openings>().Get(key, [&] { return std::make_shared<const Openings>(FindOpenings(rules, delimiter)); });
}

} // namespace diparser
