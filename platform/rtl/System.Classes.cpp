#include "System.Classes.h"
#include "System.SysUtils.h"

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// TStrings

void TStrings::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TStrings::Put(int index, const QString &s)
{
    TObject *object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
}

TObject *TStrings::GetObject(int) const
{
    return nullptr;
}

void TStrings::PutObject(int, TObject *) {}

void TStrings::InsertObject(int index, const QString &s, TObject *object)
{
    Insert(index, s);
    PutObject(index, object);
}

int TStrings::CompareStrings(const QString &a, const QString &b) const
{
    return CompareText(a, b);
}

int TStrings::IndexOf(const QString &s) const
{
    for (int i = 0; i < Count(); ++i)
        if (CompareStrings(Get(i), s) == 0)
            return i;
    return -1;
}

int TStrings::Add(const QString &s)
{
    const int index = Count();
    Insert(index, s);
    return index;
}

int TStrings::AddObject(const QString &s, TObject *object)
{
    const int index = Add(s);
    PutObject(index, object);
    return index;
}

void TStrings::AddStrings(const TStrings &other)
{
    BeginUpdate();
    for (int i = 0; i < other.Count(); ++i)
        AddObject(other.Get(i), other.GetObject(i));
    EndUpdate();
}

void TStrings::Assign(const TStrings &other)
{
    if (&other == this)
        return;
    BeginUpdate();
    Clear();
    Delimiter = other.Delimiter;
    QuoteChar = other.QuoteChar;
    NameValueSeparator = other.NameValueSeparator;
    StrictDelimiter = other.StrictDelimiter;
    AddStrings(other);
    EndUpdate();
}

int TStrings::IndexOfObject(const TObject *object) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == object)
            return i;
    return -1;
}

void TStrings::Move(int from, int to)
{
    if (from == to)
        return;
    const QString s = Get(from);
    TObject *object = GetObject(from);
    Delete(from);
    InsertObject(to, s, object);
}

void TStrings::Exchange(int a, int b)
{
    const QString sa = Get(a), sb = Get(b);
    TObject *oa = GetObject(a), *ob = GetObject(b);
    Put(a, sb);
    PutObject(a, ob);
    Put(b, sa);
    PutObject(b, oa);
}

QString TStrings::GetText() const
{
    QString r;
    for (int i = 0; i < Count(); ++i) {
        r += Get(i);
        r += LineBreak;
    }
    return r;
}

void TStrings::SetText(const QString &text)
{
    BeginUpdate();
    Clear();
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0, i = 0;
    while (i < n) {
        const char16_t c = p[i].unicode();
        if (c == u'\r' || c == u'\n') {
            Add(QString(p + start, i - start));
            ++i;
            if (c == u'\r' && i < n && p[i].unicode() == u'\n')
                ++i;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < n)
        Add(QString(p + start, n - start));
    EndUpdate();
}

QString TStrings::GetDelimitedText() const
{
    if (Count() == 1 && Get(0).isEmpty())
        return QString(QuoteChar) + QuoteChar;
    QString r;
    for (int i = 0; i < Count(); ++i) {
        const QString s = Get(i);
        bool quote = false;
        for (QChar c : s) {
            if ((!StrictDelimiter && c.unicode() <= 32) || c == QuoteChar || c == Delimiter) {
                quote = true;
                break;
            }
        }
        if (i > 0)
            r += Delimiter;
        r += quote ? QuotedStr(s, QuoteChar) : s;
    }
    return r;
}

void TStrings::SetDelimitedText(const QString &text)
{
    BeginUpdate();
    Clear();
    const qsizetype n = text.size();
    qsizetype p = 0;
    auto isBlank = [&](qsizetype i) { return text[i].unicode() > 0 && text[i].unicode() <= 32; };
    auto skipBlanks = [&] {
        if (!StrictDelimiter)
            while (p < n && isBlank(p))
                ++p;
    };
    skipBlanks();
    while (p < n) {
        QString item;
        if (text[p] == QuoteChar) {
            ++p;
            while (p < n) {
                if (text[p] == QuoteChar) {
                    if (p + 1 < n && text[p + 1] == QuoteChar) {
                        item += QuoteChar;
                        p += 2;
                        continue;
                    }
                    ++p;
                    break;
                }
                item += text[p++];
            }
            // Text after a closing quote up to the next delimiter belongs to the item.
            while (p < n && text[p] != Delimiter && (StrictDelimiter || !isBlank(p)))
                item += text[p++];
        } else {
            const qsizetype start = p;
            while (p < n && text[p] != Delimiter && (StrictDelimiter || !isBlank(p)))
                ++p;
            item = text.mid(start, p - start);
        }
        Add(item);
        skipBlanks();
        if (p < n && text[p] == Delimiter) {
            ++p;
            skipBlanks();
            if (p == n)
                Add(QString()); // a trailing delimiter ends an empty item
        }
    }
    EndUpdate();
}

QString TStrings::GetCommaText() const
{
    TStringList copy;
    copy.Assign(*this);
    copy.Delimiter = QLatin1Char(',');
    copy.QuoteChar = QLatin1Char('"');
    copy.StrictDelimiter = false;
    return copy.GetDelimitedText();
}

void TStrings::SetCommaText(const QString &text)
{
    const QChar d = Delimiter, q = QuoteChar;
    const bool strict = StrictDelimiter;
    Delimiter = QLatin1Char(',');
    QuoteChar = QLatin1Char('"');
    StrictDelimiter = false;
    SetDelimitedText(text);
    Delimiter = d;
    QuoteChar = q;
    StrictDelimiter = strict;
}

QString TStrings::Names(int index) const
{
    const QString s = Get(index);
    const qsizetype p = s.indexOf(NameValueSeparator);
    return p > 0 ? s.left(p) : QString();
}

QString TStrings::ValueFromIndex(int index) const
{
    if (index < 0)
        return QString();
    const QString s = Get(index);
    const qsizetype p = s.indexOf(NameValueSeparator);
    return p >= 0 ? s.mid(p + 1) : QString();
}

int TStrings::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString s = Get(i);
        const qsizetype p = s.indexOf(NameValueSeparator);
        if (p >= 0 && CompareStrings(s.left(p), name) == 0)
            return i;
    }
    return -1;
}

