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
// time ("TStringList", "TStrings").
class TStrings : public TPersistent {
    Q_OBJECT

public:
    QString ClassName() const override { return QStringLiteral("TStrings"); }

    virtual int Count() const = 0;
    virtual QString Get(int index) const = 0;
    virtual void Put(int index, const QString &s);
    virtual TObject *GetObject(int index) const;
    virtual void PutObject(int index, TObject *object);
    virtual void Insert(int index, const QString &s) = 0;
    virtual void InsertObject(int index, const QString &s, TObject *object);
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;
    virtual int IndexOf(const QString &s) const;
    virtual int Add(const QString &s);
    int AddObject(const QString &s, TObject *object);
    void AddStrings(const TStrings &other);
    void Assign(const TStrings &other);
    void Assign(const TPersistent *source) override; // another string list, else EConvertError
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}

    QString operator[](int index) const { return Get(index); }
    QString Strings(int index) const { return Get(index); }
    TObject *Objects(int index) const { return GetObject(index); }
    int IndexOfObject(const TObject *object) const;
    int IndexOfName(const QString &name) const;
    void Move(int from, int to);
    void Exchange(int a, int b);

    // Lines joined with LineBreak after each; setting splits at CR, LF and CRLF.
    QString GetText() const;
    virtual void SetText(const QString &text);
    // A hint before that many lines are added at once; nothing by default.
    virtual void ReserveLines(int count) { (void)count; }
    // Items separated by Delimiter; items with blanks, quotes or delimiters are quoted.
    QString GetDelimitedText() const;
    void SetDelimitedText(const QString &text);
    QString GetCommaText() const;
    void SetCommaText(const QString &text);

    // name=value lines.
    QString Names(int index) const;
    QString ValueFromIndex(int index) const;
    QString Values(const QString &name) const;
    void SetValue(const QString &name, const QString &value);

    QStringList ToStringList() const;

    QChar Delimiter = QLatin1Char(',');
    QChar QuoteChar = QLatin1Char('"');
    QChar NameValueSeparator = QLatin1Char('=');
    bool StrictDelimiter = false;
    QString LineBreak = QStringLiteral("\n");

protected:
    void CheckIndex(int index) const;
    virtual int CompareStrings(const QString &a, const QString &b) const;
};

class TStringList : public TStrings {
    Q_OBJECT

public:
    Q_INVOKABLE TStringList() = default;
    explicit TStringList(bool ownsObjects) : OwnsObjects(ownsObjects) {}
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

    // Binary search in a sorted list: true when found; index is the match or the insert point.
    bool Find(const QString &s, int &index) const;
    void Sort();
    bool GetSorted() const { return m_sorted; }
    void SetSorted(bool sorted);
    // Room reserved for lines; a request below the count reserves nothing.
    int GetCapacity() const { return int(m_items.capacity()); }
    void SetCapacity(int capacity)
    {
        if (capacity > Count())
            m_items.reserve(std::size_t(capacity));
    }
    void ReserveLines(int count) override { SetCapacity(count); }
    bool GetCaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool value);

    TDuplicates Duplicates = TDuplicates::dupIgnore;
    bool OwnsObjects = false;

protected:
    int CompareStrings(const QString &a, const QString &b) const override;

private:
    struct Item {
        QString text;
        TObject *object = nullptr;
    };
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
