#pragma once
// The framework's JSON classes as scripts see them: "TJSONValue", "TJSONObject", "TJSONArray",
// "TJSONPair", "TJSONString", "TJSONNumber", "TJSONBool", "TJSONTrue", "TJSONFalse" and
// "TJSONNull", script faces of the program's one JSON model (System.JSON).
//
// A face shows one value inside a tree and shares the tree with every other face of it. Faces of
// the values inside a tree are made on demand, one per value, and belong to the face they were
// reached from: a script never frees them, and they go when the tree's owner goes.
//
// Ownership is the framework's: a container ADOPTS the value it is given. AddPair, Add and
// AddElement take a value the script made (a new value, a parsed text, a Clone, a removed
// value): the same face then shows the value inside the container, changes through it change
// the container, and it goes with the container. Such a face is held from then on, so Free of
// it says "not owned by the script" instead of freeing what the container still holds. A value
// that already belongs to a container, or to the library (a reply's JSON), is refused with
// EJSONException (its Clone can be added). RemovePair and Remove hand the removed value back
// in a new pair or value the caller owns; faces of the values inside it move along, a face of
// the removed value itself shows nothing afterwards (it reads as JSON null).
//
// Constructors, ParseJSONValue and Clone make a new tree that the script owns and frees.
// Main thread only.

#include "System.Classes.h"
#include "System.JSON.h"

#include <QHash>
#include <QPointer>
#include <QVariant>

#include <memory>

class TVdJSONFace;
class TVdJSONPairFace;

// One tree and the faces shown of its values.
struct TVdJSONTree {
    std::unique_ptr<TJSONValue> Owned; // the root, when the tree is the script's alone
    std::shared_ptr<TJSONValue> Shared; // the root, when shared with a C++ owner
    // The object whose going frees the tree: the root's face, or the pair that holds the root.
    // Every other face of the tree is a child of it (or of a face below it).
    QPointer<QObject> Owner;
    QHash<const TJSONValue *, QPointer<TVdJSONFace>> Faces;
    QHash<const TJSONValue *, QPointer<TVdJSONPairFace>> Pairs; // by the pair's value

    TJSONValue *Root() const { return Owned ? Owned.get() : Shared.get(); }
    // Before subtree leaves this tree: its faces join to (as children of to's owner), or show
    // nothing when to is null. The face of subtree itself joins only when keepRoot is set; the
    // pair face of subtree always shows nothing.
    void Move(const TJSONValue *subtree, const std::shared_ptr<TVdJSONTree> &to, bool keepRoot);
};

class TVdJSONFace : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("ClassMethods", "ParseJSONValue")
    Q_PROPERTY(bool Null READ Null)

public:
    // A face that shows nothing (scripts make values through the subclasses: a constructor
    // here would be the one every subclass's Create answers to).
    TVdJSONFace();
    ~TVdJSONFace() override;
    QString ClassName() const override { return QStringLiteral("TJSONValue"); }

    // The face of the tree's root, owned by the caller: root shared with other owners, or the
    // caller's alone.
    static std::unique_ptr<TVdJSONFace> OfRoot(std::shared_ptr<TJSONValue> root);
    static std::unique_ptr<TVdJSONFace> OfRoot(std::unique_ptr<TJSONValue> root);
    // The face of node inside this face's tree (one per node), belonging to this face; nullptr
    // for a null node.
    TVdJSONFace *FaceOf(TJSONValue *node);

    // The value shown (nullptr: none).
    TJSONValue *Node() const { return FNode; }

    bool Null() const { return !FNode || FNode->IsNull(); }
    // A string's text, a number's text, "true"/"false", "null"; empty for containers.
    Q_INVOKABLE QString Value() const;
    Q_INVOKABLE QString ToJSON() const;
    Q_INVOKABLE QString ToString() const;
    // The JSON text laid out over lines, indented by that many spaces per level (4 by default).
    Q_INVOKABLE QString Format(int Indentation) const;
    Q_INVOKABLE QString Format() const { return Format(4); }
    // A deep copy in a new tree, the script's to free.
    Q_INVOKABLE TVdJSONFace *Clone() const;
    // The value at a path of member names and [index] parts ("a.b[2].c"); nil when absent.
    Q_INVOKABLE TVdJSONFace *FindValue(const QString &APath);
    // True with the text of the value at the path (as Value gives it) when there is one.
    Q_INVOKABLE bool TryGetValue(const QString &APath, QString &AValue);
    // A new tree read from the text, the script's to free; nil for text that is not JSON.
    Q_INVOKABLE static TVdJSONFace *ParseJSONValue(const QString &AData);

protected:
    friend struct TVdJSONTree;
    friend class TVdJSONPairFace;
    friend class TVdJSONObjectFace;
    friend class TVdJSONArrayFace;
    // Makes the face class that fits node's kind.
    static TVdJSONFace *NewFace(TJSONValue *node);
    void Show(std::shared_ptr<TVdJSONTree> tree, TJSONValue *node);
    // A new tree of the script's with value as its root, shown by this face (constructors).
    void ShowNew(std::unique_ptr<TJSONValue> value);
    // The value a container of this face's tree is to hold for what value stands for: a face
    // is adopted (see above), a text, number, Boolean or nil makes a new value.
    std::unique_ptr<TJSONValue> Take(const QVariant &value);
    std::unique_ptr<TJSONValue> Adopt(TVdJSONFace *child);
    // Raises unless this face shows a value of its tree.
    void CheckShown() const;

    std::shared_ptr<TVdJSONTree> FTree;
    TJSONValue *FNode = nullptr;
};

