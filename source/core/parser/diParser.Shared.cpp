// Process-wide caches of compiled rule bodies and grammar openings.

#include "diParser.Shared.h"

#include "diParser.h"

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
        auto made = std::make_shared<const T>(make());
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

} // namespace

std::shared_ptr<const Program> SharedProgram(const QString &syntax)
{
    return CacheOf<Program>().Get(syntax, [&] { return CompileSyntax(syntax); });
}

std::shared_ptr<const Openings> SharedOpenings(const TNoTerminals &rules, char16_t delimiter)
{
    // The openings follow from the compiled bodies and the delimiter alone.
    QString key{QChar(delimiter)};
    for (int r = 0; r < rules.Count(); ++r) {
        key += rules.GetItem(r)->Syntax();
        key += QChar(u'\n'); // never inside a body: a body is the rest of one line
    }
    return CacheOf<Openings>().Get(key, [&] { return FindOpenings(rules, delimiter); });
}

} // namespace diparser
