/*
 * Gives string lists their text, name=value and stream handling, gives components their ownership,
 * naming and teardown, and keeps a table that finds classes by name. TStrings builds its
 * operations on Count, Get, Insert and Delete, so a descendant changes them by overriding those
 * few; TStringList stores each line as a text with an object, keeps the lines ordered while sorted
 * and can own the objects. Owner and owned components point at each other, and teardown has a
 * fixed order: mark the whole tree, tell the components that asked, free the owned ones, then
 * leave the owner.
 */
#include "System.Classes.h"
#include "System.Classes.Streams.h"
#include "System.EventRaising.h"
#include "System.ObjectOwnership.h"
#include "System.SysUtils.h"

#include <QHash>
#include <QStringDecoder>

#include <algorithm>
#include <climits>
#include <iterator>

// ---------------------------------------------------------------------------------------------
// TStrings

void TStrings::CheckIndex(int index) const
{
    if (index < 0 || index >= Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Replaces a line by deleting and inserting it. The object is read first because Delete takes it
// away with the line; it goes back in with the new text.
void TStrings::Put(int index, const QString &s)
{
    TObject *object = GetObject(index);
    Delete(index);
    InsertObject(index, s, object);
}

// A list that keeps no objects: nil on every line, a put kept nowhere; a place outside the lines
// is the list's index error all the same.
TObject *TStrings::GetObject(int index) const
{
    CheckIndex(index);
    return nullptr;
}

void TStrings::PutObject(int index, TObject *)
{
    CheckIndex(index);
}

void TStrings::InsertObject(int index, const QString &s, TObject *object)
{
    Insert(index, s);
    PutObject(index, object);
}

// The comparison behind IndexOf and IndexOfName. An override changes what both of them find, as
// TStringList does for case sensitivity.
int TStrings::CompareStrings(const QString &a, const QString &b) const
{
    return AnsiCompareText(a, b);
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

// The object goes to the place Add answers rather than to the last line, since a sorted list may
// put the text anywhere.
int TStrings::AddObject(const QString &s, TObject *object)
{
    const int index = Add(s);
    PutObject(index, object);
    return index;
}

// Answers the list itself, so calls can be chained. An empty value still adds a line such as
// "name=", where SetValue would delete the line.
TStrings *TStrings::AddPair(const QString &name, const QString &value, TObject *object)
{
    AddObject(name + NameValueSeparator + value, object);
    return this;
}

void TStrings::AddStrings(TStrings *other)
{
    if (other)
        AddStrings(*other);
}

// Compares the texts exactly and in order, whatever CompareStrings would say: "A" and "a" differ
// here even in a list that ignores case. Objects are not compared.
bool TStrings::Equals(TStrings *other) const
{
    if (!other || other->Count() != Count())
        return false;
    for (int i = 0; i < Count(); ++i)
        if (Get(i) != other->Get(i))
            return false;
    return true;
}

void TStrings::AddStrings(const TStrings &other)
{
    const int count = other.Count();
    BeginUpdate();
    if (&other == this) {
        // A list given itself adds the lines it has now, once: read them before the first add
        // (a sorted list puts the new lines between them).
        std::vector<std::pair<QString, TObject *>> lines;
        lines.reserve(size_t(count));
        for (int i = 0; i < count; ++i)
            lines.emplace_back(Get(i), GetObject(i));
        for (const auto &[text, object] : lines)
            AddObject(text, object);
    } else {
        for (int i = 0; i < count; ++i)
            AddObject(other.Get(i), other.GetObject(i));
    }
    EndUpdate();
}

void TStrings::Assign(const TStrings &other)
{
    // Without this check Clear would empty the source before its lines were read.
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

void TStrings::Assign(const TPersistent *source)
{
    // A nil source fails the cast as well and reaches TPersistent::Assign, which raises for it.
    if (const auto *strings = dynamic_cast<const TStrings *>(source))
        Assign(*strings);
    else
        TPersistent::Assign(source);
}

// Asking for nil finds the first line that has no object.
int TStrings::IndexOfObject(const TObject *object) const
{
    for (int i = 0; i < Count(); ++i)
        if (GetObject(i) == object)
            return i;
    return -1;
}

void TStrings::Move(int from, int to)
{
    // Both places are checked first: a line taken out is never lost to a bad destination.
    CheckIndex(from);
    CheckIndex(to);
    if (from == to)
        return;
    const QString s = Get(from);
    TObject *object = GetObject(from);
    Delete(from);
    // The place counts in the list as it is after the deletion: moving 0 to 2 in A, B, C leaves B,
    // C, and inserting at 2 gives B, C, A.
    InsertObject(to, s, object);
}

void TStrings::Exchange(int a, int b)
{
    CheckIndex(a);
    CheckIndex(b);
    // Both texts and both objects are read before the first Put, which overwrites line a. Put
    // keeps the object of the line it changes, so each one is followed by a PutObject.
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
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        r += Get(i);
        // Without TrailingLineBreak the break stands only between lines: A and B give A, break, B,
        // and nothing after B.
        if (TrailingLineBreak || i + 1 < n)
            r += LineBreak;
    }
    return r;
}

// Splits at CR, LF or CR LF, whatever LineBreak is set to. Two breaks in a row give an empty line,
// but a break at the very end adds none: "a\r\n\r\nb\n" becomes "a", "" and "b".
void TStrings::SetText(const QString &text)
{
    BeginUpdate();
    Clear();
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    // A long text (a script unit) would otherwise regrow the list a dozen times.
    ReserveLines(int(std::min<qsizetype>(text.count(u'\n') + 1, INT_MAX)));
    qsizetype start = 0, i = 0;
    while (i < n) {
        const char16_t c = p[i].unicode();
        if (c == u'\r' || c == u'\n') {
            Add(QString(p + start, i - start));
            ++i;
            // CR LF counts as one break; without this step the LF would end a further, empty line.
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
    // A single empty line would otherwise give an empty text, which SetDelimitedText reads back as
    // no lines at all.
    if (Count() == 1 && Get(0).isEmpty())
        return QString(QuoteChar) + QuoteChar;
    QString r;
    for (int i = 0; i < Count(); ++i) {
        const QString s = Get(i);
        bool quote = false;
        for (QChar c : s) {
            // Quotes what SetDelimitedText would split or misread. With a comma and a double quote
            // as settings, the lines a b and c give "a b",c; with StrictDelimiter the blank no
            // longer splits, so the result is a b,c.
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

// Reads items one at a time. Unless StrictDelimiter is set, blanks (characters 1 to 32) separate
// items just as the delimiter does: with a comma, a b,c gives three items, but a b and c when
// strict. Two delimiters in a row give an empty item between them.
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
                    // A doubled quote inside a quoted item stands for one quote character and does
                    // not end the item: "x""y" reads as x"y. An item whose closing quote is
                    // missing runs to the end of the text.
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
            // The loop ends at n, so the empty item after a last delimiter has to be added here:
            // "a," gives "a" and "".
            if (p == n)
                Add(QString()); // a trailing delimiter ends an empty item
        }
    }
    EndUpdate();
}

QString TStrings::GetCommaText() const
{
    // Works on a copy because the comma, the double quote and the loose blanks must not replace
    // this list's own settings.
    TStringList copy;
    copy.Assign(*this);
    copy.Delimiter = QLatin1Char(',');
    copy.QuoteChar = QLatin1Char('"');
    copy.StrictDelimiter = false;
    return copy.GetDelimitedText();
}

void TStrings::SetCommaText(const QString &text)
{
    // SetDelimitedText reads these settings from the list, so they are switched for the call and
    // put back after it.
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
    // A line without a separator and one that starts with it both have an empty name. GetKeyName
    // differs for the first kind: for "abc" it answers the whole line.
    return p > 0 ? s.left(p) : QString();
}

QString TStrings::ValueFromIndex(int index) const
{
    // The framework's answer before the list: an empty value; past its end, Get's error.
    if (index < 0)
        return QString();
    const QString s = Get(index);
    const qsizetype p = s.indexOf(NameValueSeparator);
    // Only the first separator splits a line, so "a=b=c" has the value "b=c".
    return p >= 0 ? s.mid(p + 1) : QString();
}

int TStrings::IndexOfName(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString s = Get(i);
        const qsizetype p = s.indexOf(NameValueSeparator);
        // Lines without a separator are passed over, so a search for "abc" does not find the plain
        // line "abc". An empty name does find a line such as "=x".
        if (p >= 0 && CompareStrings(s.left(p), name) == 0)
            return i;
    }
    return -1;
}

// A missing name and a name with an empty value both answer an empty text; IndexOfName tells them
// apart.
QString TStrings::Values(const QString &name) const
{
    const int i = IndexOfName(name);
    return i >= 0 ? ValueFromIndex(i) : QString();
}

// An empty value removes the line, and a name not yet in the list adds one. Changing an existing
// line goes through Put, which a sorted TStringList refuses with an error.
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

QString TStrings::GetKeyName(int index) const
{
    const QString s = Get(index);
    const qsizetype p = s.indexOf(NameValueSeparator);
    return p >= 0 ? s.left(p) : s;
}

void TStrings::SetValueFromIndex(int index, const QString &value)
{
    // As the framework: before the list a value adds a line with an empty name and an empty one
    // does nothing; past its end Delete and Put raise the list's error.
    if (value.isEmpty()) {
        if (index >= 0)
            Delete(index);
        return;
    }
    if (index < 0)
        index = Add(QString());
    // Names gives the part before the separator, so "a=1" with the value 2 becomes "a=2". The
    // empty line just added for a negative index becomes "=2".
    Put(index, Names(index) + NameValueSeparator + value);
}

void TStrings::SaveToStream(TStream *stream) const
{
    if (!stream)
        throw EStreamError(QStringLiteral("SaveToStream: no stream"));
    const QByteArray bytes = GetText().toUtf8();
    // A stream that takes fewer bytes than given counts as a failure; the part it took stays
    // written.
    if (stream->Write(bytes.constData(), bytes.size()) != bytes.size())
        throw EWriteError(QStringLiteral("Stream write error"));
}

void TStrings::LoadFromStream(TStream *stream)
{
    if (!stream)
        throw EStreamError(QStringLiteral("LoadFromStream: no stream"));
    // Loads from the current position, not from the start. The position may lie past the end, as
    // SetPosition sets no upper limit, and then nothing is left to read.
    const qint64 left = std::max<qint64>(0, stream->GetSize() - stream->GetPosition());
    if (left > TMemoryStream::MaxFileBytes)
        throw EOutOfMemory(QStringLiteral("Stream too large to load as text"));
    QByteArray bytes(qsizetype(left), Qt::Uninitialized);
    // Read may deliver fewer bytes than asked for; the uninitialized rest must be cut off before
    // decoding.
    bytes.truncate(qsizetype(stream->Read(bytes.data(), left)));
    // A byte-order mark names the encoding (and is dropped); UTF-8 otherwise.
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decode(encoding.value_or(QStringConverter::Utf8), QStringConverter::Flag::Default);
    SetText(decode.decode(bytes));
}

// For properties that hold one character but are set from a text: further characters are ignored,
// and an empty text raises an error that names the property.
QChar TStrings::FirstChar(const QString &text, const char *property)
{
    if (text.isEmpty())
        throw EConvertError(QStringLiteral("%1 cannot be empty").arg(QLatin1String(property)));
    return text.at(0);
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
    if (OwnsObjects) {
        MarkDestroying(); // a list among what it owns is not freed again
        FreeOwned(m_items);
    }
}

// Guards the operations that would put a text or a line at a place of the caller's choosing: Find
// relies on the order and would miss lines in a list that lost it.
void TStringList::CheckUnsorted() const
{
    if (m_sorted)
        throw EStringListError(QStringLiteral("Operation not allowed on sorted list"));
}

QString TStringList::Get(int index) const
{
    CheckIndex(index);
    return m_items[size_t(index)].text;
}

void TStringList::Put(int index, const QString &s)
{
    CheckUnsorted();
    CheckIndex(index);
    m_items[size_t(index)].text = s;
}

TObject *TStringList::GetObject(int index) const
{
    CheckIndex(index);
    return m_items[size_t(index)].Object();
}

void TStringList::PutObject(int index, TObject *object)
{
    CheckIndex(index);
    Item &item = m_items[size_t(index)];
    // Builds a whole new Item, so the object and the serial that tells it from a later one at the
    // same address change together. The object held before is let go, not freed.
    item = Item(item.text, object);
}

void TStringList::Insert(int index, const QString &s)
{
    InsertObject(index, s, nullptr);
}

// An index equal to Count appends; a sorted list takes new lines only through Add.
void TStringList::InsertObject(int index, const QString &s, TObject *object)
{
    CheckUnsorted();
    if (index < 0 || index > Count())
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_items.insert(m_items.begin() + index, Item{s, object});
}

void TStringList::Delete(int index)
{
    CheckIndex(index);
    // The copy outlives the erased line. The object is freed last, so code that runs during its
    // freeing finds the list already without the line.
    const Item gone = m_items[size_t(index)];
    m_items.erase(m_items.begin() + index);
    // Another line may hold the same object: it stays until its last line goes.
    if (OwnsObjects && gone.object && std::none_of(m_items.begin(), m_items.end(), [&gone](const Item &item) {
            return item.object == gone.object && item.serial == gone.serial;
        }))
        FreeOwned(gone);
}

// Rotates the lines between the two places instead of deleting and inserting, as the inherited
// Move does: Delete would free an owned object that is only changing its place. With A, B, C,
// moving 2 to 0 gives C, A, B.
void TStringList::Move(int from, int to)
{
    CheckIndex(from);
    CheckIndex(to);
    if (from == to)
        return;
    CheckUnsorted();
    const auto first = m_items.begin();
    if (from < to)
        std::rotate(first + from, first + from + 1, first + to + 1);
    else
        std::rotate(first + to, first + from, first + from + 1);
}

void TStringList::Exchange(int a, int b)
{
    CheckIndex(a);
    CheckIndex(b);
    if (a == b)
        return;
    CheckUnsorted();
    std::swap(m_items[size_t(a)], m_items[size_t(b)]);
}

void TStringList::Clear()
{
    // The lines are swapped out first, so the list is already empty while its objects are freed,
    // and whatever their freeing adds to it is kept.
    std::vector<Item> old;
    old.swap(m_items);
    if (OwnsObjects)
        FreeOwned(old);
}

void TStringList::FreeOwned(const Item &item)
{
    // Only the object the line was given, while it lives: not one freed before (by the script,
    // another list, its owner), nor a later object at its address. A list may hold itself, or a
    // list that holds it: what is already going is not freed again (the decision refuses it).
    // What the script may not free (a control's lines or font, a data set's field, a global)
    // the list lets go of.
    TObject *object = item.Object();
    if (object && object != this && ScriptMayFree(object))
        TObject::Free(object);
}

void TStringList::FreeOwned(std::vector<Item> &items)
{
    // An object on several lines is freed at its first: at the others it is gone.
    for (const Item &item : items)
        FreeOwned(item);
}

int TStringList::CompareStrings(const QString &a, const QString &b) const
{
    return m_caseSensitive ? AnsiCompareStr(a, b) : AnsiCompareText(a, b);
}

// Binary search that needs the lines sorted by CompareStrings. Answers whether s is there; index
// is its place, or the place to insert it, which is Count when s comes after every line.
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

// An unsorted list appends and does not look at Duplicates. A sorted one inserts where Find says;
// with dupIgnore a text already there answers the existing line's index, and the new object is not
// stored.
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
    // A stable sort keeps lines that compare equal, such as "A" and "a" when case is ignored, in
    // the order they had.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [this](const Item &a, const Item &b) { return CompareStrings(a.text, b.text) < 0; });
}

// Sorts only when the setting is turned on, as a sorted list is kept in order from then on.
// Turning it off leaves the lines where they are.
void TStringList::SetSorted(bool sorted)
{
    if (sorted && !m_sorted)
        Sort();
    m_sorted = sorted;
}

void TStringList::SetDuplicatesOrdinal(int value)
{
    // Checked before the cast, so Duplicates cannot take a number outside the enumeration's range.
    if (value < int(TDuplicates::dupIgnore) || value > int(TDuplicates::dupError))
        throw EConvertError(QStringLiteral("Invalid Duplicates value: %1").arg(value));
    Duplicates = TDuplicates(value);
}

void TStringList::SetCaseSensitive(bool value)
{
    if (value == m_caseSensitive)
        return;
    m_caseSensitive = value;
    // The order depends on the comparison; left in the old order, the lines could no longer be
    // found by Find's binary search.
    if (m_sorted)
        Sort();
}

// ---------------------------------------------------------------------------------------------
// TPersistent

void TPersistent::Assign(const TPersistent *source)
{
    if (!source)
        throw EConvertError(QStringLiteral("Cannot assign a nil to a %1").arg(ClassName()));
    // A class that does not know the source's type ends up here, and the source gets its turn to
    // write itself into this object. If it has no AssignTo of its own, the base one raises the
    // error.
    source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent *dest) const
{
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(ClassName(), dest->ClassName()));
}

// ---------------------------------------------------------------------------------------------
// TComponent

namespace {

// Tests ASCII ranges rather than asking QChar for a letter, which would also let in accented and
// other Unicode letters.
bool IsIdentStart(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '_';
}

bool IsIdentChar(QChar c)
{
    const char16_t u = c.unicode();
    return IsIdentStart(c) || (u >= '0' && u <= '9');
}

// Component names are ASCII identifiers.
bool IsValidComponentName(const QString &name)
{
    if (name.isEmpty() || !IsIdentStart(name[0]))
        return false;
    return std::all_of(name.begin() + 1, name.end(), IsIdentChar);
}

// Searched from the end: what leaves a list is mostly what came last (an owner freeing its
// components from the last, a list clearing its items), so letting go of n is linear.
template <typename T>
void EraseOne(std::vector<T *> &list, T *item)
{
    auto it = std::find(list.rbegin(), list.rend(), item);
    // A reverse iterator's base() lies one past the element it shows, so the step with std::next
    // is needed to erase the item found and not its neighbour.
    if (it != list.rend())
        list.erase(std::next(it).base());
}

} // namespace

// The owner is told of the new component at once, before the constructors of derived classes have
// run.
TComponent::TComponent(TComponent *owner)
{
    if (owner)
        owner->InsertComponent(this);
}

TComponent::~TComponent()
{
    // Freed with a plain delete rather than Free: do the same steps, late.
    if (!m_leftEverything) {
        Destroying();
        TellAndLeave();
    }
}

void TComponent::BeforeDestruction()
{
    Destroying();
    TellAndLeave();
}

// Marks this component and everything below it before anything is freed, so code called during the
// teardown can already see that the whole tree is going.
void TComponent::Destroying()
{
    MarkDestroying();
    for (TComponent *c : m_components)
        c->Destroying();
}

void TComponent::TellAndLeave()
{
    if (m_leftEverything)
        return;
    // Set before anyone is told: a notification that leads back here must not start the steps a
    // second time.
    m_leftEverything = true;

    // Each component that asked is told once; the owner is told below, as the owner.
    while (!m_freeNotifies.empty()) {
        TComponent *other = m_freeNotifies.back();
        m_freeNotifies.pop_back();
        // The pair is removed on both sides before the call, so neither list keeps a pointer to a
        // component that is gone. The loop takes the last entry each time because a notification
        // may change the list.
        EraseOne(other->m_freeNotifies, this);
        if (other != m_owner)
            other->Notification(this, TOperation::opRemove);
    }
    DestroyComponents();
    if (m_owner)
        m_owner->RemoveComponent(this);
}

// The name is stored only after both checks, so an error leaves the old one. A component without
// an owner is checked for its form alone.
void TComponent::SetName(const QString &name)
{
    if (name == m_name)
        return;
    if (!name.isEmpty() && !IsValidComponentName(name))
        throw EComponentError(QStringLiteral("''%1'' is not a valid component name").arg(name));
    if (m_owner)
        m_owner->ValidateRename(this, m_name, name);
    m_name = name;
}

void TComponent::ValidateRename(TComponent *component, const QString &currentName,
                                const QString &newName) const
{
    // Any number of components may be unnamed, and a change of case alone, such as Button1 to
    // button1, is no conflict.
    if (!component || newName.isEmpty() || SameText(currentName, newName))
        return;
    TComponent *holder = FindComponent(newName);
    if (holder && holder != component)
        throw EComponentError(QStringLiteral("A component named %1 already exists").arg(newName));
}

TComponent *TComponent::Components(int index) const
{
    if (index < 0 || index >= ComponentCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_components[std::size_t(index)];
}

int TComponent::ComponentIndex() const
{
    if (!m_owner)
        return -1;
    const auto &list = m_owner->m_components;
    auto it = std::find(list.begin(), list.end(), this);
    return it == list.end() ? -1 : int(it - list.begin());
}

TComponent *TComponent::FindComponent(const QString &name) const
{
    // Unnamed components have an empty name too, and the first of them would otherwise match.
    if (name.isEmpty())
        return nullptr;
    for (TComponent *c : m_components)
        if (SameText(c->m_name, name))
            return c;
    return nullptr;
}

void TComponent::InsertComponent(TComponent *component)
{
    if (!component || component->m_owner == this)
        return;
    // Checked before the old owner lets go: if the name is taken here, the component stays where
    // it was.
    ValidateRename(component, QString(), component->m_name);
    if (component->m_owner)
        component->m_owner->RemoveComponent(component);
    m_components.push_back(component);
    component->m_owner = this;
    Notification(component, TOperation::opInsert);
}

void TComponent::RemoveComponent(TComponent *component)
{
    if (!component || component->m_owner != this)
        return;
    // Told while the component is still in the list and still has its owner, so the receiver can
    // look at both.
    Notification(component, TOperation::opRemove);
    EraseOne(m_components, component);
    component->m_owner = nullptr;
}

void TComponent::DestroyComponents()
{
    while (!m_components.empty()) {
        TComponent *c = m_components.back();
        m_components.pop_back();
        // Cut loose before it is freed; otherwise its own teardown would call back into
        // RemoveComponent on this owner.
        c->m_owner = nullptr;
        // One that raises an event (or that a walk holds) leaves the script's sight now and is
        // freed once that is over, as a script's Free of it would be.
        if (!DeferFreeWhileRaising(c))
            TObject::Free(c);
    }
}

// The link is mutual: each side records the other, so whichever goes first tells the one that
// remains and is struck from its list. Asking twice records it once.
void TComponent::FreeNotification(TComponent *component)
{
    if (!component || component == this)
        return;
    if (std::find(m_freeNotifies.begin(), m_freeNotifies.end(), component) == m_freeNotifies.end())
        m_freeNotifies.push_back(component);
    if (std::find(component->m_freeNotifies.begin(), component->m_freeNotifies.end(), this)
        == component->m_freeNotifies.end())
        component->m_freeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent *component)
{
    if (!component)
        return;
    EraseOne(m_freeNotifies, component);
    EraseOne(component->m_freeNotifies, this);
}

void TComponent::Notification(TComponent *component, TOperation operation)
{
    // A component that leaves its owner also drops the link between the two. During TellAndLeave
    // the link is already gone and this finds nothing to remove.
    if (operation == TOperation::opRemove)
        RemoveFreeNotification(component);
}

// ---------------------------------------------------------------------------------------------
// Class registration

namespace {

QHash<QString, TComponentClass> &ClassTable()
{
    // Created at first use, so a class may be registered while other static objects are still
    // being set up, in whatever order that happens.
    static QHash<QString, TComponentClass> table;
    return table;
}

} // namespace

// The key is the upper-case name, so lookups ignore case, while the entry keeps the name as
// written. Registering the same class again changes nothing and keeps the first factory; another
// class under that name raises an error.
void RegisterClass(const QMetaObject *meta, TComponentFactory factory)
{
    const QString name = QString::fromLatin1(meta->className());
    auto &table = ClassTable();
    auto it = table.constFind(UpperCase(name));
    if (it != table.constEnd()) {
        if (it->MetaObject == meta)
            return;
        throw EFilerError(QStringLiteral("A class named %1 already exists").arg(name));
    }
    table.insert(UpperCase(name), TComponentClass{name, meta, factory});
}

// Answers null for an unknown name, where FindClass raises. The pointer leads into the table
// itself, so it should not be kept across a later RegisterClass, which may move the entries.
const TComponentClass *GetClass(const QString &name)
{
    auto &table = ClassTable();
    auto it = table.constFind(UpperCase(name));
    return it == table.constEnd() ? nullptr : &*it;
}

const TComponentClass &FindClass(const QString &name)
{
    if (const TComponentClass *c = GetClass(name))
        return *c;
    throw EClassNotFound(QStringLiteral("Class %1 not found").arg(name));
}