QString TStrings::Values(const QString &name) const
{
    const int i = IndexOfName(name);
    return i >= 0 ? ValueFromIndex(i) : QString();
}

void TStrings::SetValue(const QString &name, const QString &value)
{
    const int i = IndexOfName(name);
    if (value.isEmpty()) {
        if (i >= 0)
            Delete(i);
        return;
    }
    const QString line = name + NameValueSeparator + value;
    if (i >= 0)
        Put(i, line);
    else
        Add(line);
}

QStringList TStrings::ToStringList() const
{
    QStringList r;
    r.reserve(Count());
    for (int i = 0; i < Count(); ++i)
        r.append(Get(i));
    return r;
}

// ---------------------------------------------------------------------------------------------
// TStringList

TStringList::~TStringList()
{
    if (OwnsObjects)
        for (Item &item : m_items)
            TObject::Free(std::exchange(item.object, nullptr));
}

QString TStringList::Get(int index) const
{
    CheckIndex(index);
    return m_items[size_t(index)].text;
}

void TStringList::Put(int index, const QString &s)
{
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    CheckIndex(index);
    m_items[size_t(index)].text = s;
}

TObject *TStringList::GetObject(int index) const
{
    CheckIndex(index);
    return m_items[size_t(index)].object;
}

void TStringList::PutObject(int index, TObject *object)
{
    CheckIndex(index);
    m_items[size_t(index)].object = object;
}

void TStringList::Insert(int index, const QString &s)
{
    InsertObject(index, s, nullptr);
}

void TStringList::InsertObject(int index, const QString &s, TObject *object)
{
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
    if (index < 0 || index > Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_items.insert(m_items.begin() + index, Item{s, object});
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    TObject *object = m_items[size_t(index)].object;
    m_items.erase(m_items.begin() + index);
    if (OwnsObjects)
        TObject::Free(object);
}

void TStringList::Clear()
{
    std::vector<Item> old;
    old.swap(m_items);
    if (OwnsObjects)
        for (Item &item : old)
            TObject::Free(item.object);
}

int TStringList::CompareStrings(const QString &a, const QString &b) const
{
    return m_caseSensitive ? CompareStr(a, b) : CompareText(a, b);
}

bool TStringList::Find(const QString &s, int &index) const
{
    int lo = 0, hi = Count() - 1;
    bool found = false;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        const int c = CompareStrings(m_items[size_t(mid)].text, s);
        if (c < 0) {
            lo = mid + 1;
        } else {
            hi = mid - 1;
            if (c == 0) {
                found = true;
                if (Duplicates != TDuplicates::dupAccept)
                    lo = mid;
            }
        }
    }
    index = lo;
    return found;
}

int TStringList::IndexOf(const QString &s) const
{
    if (!m_sorted)
        return TStrings::IndexOf(s);
    int index = -1;
    return Find(s, index) ? index : -1;
}

int TStringList::Add(const QString &s)
{
    return AddObjectSorted(s, nullptr);
}

int TStringList::AddObjectSorted(const QString &s, TObject *object)
{
    int index = Count();
    if (m_sorted) {
        if (Find(s, index)) {
            switch (Duplicates) {
            case TDuplicates::dupIgnore:
                return index;
            case TDuplicates::dupError:
                throw EStringListError(QStringLiteral("String list does not allow duplicates"));
            case TDuplicates::dupAccept:
                break;
            }
        }
    }
    m_items.insert(m_items.begin() + index, Item{s, object});
    return index;
}

void TStringList::Sort()
{
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const Item &a, const Item &b) { return CompareStrings(a.text, b.text) < 0; });
}

void TStringList::SetSorted(bool sorted)
{
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::SetCaseSensitive(bool value)
{
    if (value == m_caseSensitive)
        return;
    m_caseSensitive = value;
    if (m_sorted)
        Sort();
}
