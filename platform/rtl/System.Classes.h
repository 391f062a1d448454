#pragma once
// String lists (TStrings, TStringList), persistent objects and components.

#include "System.Object.h"
#include "System.SysUtils.h"

#include <QObject>

#include <QString>
#include <QStringList>
#include <vector>

enum class TDuplicates { dupIgnore, dupAccept, dupError };

VD_DECLARE_EXCEPTION(EFilerError, EStreamError)
VD_DECLARE_EXCEPTION(EClassNotFound, EFilerError)

class TStream;

// An object that can copy another of its kind. Assign raises EConvertError for a source it
// does not know. Persistent objects are QObjects, so their published properties (Q_PROPERTY)
// and their class chain are readable at run time; every subclass carries Q_OBJECT and is
// named as scripts know it, so the meta-object answers ClassName.
class TPersistent : public QObject, public TObject {
    Q_OBJECT

public:
    TPersistent() = default;
    QString ClassName() const override { return QString::fromLatin1(metaObject()->className()); }
    virtual void Assign(const TPersistent *source);

protected:
    // The other side of Assign: lets a source copy itself into a destination it knows.
    virtual void AssignTo(TPersistent *dest) const;
};

// A string list is a persistent object, so scripts can hold one and its class is known at run
// time ("TStringList", "TStrings"). The members scripts reach are the framework's public ones:
// the invokable methods and the properties below, with the indexed properties declared as class
// info over their accessors (which scripts may call too). A control's lines or items are a
// TStrings of the control's (live: a change through them changes the control).
class TStrings : public TPersistent {
    Q_OBJECT
    Q_MOC_INCLUDE("System.Classes.Streams.h")
    Q_PROPERTY(int Count READ Count)
    Q_PROPERTY(int Capacity READ GetCapacity WRITE SetCapacity)
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(QString CommaText READ GetCommaText WRITE SetCommaText)
    Q_PROPERTY(QString DelimitedText READ GetDelimitedText WRITE SetDelimitedText)
    Q_PROPERTY(QString Delimiter READ GetDelimiterText WRITE SetDelimiterText)
    Q_PROPERTY(QString QuoteChar READ GetQuoteCharText WRITE SetQuoteCharText)
    Q_PROPERTY(QString NameValueSeparator READ GetNameValueSeparatorText WRITE SetNameValueSeparatorText)
    Q_PROPERTY(bool StrictDelimiter MEMBER StrictDelimiter)
    Q_PROPERTY(QString LineBreak MEMBER LineBreak)
    Q_PROPERTY(bool TrailingLineBreak MEMBER TrailingLineBreak)
    Q_CLASSINFO("IndexedProperty:Strings", "Get,Put")
    Q_CLASSINFO("IndexedProperty:Objects", "GetObject,PutObject")
    Q_CLASSINFO("IndexedProperty:Names", "GetName")
    Q_CLASSINFO("IndexedProperty:KeyNames", "GetKeyName")
    Q_CLASSINFO("IndexedProperty:Values", "GetValue,SetValue")
    Q_CLASSINFO("IndexedProperty:ValueFromIndex", "GetValueFromIndex,SetValueFromIndex")
    Q_CLASSINFO("DefaultProperty", "Strings")

public:
    QString ClassName() const override { return QStringLiteral("TStrings"); }

    virtual int Count() const = 0;
    Q_INVOKABLE virtual QString Get(int index) const = 0;
    Q_INVOKABLE virtual void Put(int index, const QString &s);
    Q_INVOKABLE virtual TObject *GetObject(int index) const;
    Q_INVOKABLE virtual void PutObject(int index, TObject *object);
    Q_INVOKABLE virtual void Insert(int index, const QString &s) = 0;
    Q_INVOKABLE virtual void InsertObject(int index, const QString &s, TObject *object);
    Q_INVOKABLE virtual void Delete(int index) = 0;
    Q_INVOKABLE virtual void Clear() = 0;
    Q_INVOKABLE virtual int IndexOf(const QString &s) const;
    Q_INVOKABLE virtual int Add(const QString &s);
    Q_INVOKABLE int AddObject(const QString &s, TObject *object);
    // Adds "name=value" (with this list's separator) and answers the list itself.
    Q_INVOKABLE TStrings *AddPair(const QString &name, const QString &value, TObject *object = nullptr);
    Q_INVOKABLE void Append(const QString &s) { Add(s); }
    void AddStrings(const TStrings &other);
    // Nothing for nil.
    Q_INVOKABLE void AddStrings(TStrings *other);
    void Assign(const TStrings &other);
    void Assign(const TPersistent *source) override; // another string list, else EConvertError
    Q_INVOKABLE void Assign(TPersistent *source) { Assign(static_cast<const TPersistent *>(source)); }
    Q_INVOKABLE virtual void BeginUpdate() {}
    Q_INVOKABLE virtual void EndUpdate() {}
    // The same lines in the same order (compared as CompareStrings compares); false for nil.
    Q_INVOKABLE bool Equals(TStrings *other) const;