// One member of an object: its name (JsonString) and value (JsonValue). A pair made by a script
// (TJSONPair.Create, RemovePair) owns its value until an object adopts the pair.
// TJSONPair.Create(Name, Value): the name a text or a TJSONString (its text is taken; the string
// stays the caller's), the value a JSON value (adopted as AddPair adopts it) or a text, number,
// Boolean or nil.
class TVdJSONPairFace : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TVdJSONFace *JsonString READ JsonString)
    Q_PROPERTY(TVdJSONFace *JsonValue READ JsonValue)

public:
    // A pair of the name and the value (adopted as AddPair adopts it), the caller's to free.
    Q_INVOKABLE TVdJSONPairFace(const QVariant &AName, const QVariant &AValue);
    ~TVdJSONPairFace() override;
    QString ClassName() const override { return QStringLiteral("TJSONPair"); }

    QString Name() const { return FName; }
    TVdJSONFace *JsonString();
    // nil once the pair has left its object through another face of it.
    TVdJSONFace *JsonValue();
    // "name":value.
    Q_INVOKABLE QString ToJSON() const;
    Q_INVOKABLE QString ToString() const;

private:
    friend struct TVdJSONTree;
    friend class TVdJSONObjectFace;
    TVdJSONPairFace() = default;
    void Show(std::shared_ptr<TVdJSONTree> tree, TJSONValue *value);

    std::shared_ptr<TVdJSONTree> FTree;
    TJSONValue *FValue = nullptr;
    QString FName;
    TVdJSONFace *FNameFace = nullptr;
};

class TVdJSONObjectFace : public TVdJSONFace {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Pairs", "GetPair")
    Q_CLASSINFO("IndexedProperty:Values", "GetValue")
    Q_PROPERTY(int Count READ Count)

public:
    // A new empty object, or one holding the pair (adopted), the caller's to free.
    Q_INVOKABLE TVdJSONObjectFace();
    Q_INVOKABLE explicit TVdJSONObjectFace(TVdJSONPairFace *APair);
    QString ClassName() const override { return QStringLiteral("TJSONObject"); }

    int Count() const;
    // The pair at the index (0-based; an index outside raises).
    Q_INVOKABLE TVdJSONPairFace *GetPair(int AIndex);
    // The pair at an index (a number) or the first of a name (a text); nil for a name absent.
    Q_INVOKABLE TVdJSONPairFace *Get(const QVariant &AIndexOrName);
    // The first member of that name, compared exactly; nil when absent.
    Q_INVOKABLE TVdJSONFace *GetValue(const QString &AName);
    // The name of the member at the index (0-based).
    Q_INVOKABLE QString PairName(int AIndex) const;
    Q_INVOKABLE TVdJSONFace *PairValue(int AIndex);
    // Appends a member: a JSON value given as a face (adopted), or a text, number or Boolean.
    // Answers the object itself.
    // AddPair(Pair) (one argument) appends a pair made apart, as the pair overload below.
    Q_INVOKABLE TVdJSONObjectFace *AddPair(const QVariant &AName, const QVariant &AValue);
    Q_INVOKABLE TVdJSONObjectFace *AddPair(const QVariant &APair);
    // Appends a pair made apart (adopted with its value): a removed pair. Scripts reach it as
    // AddPair(Pair), the one-argument form of AddPair above.
    TVdJSONObjectFace *AddPair(TVdJSONPairFace *APair);
    // Removes the first member of that name and hands it back as a pair the caller owns; nil
    // when absent.
    Q_INVOKABLE TVdJSONPairFace *RemovePair(const QString &AName);

private:
    TJSONObject *Object() const { return FNode ? FNode->AsObject() : nullptr; }
    TVdJSONPairFace *PairFaceOf(int index);
    friend class TVdJSONFace;
    struct NoTree {};
    explicit TVdJSONObjectFace(NoTree) {}
};

class TVdJSONArrayFace : public TVdJSONFace {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Items", "Get")
    Q_CLASSINFO("DefaultProperty", "Items")
    Q_PROPERTY(int Count READ Count)

public:
    // A new empty array, or one holding the elements given (adopted as Add adopts them), the
    // script's to free.
    Q_INVOKABLE TVdJSONArrayFace();
    Q_INVOKABLE explicit TVdJSONArrayFace(const QVariant &AFirstElem);
    Q_INVOKABLE TVdJSONArrayFace(const QVariant &AFirstElem, const QVariant &ASecondElem);
    QString ClassName() const override { return QStringLiteral("TJSONArray"); }

