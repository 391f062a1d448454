#pragma once
// The framework's JSON classes as scripts see them: "TJSONValue", "TJSONObject" and
// "TJSONArray", script faces of the program's one JSON model (System.JSON).
//
// A face shows one value inside a tree and shares the tree with every other face of it, so a
// tree lives as long as any face of it (or its C++ owner) does. Faces of the values inside a
// tree are made on demand, one per value, and belong to the face they were reached from: a
// script never frees them, and they go when that face goes. A value removed from its tree
// (RemovePair, Remove) leaves its faces showing nothing, which reads as JSON null. Values
// added to a container are deep copies: the argument stays the caller's.
//
// TJSONObject.Create, TJSONArray.Create and ParseJSONValue make a new tree that the script
// owns and frees. Main thread only.

#include "System.Classes.h"
#include "System.JSON.h"

#include <QHash>
#include <QPointer>
#include <QVariant>

#include <memory>

class TVdJSONFace;

// One tree and the faces shown of its values.
struct TVdJSONTree {
    std::shared_ptr<TJSONValue> Root;
    QHash<const TJSONValue *, QPointer<TVdJSONFace>> Faces;

    // Before subtree leaves the tree: every face of it or of a value inside it shows nothing.
    void Dropping(const TJSONValue *subtree);
};

class TVdJSONFace : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("ClassMethods", "ParseJSONValue")
    Q_PROPERTY(bool Null READ Null)

public:
    // A face of JSON null that belongs to nothing (scripts make values through the subclasses).
    Q_INVOKABLE TVdJSONFace();
    ~TVdJSONFace() override;
    QString ClassName() const override { return QStringLiteral("TJSONValue"); }

    // The face of the tree's root, owned by the caller: root shared with other owners.
    static std::unique_ptr<TVdJSONFace> OfRoot(std::shared_ptr<TJSONValue> root);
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
    // The value at a path of member names and [index] parts ("a.b[2].c"); nil when absent.
    Q_INVOKABLE TVdJSONFace *FindValue(const QString &APath);
    // A new tree read from the text, the script's to free; nil for text that is not JSON.
    Q_INVOKABLE static TVdJSONFace *ParseJSONValue(const QString &AData);

protected:
    friend struct TVdJSONTree;
    // Makes the face class that fits node's kind.
    static TVdJSONFace *NewFace(TJSONValue *node);
    void Show(std::shared_ptr<TVdJSONTree> tree, TJSONValue *node);
    // A deep copy of what value (a face, a text, a number, a Boolean) stands for.
    static std::unique_ptr<TJSONValue> Copy(const QVariant &value);

    std::shared_ptr<TVdJSONTree> FTree;
    TJSONValue *FNode = nullptr;
};

class TVdJSONObjectFace : public TVdJSONFace {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)

public:
    // A new empty object, the script's to free.
    Q_INVOKABLE TVdJSONObjectFace();
    QString ClassName() const override { return QStringLiteral("TJSONObject"); }

    int Count() const;
    // The first member of that name, compared exactly; nil when absent.
    Q_INVOKABLE TVdJSONFace *GetValue(const QString &AName);
    // The name of the member at the index (0-based).
    Q_INVOKABLE QString PairName(int AIndex) const;
    Q_INVOKABLE TVdJSONFace *PairValue(int AIndex);
    // Appends a member: a JSON value given as a face (copied), or a text, number or Boolean.
    // Answers the object itself.
    Q_INVOKABLE TVdJSONObjectFace *AddPair(const QString &AName, const QVariant &AValue);
    // Removes the first member of that name; nothing when absent.
    Q_INVOKABLE void RemovePair(const QString &AName);

private:
    TJSONObject *Object() const { return FNode ? FNode->AsObject() : nullptr; }
    friend class TVdJSONFace;
    struct NoTree {};
    explicit TVdJSONObjectFace(NoTree) {}
};

class TVdJSONArrayFace : public TVdJSONFace {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)

public:
    // A new empty array, the script's to free.
    Q_INVOKABLE TVdJSONArrayFace();
    QString ClassName() const override { return QStringLiteral("TJSONArray"); }

    int Count() const;
    // The element at the index (0-based); an index outside raises.
    Q_INVOKABLE TVdJSONFace *Get(int AIndex);
    // Appends an element as AddPair does; answers the array itself.
    Q_INVOKABLE TVdJSONArrayFace *Add(const QVariant &AValue);
    // Removes the element at the index; an index outside raises.
    Q_INVOKABLE void Remove(int AIndex);

private:
    TJSONArray *Array() const { return FNode ? FNode->AsArray() : nullptr; }
    friend class TVdJSONFace;
    struct NoTree {};
    explicit TVdJSONArrayFace(NoTree) {}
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