    QString operator[](int index) const { return Get(index); }
    QString Strings(int index) const { return Get(index); }
    TObject *Objects(int index) const { return GetObject(index); }
    int IndexOfObject(const TObject *object) const;
    Q_INVOKABLE int IndexOfObject(TObject *object) const { return IndexOfObject(static_cast<const TObject *>(object)); }
    Q_INVOKABLE int IndexOfName(const QString &name) const;
    // Both indexes are checked before anything changes (EStringListError out of range).
    Q_INVOKABLE virtual void Move(int from, int to);
    Q_INVOKABLE virtual void Exchange(int a, int b);

    // Lines joined with LineBreak after each (but the last, without TrailingLineBreak); setting
    // splits at CR, LF and CRLF.
    QString GetText() const;
    virtual void SetText(const QString &text);
    // A hint before that many lines are added at once; nothing by default.
    virtual void ReserveLines(int count) { (void)count; }
    // The count by default; a list that reserves room answers its room.
    virtual int GetCapacity() const { return Count(); }
    virtual void SetCapacity(int capacity) { (void)capacity; }
    // Items separated by Delimiter; items with blanks, quotes or delimiters are quoted.
    QString GetDelimitedText() const;
    void SetDelimitedText(const QString &text);
    QString GetCommaText() const;
    void SetCommaText(const QString &text);

    // name=value lines.
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    QString Values(const QString &name) const;
    Q_INVOKABLE void SetValue(const QString &name, const QString &value);
    // The accessors of the indexed properties: Names and KeyNames (the whole line when it has
    // no separator), Values and ValueFromIndex.
    Q_INVOKABLE QString GetName(int index) const { return Names(index); }
    Q_INVOKABLE QString GetKeyName(int index) const;
    Q_INVOKABLE QString GetValue(const QString &name) const { return Values(name); }
    Q_INVOKABLE QString GetValueFromIndex(int index) const { return ValueFromIndex(index); }
    Q_INVOKABLE void SetValueFromIndex(int index, const QString &value);

    // The text in UTF-8 (no byte-order mark) written at the stream's position; loading reads
    // the stream from its position to the end (UTF-8 unless a byte-order mark says otherwise).
    // A nil stream raises EStreamError. (Files: the script members SaveToFile and LoadFromFile.)
    Q_INVOKABLE void SaveToStream(TStream *stream) const;
    Q_INVOKABLE void LoadFromStream(TStream *stream);

    QStringList ToStringList() const;
    Q_INVOKABLE QStringList ToStringArray() const { return ToStringList(); }

    // The one-character settings as scripts see them: texts; setting takes the first
    // character and refuses an empty text (EConvertError).
    QString GetDelimiterText() const { return QString(Delimiter); }
    void SetDelimiterText(const QString &text) { Delimiter = FirstChar(text, "Delimiter"); }
    QString GetQuoteCharText() const { return QString(QuoteChar); }
    void SetQuoteCharText(const QString &text) { QuoteChar = FirstChar(text, "QuoteChar"); }
    QString GetNameValueSeparatorText() const { return QString(NameValueSeparator); }
    void SetNameValueSeparatorText(const QString &text) { NameValueSeparator = FirstChar(text, "NameValueSeparator"); }

    QChar Delimiter = QLatin1Char(',');
    QChar QuoteChar = QLatin1Char('"');
    QChar NameValueSeparator = QLatin1Char('=');
    bool StrictDelimiter = false;
    QString LineBreak = QStringLiteral("\n");
    bool TrailingLineBreak = true;

protected:
    void CheckIndex(int index) const;
    virtual int CompareStrings(const QString &a, const QString &b) const;

private:
    static QChar FirstChar(const QString &text, const char *property);
};

class TStringList : public TStrings {
    Q_OBJECT
    Q_PROPERTY(bool Sorted READ GetSorted WRITE SetSorted)
    Q_PROPERTY(bool CaseSensitive READ GetCaseSensitive WRITE SetCaseSensitive)
    Q_PROPERTY(int Duplicates READ GetDuplicatesOrdinal WRITE SetDuplicatesOrdinal)
    Q_PROPERTY(bool OwnsObjects MEMBER OwnsObjects)

public:
    Q_INVOKABLE TStringList() = default;
    // TStringList.Create(True): the list frees the objects it lets go of.
    Q_INVOKABLE explicit TStringList(bool ownsObjects) : OwnsObjects(ownsObjects) {}
    ~TStringList() override;

    QString ClassName() const override { return QStringLiteral("TStringList"); }

    int Count() const override { return int(m_items.size()); }
    QString Get(int index) const override;
    void Put(int index, const QString &s) override;
    TObject *GetObject(int index) const override;
    void PutObject(int index, TObject *object) override;
    void Insert(int index, const QString &s) override;
    void InsertObject(int index, const QString &s, TObject *object) override;
    void Delete(int index) override;
    void Clear() override;
    int IndexOf(const QString &s) const override;
    int Add(const QString &s) override;
    int AddObjectSorted(const QString &s, TObject *object);
    // In place: a line moved keeps its object (an owning list frees nothing); a sorted list
    // refuses both, before anything changes.
    void Move(int from, int to) override;
    void Exchange(int a, int b) override;