    int Count() const;
    // The element at the index (0-based); an index outside raises.
    Q_INVOKABLE TVdJSONFace *Get(int AIndex);
    // Appends an element as AddPair does; answers the array itself.
    Q_INVOKABLE TVdJSONArrayFace *Add(const QVariant &AValue);
    Q_INVOKABLE void AddElement(const QVariant &AElement);
    // Removes the element at the index and hands it back, the caller's to free; an index
    // outside raises.
    Q_INVOKABLE TVdJSONFace *Remove(int AIndex);

private:
    TJSONArray *Array() const { return FNode ? FNode->AsArray() : nullptr; }
    friend class TVdJSONFace;
    struct NoTree {};
    explicit TVdJSONArrayFace(NoTree) {}
};

// The scalar kinds. Each constructor makes a new value the caller owns: TJSONString.Create([S]),
// TJSONNumber.Create(N), TJSONBool.Create(B), TJSONTrue.Create, TJSONFalse.Create, TJSONNull.Create.
class TVdJSONStringFace : public TVdJSONFace {
    Q_OBJECT

public:
    Q_INVOKABLE explicit TVdJSONStringFace(const QString &AValue);
    Q_INVOKABLE TVdJSONStringFace();
    QString ClassName() const override { return QStringLiteral("TJSONString"); }

private:
    friend class TVdJSONFace;
    struct NoTree {};
    explicit TVdJSONStringFace(NoTree) {}
};

class TVdJSONNumberFace : public TVdJSONFace {
    Q_OBJECT
    Q_PROPERTY(int AsInt READ AsInt)
    Q_PROPERTY(qint64 AsInt64 READ AsInt64)
    Q_PROPERTY(double AsDouble READ AsDouble)

public:
    // A number, or a text that must be a JSON number (kept as written); anything else raises
    // EJSONException.
    Q_INVOKABLE explicit TVdJSONNumberFace(const QVariant &AValue);
    QString ClassName() const override { return QStringLiteral("TJSONNumber"); }

    // The number in range of the kind asked for, else an EJSONException.
    int AsInt() const;
    qint64 AsInt64() const;
    double AsDouble() const;

private:
    friend class TVdJSONFace;
    struct NoTree {};
    explicit TVdJSONNumberFace(NoTree) {}
};

class TVdJSONBoolFace : public TVdJSONFace {
    Q_OBJECT
    Q_PROPERTY(bool AsBoolean READ AsBoolean)

public:
    Q_INVOKABLE explicit TVdJSONBoolFace(bool AValue);
    QString ClassName() const override { return QStringLiteral("TJSONBool"); }
    bool AsBoolean() const { return FNode && FNode->GetKind() == TJSONValue::Kind::True; }

protected:
    friend class TVdJSONFace;
    struct NoTree {};
    explicit TVdJSONBoolFace(NoTree) {}
};

class TVdJSONTrueFace : public TVdJSONBoolFace {
    Q_OBJECT

public:
    Q_INVOKABLE TVdJSONTrueFace();
    QString ClassName() const override { return QStringLiteral("TJSONTrue"); }

private:
    friend class TVdJSONFace;
    explicit TVdJSONTrueFace(NoTree n) : TVdJSONBoolFace(n) {}
};

class TVdJSONFalseFace : public TVdJSONBoolFace {
    Q_OBJECT

public:
    Q_INVOKABLE TVdJSONFalseFace();
    QString ClassName() const override { return QStringLiteral("TJSONFalse"); }

private:
    friend class TVdJSONFace;
    explicit TVdJSONFalseFace(NoTree n) : TVdJSONBoolFace(n) {}
};

class TVdJSONNullFace : public TVdJSONFace {
    Q_OBJECT

public:
    Q_INVOKABLE TVdJSONNullFace();
    QString ClassName() const override { return QStringLiteral("TJSONNull"); }

private:
    friend class TVdJSONFace;
    friend class TVdJSONPairFace;
    struct NoTree {};
    explicit TVdJSONNullFace(NoTree) {}
};

class TdiCustomScripter;
class TdiVirtualMachine;

namespace VdFrameworkJSON {
// The script classes in the order they are registered, with their script names.
struct TClassRow {
    const char16_t *Name;
    const QMetaObject *Class;
};
const TClassRow *Classes(int &count);

// The canvas's stream members: SaveToJSONStream(AStream) writes the canvas's JSON text (UTF-8)
// at the stream's position; LoadFromJSONStream(AStream) reads the stream from its position to
// its end as that text. A nil stream raises.
void CanvasSaveToJSONStreamProc(void *, TdiVirtualMachine *machine);
void CanvasLoadFromJSONStreamProc(void *, TdiVirtualMachine *machine);
// ToJSON([AExcludedProperties]): the canvas's JSON text without the properties named. The names
// come as an array of texts, a string list or one text; letter case is ignored and names the
// canvas does not publish do nothing. Without the argument (or with nil) nothing is left out.
void CanvasToJSONProc(void *, TdiVirtualMachine *machine);
// Supplies the procedures above to the registration tables (once per process).
void Supply();
// Defines the canvas's stream members and ToJSON on the script class "TvdCanvas".
void DefineCanvasMembers(TdiCustomScripter *scripter);
} // namespace VdFrameworkJSON