    // Binary search in a sorted list: true when found; index is the match or the insert point.
    Q_INVOKABLE bool Find(const QString &s, int &index) const;
    Q_INVOKABLE void Sort();
    bool GetSorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    // Room reserved for lines; a request below the count reserves nothing.
    int GetCapacity() const override { return int(m_items.capacity()); }
    void SetCapacity(int capacity) override
    {
        if (capacity > Count())
            m_items.reserve(std::size_t(capacity));
    }
    void ReserveLines(int count) override { SetCapacity(count); }
    bool GetCaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool value);
    // Duplicates by ordinal (dupIgnore 0, dupAccept 1, dupError 2); another number raises
    // EConvertError.
    int GetDuplicatesOrdinal() const { return int(Duplicates); }
    void SetDuplicatesOrdinal(int value);

    TDuplicates Duplicates = TDuplicates::dupIgnore;
    bool OwnsObjects = false;

protected:
    int CompareStrings(const QString &a, const QString &b) const override;

private:
    // A line's object is kept with its serial: once that object is gone the line reads nil, and
    // a later object at its address is never taken for it.
    struct Item {
        Item(const QString &s, TObject *o) : text(s), object(o), serial(o ? o->Serial() : 0) {}
        TObject *Object() const { return object && TLiveObjects::IsSame(object, serial) ? object : nullptr; }
        QString text;
        TObject *object = nullptr;
        std::uint64_t serial = 0;
    };
    // A sorted list refuses a line put at a place of the caller's (EStringListError).
    void CheckUnsorted() const;
    // Frees what an owning list lets go of, when it still lives and the script may free it.
    void FreeOwned(const Item &item);
    void FreeOwned(std::vector<Item> &items);
    std::vector<Item> m_items;
    bool m_sorted = false;
    bool m_caseSensitive = false;
};

// ---------------------------------------------------------------------------------------------
// Components: objects with an owner, a name and free notification.


enum class TOperation { opInsert, opRemove };

// A component is owned by another (its owner frees it) and may carry a name unique among the
// components of its owner. Ownership is kept here, apart from any visual parent and apart
// from QObject's own parent (which components never use).
//
// Destruction runs in this order, while the whole object still stands when it is freed with
// TObject::Free: the component and everything it owns enter the destroying state; every
// component that asked for free notification is told once; the owned components are freed,
// the last one first; the owner is told and lets go of it.
class TComponent : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Name READ GetName WRITE SetName)
    Q_PROPERTY(qint64 Tag READ GetTag WRITE SetTag)
    Q_PROPERTY(int ComponentCount READ ComponentCount)
    Q_PROPERTY(int ComponentIndex READ ComponentIndex)
    Q_PROPERTY(TComponent *Owner READ Owner)

public:
    explicit TComponent(TComponent *owner = nullptr);
    ~TComponent() override;

    QString GetName() const { return m_name; }
    void SetName(const QString &name);
    qint64 GetTag() const { return m_tag; }
    void SetTag(qint64 tag) { m_tag = tag; }

    TComponent *Owner() const { return m_owner; }
    int ComponentCount() const { return int(m_components.size()); }
    TComponent *Components(int index) const; // raises EListError out of range
    int ComponentIndex() const;                // -1 without owner
    // The owned component of that name (ASCII case ignored); nullptr for none or an empty name.
    TComponent *FindComponent(const QString &name) const;

    void InsertComponent(TComponent *component);
    void RemoveComponent(TComponent *component);
    void DestroyComponents();

    // Asks to be told (Notification with opRemove) when component is destroyed; the link
    // goes both ways, so neither side keeps a dangling pointer to the other.
    void FreeNotification(TComponent *component);
    void RemoveFreeNotification(TComponent *component);

    // Sets the destroying state on this component and every component it owns.
    void Destroying();

protected:
    virtual void Notification(TComponent *component, TOperation operation);
    // Raises EComponentError when component may not take newName among this owner's components.
    virtual void ValidateRename(TComponent *component, const QString &currentName,
                                const QString &newName) const;
    void BeforeDestruction() override;

private:
    void TellAndLeave();

    QString m_name;
    qint64 m_tag = 0;
    TComponent *m_owner = nullptr;
    std::vector<TComponent *> m_components;
    std::vector<TComponent *> m_freeNotifies;
    bool m_leftEverything = false;
};

// Class registration by name, for building components from form text.
using TComponentFactory = TComponent *(*)(TComponent *owner);

struct TComponentClass {
    QString Name;
    const QMetaObject *MetaObject = nullptr;
    TComponentFactory Create = nullptr;
};

// Registers a class under its meta-object's name. Registering the same class again does
// nothing; another class under a taken name raises EFilerError.
void RegisterClass(const QMetaObject *meta, TComponentFactory factory);
template <typename T>
void RegisterClass()
{
    RegisterClass(&T::staticMetaObject, [](TComponent *owner) -> TComponent * { return new T(owner); });
}
// nullptr for an unknown name (ASCII case ignored).
const TComponentClass *GetClass(const QString &name);
// Raises EClassNotFound for an unknown name.
const TComponentClass &FindClass(const QString &name);
