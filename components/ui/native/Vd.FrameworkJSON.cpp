/*
 * Lets scripts work with JSON documents through face objects, each pointing at one node, and gives
 * the canvas its JSON stream members. Faces of a document share one TVdJSONTree, which holds the
 * root and maps nodes to their value and pair faces, so asking twice for a node finds the same
 * live face. Faces below the root are made on demand. Adding a value takes its node out of its own
 * tree and moves the faces along; removing one moves them into a new tree. Faces hold plain node
 * pointers, so the maps must follow when a node changes trees.
 */
#include "Vd.FrameworkJSON.h"

#include "Vd.NativeComponents.h"
#include "Vd.ScriptClassSupply.h"
#include "Vd.ScriptRegistry.Classes.h"

#include "System.Classes.Streams.h"
#include "System.ObjectOwnership.h"
#include "System.SysUtils.h"
#include "diConvert.h"
#include "diVirtualMachine.h"

#include <QMetaType>

#include <limits>
#include <vector>

namespace {

// A value made for the caller (a clone, a parse, a removed member) is the caller's to free; made
// for a script, it is the script's, and its project frees it if the script never does.
template<class Face>
Face *ForCaller(std::unique_ptr<Face> made)
{
    // Registered while the unique_ptr still owns the object, so a raise here frees it instead of
    // leaking it.
    GiveObjectToScript(made.get());
    return made.release();
}

} // namespace

namespace {

// Path parts: member names and [index] parts; "a.b[2].c" and "a.b.[2].c" read the same.
TJSONValue *Walk(TJSONValue *from, const QString &path)
{
    // "a.b[2].c" is walked as member a, member b, item 2, member c. Dots are merely skipped, so
    // extra ones change nothing, and an empty path gives from itself. A missing member, a wrong
    // kind of node or a bad index ends the walk with nil. A member whose name holds a dot or an
    // opening bracket cannot be reached this way.
    TJSONValue *at = from;
    qsizetype i = 0;
    const qsizetype n = path.size();
    while (at && i < n) {
        const QChar c = path.at(i);
        if (c == u'.') {
            ++i;
        } else if (c == u'[') {
            const qsizetype close = path.indexOf(u']', i);
            if (close < 0)
                return nullptr;
            bool ok = false;
            // For "b[12]", i is 1 and close is 4, so two characters from position 2 are read:
            // "12". Blanks inside the brackets are allowed.
            const int index = QStringView(path).mid(i + 1, close - i - 1).trimmed().toInt(&ok);
            const TJSONArray *array = at->AsArray();
            if (!ok || !array || index < 0 || index >= array->Count())
                return nullptr;
            at = array->Items(index);
            i = close + 1;
        } else {
            qsizetype end = i;
            while (end < n && path.at(end) != u'.' && path.at(end) != u'[')
                ++end;
            const TJSONObject *object = at->AsObject();
            at = object ? object->GetValue(path.mid(i, end - i)) : nullptr;
            i = end;
        }
    }
    return at;
}

void CheckIndex(int index, int count)
{
    if (index < 0 || index >= count)
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

// Appends value laid out over lines, indent spaces per level.
void WriteFormatted(const TJSONValue &value, int indent, int level, QString &out)
{
    // Multiplied as qsizetype, not int, as the depth comes from the document. An indentation of 2
    // at depth 3 gives 6 blanks.
    const auto newLine = [&](int depth) {
        out += QLatin1Char('\n');
        out += QString(qsizetype(indent) * depth, QLatin1Char(' '));
    };
    // With an indentation of 2, {"a":[1]} becomes five lines: the opening brace, "a": [ after 2
    // blanks, 1 after 4, ] after 2, and the closing brace. Empty containers fail both tests and go
    // to the compact writer below.
    if (const TJSONObject *o = value.AsObject(); o && o->Count() > 0) {
        out += QLatin1Char('{');
        for (int i = 0; i < o->Count(); ++i) {
            if (i)
                out += QLatin1Char(',');
            newLine(level + 1);
            TJSONValue::WriteString(o->Pairs(i).JsonString(), out, false);
            out += QLatin1String(": ");
            WriteFormatted(*o->Pairs(i).JsonValue(), indent, level + 1, out);
        }
        newLine(level);
        out += QLatin1Char('}');
    } else if (const TJSONArray *a = value.AsArray(); a && a->Count() > 0) {
        out += QLatin1Char('[');
        for (int i = 0; i < a->Count(); ++i) {
            if (i)
                out += QLatin1Char(',');
            newLine(level + 1);
            WriteFormatted(*a->Items(i), indent, level + 1, out);
        }
        newLine(level);
        out += QLatin1Char(']');
    } else {
        TJSONValue::Write(value, out, false);
    }
}

} // namespace

// Rehomes the faces of a subtree; the nodes stay where they are. The walk follows the containers'
// children, so it has to run while the subtree is still whole. Without a target tree the faces
// found are emptied rather than moved. keepRoot concerns the value face on the top node: a pair
// face on it is emptied in either case, which is why AddPair takes its own pair out of the map
// beforehand.
void TVdJSONTree::Move(const TJSONValue *subtree, const std::shared_ptr<TVdJSONTree> &to, bool keepRoot)
{
    if (!subtree)
        return;
    // Iterative: a tree may be as deep as the reader allows.
    std::vector<const TJSONValue *> pending{subtree};
    while (!pending.empty()) {
        const TJSONValue *node = pending.back();
        pending.pop_back();
        if (const auto it = Faces.find(node); it != Faces.end()) {
            QPointer<TVdJSONFace> face = *it;
            Faces.erase(it);
            if (face) {
                if (to && (node != subtree || keepRoot)) {
                    face->FTree = to;
                    to->Faces.insert(node, face);
                    // The old parent would delete the face along with itself, so it moves under
                    // the owner of its new tree; an object cannot be its own parent.
                    if (face != to->Owner)
                        face->setParent(to->Owner);
                } else {
                    // The face object lives on for a script that still holds it, but shows
                    // nothing: its texts read "null" and CheckShown raises.
                    face->FNode = nullptr;
                }
            }
        }
        if (const auto it = Pairs.find(node); it != Pairs.end()) {
            QPointer<TVdJSONPairFace> pair = *it;
            Pairs.erase(it);
            if (pair) {
                if (to && node != subtree) {
                    pair->FTree = to;
                    to->Pairs.insert(node, pair);
                    pair->setParent(to->Owner);
                } else {
                    // From now on the pair's JsonValue gives nil and its texts write null as the
                    // value.
                    pair->FValue = nullptr;
                }
            }
        }
        if (const TJSONObject *o = node->AsObject())
            for (int i = 0; i < o->Count(); ++i)
                pending.push_back(o->Pairs(i).JsonValue());
        else if (const TJSONArray *a = node->AsArray())
            for (int i = 0; i < a->Count(); ++i)
                pending.push_back(a->Items(i));
    }
}

// --- TJSONValue ----------------------------------------------------------------------------------

TVdJSONFace::TVdJSONFace() = default;

// Takes this face out of the map, unless another face has replaced it there. Child faces are
// deleted later, by the QObject destructor, and their own share in the tree keeps the nodes alive
// until then.
TVdJSONFace::~TVdJSONFace()
{
    if (FTree && FNode)
        if (const auto it = FTree->Faces.find(FNode); it != FTree->Faces.end() && *it == this)
            FTree->Faces.erase(it);
}

// The NoTree constructors are used because the ordinary ones build a document of their own, while
// these faces are bound to a node afterwards by Show or ShowNew. A null node gets a null face.
TVdJSONFace *TVdJSONFace::NewFace(TJSONValue *node)
{
    switch (node ? node->GetKind() : TJSONValue::Kind::Null) {
    case TJSONValue::Kind::Object: return new TVdJSONObjectFace(TVdJSONObjectFace::NoTree{});
    case TJSONValue::Kind::Array: return new TVdJSONArrayFace(TVdJSONArrayFace::NoTree{});
    case TJSONValue::Kind::String: return new TVdJSONStringFace(TVdJSONStringFace::NoTree{});
    case TJSONValue::Kind::Number: return new TVdJSONNumberFace(TVdJSONNumberFace::NoTree{});
    case TJSONValue::Kind::True: return new TVdJSONTrueFace(TVdJSONBoolFace::NoTree{});
    case TJSONValue::Kind::False: return new TVdJSONFalseFace(TVdJSONBoolFace::NoTree{});
    case TJSONValue::Kind::Null: break;
    }
    return new TVdJSONNullFace(TVdJSONNullFace::NoTree{});
}

// Registers the face under its node, replacing an earlier entry. With a null node nothing is
// registered, and the face counts as no longer shown.
void TVdJSONFace::Show(std::shared_ptr<TVdJSONTree> tree, TJSONValue *node)
{
    FTree = std::move(tree);
    FNode = node;
    if (node)
        FTree->Faces.insert(node, this);
}

// Makes this face the owner of a fresh tree with value as its root. The node's address is taken
// first because value is empty after the move.
void TVdJSONFace::ShowNew(std::unique_ptr<TJSONValue> value)
{
    auto tree = std::make_shared<TVdJSONTree>();
    TJSONValue *node = value.get();
    tree->Owned = std::move(value);
    tree->Owner = this;
    Show(std::move(tree), node);
}

// The tree holds a share of root instead of owning it alone. Adopt requires Owned, so a face made
// here can be read but cannot itself be added to another document.
std::unique_ptr<TVdJSONFace> TVdJSONFace::OfRoot(std::shared_ptr<TJSONValue> root)
{
    auto tree = std::make_shared<TVdJSONTree>();
    TJSONValue *node = root.get();
    tree->Shared = std::move(root);
    std::unique_ptr<TVdJSONFace> face(NewFace(node));
    tree->Owner = face.get();
    face->Show(std::move(tree), node);
    return face;
}

std::unique_ptr<TVdJSONFace> TVdJSONFace::OfRoot(std::unique_ptr<TJSONValue> root)
{
    // Replaced by a real null node, so the face has something to show and passes CheckShown.
    if (!root)
        root = std::make_unique<TJSONNull>();
    std::unique_ptr<TVdJSONFace> face(NewFace(root.get()));
    face->ShowNew(std::move(root));
    return face;
}

TVdJSONFace *TVdJSONFace::FaceOf(TJSONValue *node)
{
    if (!node || !FTree)
        return nullptr;
    // An entry may be there without a live face, hence the second test; a new face then takes its
    // place.
    if (const auto it = FTree->Faces.constFind(node); it != FTree->Faces.constEnd() && *it)
        return *it;
    TVdJSONFace *face = NewFace(node);
    face->setParent(this);
    TLiveObjects::Hold(face); // belongs to this face, never the script's to free
    face->Show(FTree, node);
    return face;
}

// Called ahead of additions and number conversions; the text methods answer "null" instead of
// raising.
void TVdJSONFace::CheckShown() const
{
    if (!FNode)
        throw EJSONException(QStringLiteral("The JSON value is no longer part of its document"));
}

QString TVdJSONFace::Value() const
{
    return FNode ? FNode->Value() : QStringLiteral("null");
}

QString TVdJSONFace::ToJSON() const
{
    return FNode ? FNode->ToJSON() : QStringLiteral("null");
}

QString TVdJSONFace::ToString() const
{
    return FNode ? FNode->ToString() : QStringLiteral("null");
}

QString TVdJSONFace::Format(int Indentation) const
{
    if (Indentation < 0 || Indentation > 64)
        throw EJSONException(QStringLiteral("Format: the indentation must lie within 0..64"));
    QString out;
    if (FNode)
        WriteFormatted(*FNode, Indentation, 0, out);
    else
        out = QStringLiteral("null");
    return out;
}

// Copies the node into a tree of its own, so the result can be added to another document even
// where this face cannot. A face without a node gives a clone holding null.
TVdJSONFace *TVdJSONFace::Clone() const
{
    return ForCaller(OfRoot(FNode ? FNode->Clone() : std::make_unique<TJSONNull>()));
}

// An empty path finds this face itself, since Walk gives back FNode and the map already names its
// face.
TVdJSONFace *TVdJSONFace::FindValue(const QString &APath)
{
    return FNode ? FaceOf(Walk(FNode, APath)) : nullptr;
}

// Makes no face, and leaves AValue as it was when the path leads nowhere.
bool TVdJSONFace::TryGetValue(const QString &APath, QString &AValue)
{
    const TJSONValue *found = FNode ? Walk(FNode, APath) : nullptr;
    if (!found)
        return false;
    AValue = found->Value();
    return true;
}

TVdJSONFace *TVdJSONFace::ParseJSONValue(const QString &AData)
{
    std::unique_ptr<TJSONValue> parsed = TJSONValue::ParseJSONValue(AData);
    if (!parsed)
        return nullptr;
    return ForCaller(OfRoot(std::move(parsed)));
}

// Detaches a whole document for insertion here. The tests come before the first change, so a
// refusal leaves both documents as they were. The caller has to insert the returned node into this
// tree, whose map already lists the faces on it.
std::unique_ptr<TJSONValue> TVdJSONFace::Adopt(TVdJSONFace *child)
{
    const std::shared_ptr<TVdJSONTree> from = child->FTree; // kept while its faces move
    if (!from || !child->FNode)
        throw EJSONException(QStringLiteral("The JSON value is no longer part of its document"));
    if (from == FTree)
        throw EJSONException(QStringLiteral("A JSON value cannot be added to its own document"));
    // The child must be the root and owner of a tree that owns its nodes outright. The result of
    // GetValue fails this, being a face inside another document; so does a root held through
    // Shared.
    if (child->FNode != from->Root() || !from->Owned || from->Owner != child || TLiveObjects::IsHeld(child))
        throw EJSONException(
            QStringLiteral("The JSON value already belongs to another JSON value (add its Clone instead)"));
    std::unique_ptr<TJSONValue> node = std::move(from->Owned);
    from->Move(node.get(), FTree, true);
    from->Owner = nullptr;
    TLiveObjects::Hold(child); // the container's now: freed with it, never by the script
    return node;
}

std::unique_ptr<TJSONValue> TVdJSONFace::Take(const QVariant &value)
{
    // Nil becomes null; booleans and floating-point numbers are taken directly. An integer is
    // first looked up as a handle and becomes a number when no live object has it. What is left is
    // a face or is stored as text.
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr:
        return std::make_unique<TJSONNull>();
    case QMetaType::Bool:
        return std::make_unique<TJSONBool>(value.toBool());
    case QMetaType::Double:
    case QMetaType::Float:
        return std::make_unique<TJSONNumber>(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        // Objects reach a variant argument as their handle.
        if (TObject *object = TLiveObjects::Find(value.toLongLong())) {
            if (auto *face = dynamic_cast<TVdJSONFace *>(object))
                return Adopt(face);
            throw EJSONException(QStringLiteral("A %1 is not a JSON value").arg(object->ClassName()));
        }
        return std::make_unique<TJSONNumber>(qint64(value.toLongLong()));
    }
    default:
        if (auto *face = qobject_cast<TVdJSONFace *>(value.value<QObject *>()))
            return Adopt(face);
        return std::make_unique<TJSONString>(value.toString());
    }
}

// --- TJSONPair -----------------------------------------------------------------------------------

namespace {

// A pair's name: a text, or the text of a JSON string.
QString PairName(const QVariant &name)
{
    bool isNumber = false;
    const qint64 handle = name.toLongLong(&isNumber);
    // The text "123" converts to an integer too, so texts are kept out of the handle lookup; a
    // pair may well be named "123".
    TObject *object = isNumber && name.typeId() != QMetaType::QString ? TLiveObjects::Find(handle) : nullptr;
    if (!object)
        object = dynamic_cast<TObject *>(name.value<QObject *>());
    if (!object)
        return name.toString();
    auto *text = dynamic_cast<TVdJSONStringFace *>(object);
    if (!text)
        throw EJSONException(QStringLiteral("A pair's name must be a text or a TJSONString, not a %1")
                                 .arg(object->ClassName()));
    if (!text->Node())
        throw EJSONException(QStringLiteral("The JSON value is no longer part of its document"));
    return text->Value();
}

} // namespace

TVdJSONPairFace::TVdJSONPairFace(const QVariant &AName, const QVariant &AValue) : FName(PairName(AName))
{
    auto tree = std::make_shared<TVdJSONTree>();
    // Set before anything is taken, because Move puts the adopted faces under the tree's owner.
    tree->Owner = this;
    // Adopting needs a tree to adopt into: a placeholder face of it does the taking.
    TVdJSONNullFace taker(TVdJSONNullFace::NoTree{});
    taker.FTree = tree;
    tree->Owned = taker.Take(AValue);
    TJSONValue *value = tree->Owned.get();
    Show(std::move(tree), value);
}

TVdJSONPairFace::~TVdJSONPairFace()
{
    if (FTree && FValue)
        if (const auto it = FTree->Pairs.find(FValue); it != FTree->Pairs.end() && *it == this)
            FTree->Pairs.erase(it);
}

void TVdJSONPairFace::Show(std::shared_ptr<TVdJSONTree> tree, TJSONValue *value)
{
    FTree = std::move(tree);
    FValue = value;
    if (value)
        FTree->Pairs.insert(value, this);
}

// The name is not a node of the tree, so its face is a small document of its own, made at the
// first call and returned again after that.
TVdJSONFace *TVdJSONPairFace::JsonString()
{
    if (!FNameFace) {
        auto face = std::make_unique<TVdJSONStringFace>(FName);
        face->setParent(this);
        TLiveObjects::Hold(face.get()); // the pair's
        FNameFace = face.release();
    }
    return FNameFace;
}

TVdJSONFace *TVdJSONPairFace::JsonValue()
{
    if (!FValue || !FTree)
        return nullptr;
    // FaceOf uses the same map, so the pair and its object give the same face for the value,
    // whichever is asked first.
    if (const auto it = FTree->Faces.constFind(FValue); it != FTree->Faces.constEnd() && *it)
        return *it;
    TVdJSONFace *face = TVdJSONFace::NewFace(FValue);
    face->setParent(this);
    TLiveObjects::Hold(face);
    face->Show(FTree, FValue);
    return face;
}

QString TVdJSONPairFace::ToJSON() const
{
    QString out;
    TJSONValue::WriteString(FName, out, true);
    out += QLatin1Char(':');
    out += FValue ? FValue->ToJSON() : QStringLiteral("null");
    return out;
}

QString TVdJSONPairFace::ToString() const
{
    QString out;
    TJSONValue::WriteString(FName, out, false);
    out += QLatin1Char(':');
    out += FValue ? FValue->ToString() : QStringLiteral("null");
    return out;
}

// --- TJSONObject ---------------------------------------------------------------------------------

TVdJSONObjectFace::TVdJSONObjectFace()
{
    ShowNew(std::make_unique<TJSONObject>());
}

TVdJSONObjectFace::TVdJSONObjectFace(TVdJSONPairFace *APair)
{
    ShowNew(std::make_unique<TJSONObject>());
    if (APair)
        AddPair(APair);
}

// Zero once the node is gone, so CheckIndex raises in the methods that would otherwise follow a
// null Object().
int TVdJSONObjectFace::Count() const
{
    const TJSONObject *o = Object();
    return o ? o->Count() : 0;
}

TVdJSONPairFace *TVdJSONObjectFace::PairFaceOf(int index)
{
    // Pair faces are found by their value node, not by index, so they stay right when an earlier
    // pair is removed. The callers have checked the index.
    TJSONValue *value = Object()->Pairs(index).JsonValue();
    if (const auto it = FTree->Pairs.constFind(value); it != FTree->Pairs.constEnd() && *it)
        return *it;
    auto *pair = new TVdJSONPairFace;
    pair->FName = Object()->Pairs(index).JsonString();
    pair->setParent(this);
    TLiveObjects::Hold(pair); // the object's
    pair->Show(FTree, value);
    return pair;
}

TVdJSONPairFace *TVdJSONObjectFace::GetPair(int AIndex)
{
    CheckIndex(AIndex, Count());
    return PairFaceOf(AIndex);
}

TVdJSONPairFace *TVdJSONObjectFace::Get(const QVariant &AIndexOrName)
{
    // A text is taken as a name even when it is made of digits: "0" looks for a member called 0. A
    // missing name gives nil, while an index out of range raises.
    if (AIndexOrName.typeId() == QMetaType::QString) {
        const TJSONObject *o = Object();
        const QString name = AIndexOrName.toString();
        for (int i = 0; o && i < o->Count(); ++i)
            if (o->Pairs(i).NameIs(name))
                return PairFaceOf(i);
        return nullptr;
    }
    bool ok = false;
    const int index = AIndexOrName.toInt(&ok);
    if (!ok)
        throw EJSONException(QStringLiteral("Get: an index or a member name is required"));
    return GetPair(index);
}

TVdJSONFace *TVdJSONObjectFace::GetValue(const QString &AName)
{
    const TJSONObject *o = Object();
    return o ? FaceOf(o->GetValue(AName)) : nullptr;
}

QString TVdJSONObjectFace::PairName(int AIndex) const
{
    CheckIndex(AIndex, Count());
    return Object()->Pairs(AIndex).JsonString();
}

TVdJSONFace *TVdJSONObjectFace::PairValue(int AIndex)
{
    CheckIndex(AIndex, Count());
    return FaceOf(Object()->Pairs(AIndex).JsonValue());
}

TVdJSONObjectFace *TVdJSONObjectFace::AddPair(const QVariant &AName, const QVariant &AValue)
{
    // Checked before Take, which may already have emptied the value's own document.
    CheckShown();
    Object()->AddPair(AName.toString(), Take(AValue));
    return this;
}

TVdJSONObjectFace *TVdJSONObjectFace::AddPair(const QVariant &APair)
{
    // Objects reach a variant argument as their handle.
    bool isNumber = false;
    const qint64 handle = APair.toLongLong(&isNumber);
    auto *pair = isNumber ? dynamic_cast<TVdJSONPairFace *>(TLiveObjects::Find(handle)) : nullptr;
    if (!pair)
        throw EJSONException(QStringLiteral("AddPair: a pair is required"));
    return AddPair(pair);
}

TVdJSONObjectFace *TVdJSONObjectFace::AddPair(TVdJSONPairFace *APair)
{
    CheckShown();
    if (!APair)
        throw EJSONException(QStringLiteral("AddPair: a pair is required"));
    const std::shared_ptr<TVdJSONTree> from = APair->FTree;
    // The conditions match those in Adopt: the pair must own its tree and must not be held. Once
    // added it is held, so adding it a second time raises.
    if (!from || !APair->FValue || from == FTree || !from->Owned || from->Owner != APair || TLiveObjects::IsHeld(APair))
        throw EJSONException(QStringLiteral("The JSON pair already belongs to an object"));
    std::unique_ptr<TJSONValue> node = std::move(from->Owned);
    // Taken out by hand first, as Move would empty the pair face on the top node.
    from->Pairs.remove(node.get());
    from->Move(node.get(), FTree, true);
    from->Owner = nullptr;
    // Shown before the node is handed over, since node is null after the move in the AddPair call
    // below.
    APair->Show(FTree, node.get());
    APair->setParent(this);
    TLiveObjects::Hold(APair); // the object's now
    Object()->AddPair(APair->FName, std::move(node));
    return this;
}

TVdJSONPairFace *TVdJSONObjectFace::RemovePair(const QString &AName)
{
    TJSONObject *o = Object();
    TJSONValue *gone = o ? o->GetValue(AName) : nullptr;
    if (!gone)
        return nullptr;
    auto pair = std::unique_ptr<TVdJSONPairFace>(new TVdJSONPairFace);
    pair->FName = AName;
    auto tree = std::make_shared<TVdJSONTree>();
    // The owner has to be known before Move, which makes it the parent of the faces inside the
    // removed value.
    tree->Owner = pair.get();
    // As with an array's Remove, a face of the removed value shows nothing from now on; the
    // pair's JsonValue is a face of its own.
    FTree->Move(gone, tree, false);
    // Taken out after Move, which still reads the children through gone.
    tree->Owned = o->RemovePair(AName);
    TJSONValue *node = tree->Owned.get(); // gone itself, or a node of its own (read from text)
    pair->Show(std::move(tree), node);
    return ForCaller(std::move(pair));
}

// --- TJSONArray ----------------------------------------------------------------------------------

TVdJSONArrayFace::TVdJSONArrayFace()
{
    ShowNew(std::make_unique<TJSONArray>());
}

TVdJSONArrayFace::TVdJSONArrayFace(const QVariant &AFirstElem) : TVdJSONArrayFace()
{
    // The delegated constructor has finished by now, so the destructor runs if Add raises.
    Add(AFirstElem);
}

TVdJSONArrayFace::TVdJSONArrayFace(const QVariant &AFirstElem, const QVariant &ASecondElem) : TVdJSONArrayFace()
{
    Add(AFirstElem);
    Add(ASecondElem);
}

int TVdJSONArrayFace::Count() const
{
    const TJSONArray *a = Array();
    return a ? a->Count() : 0;
}

TVdJSONFace *TVdJSONArrayFace::Get(int AIndex)
{
    CheckIndex(AIndex, Count());
    return FaceOf(Array()->Items(AIndex));
}

TVdJSONArrayFace *TVdJSONArrayFace::Add(const QVariant &AValue)
{
    CheckShown();
    Array()->Add(Take(AValue));
    return this;
}

void TVdJSONArrayFace::AddElement(const QVariant &AElement)
{
    Add(AElement);
}

// Faces of the other items stay valid, because they are tied to nodes rather than positions. Old
// faces deeper in the removed value move to the new tree; the one on the value itself is emptied.
TVdJSONFace *TVdJSONArrayFace::Remove(int AIndex)
{
    CheckIndex(AIndex, Count());
    TJSONValue *gone = Array()->Items(AIndex);
    std::unique_ptr<TVdJSONFace> face(NewFace(gone));
    auto tree = std::make_shared<TVdJSONTree>();
    tree->Owner = face.get();
    FTree->Move(gone, tree, false); // the removed value's face is the new one, the caller's
    tree->Owned = Array()->Remove(AIndex);
    TJSONValue *node = tree->Owned.get(); // gone itself, or a node of its own (read from text)
    face->Show(std::move(tree), node);
    return ForCaller(std::move(face));
}

// --- The scalars ---------------------------------------------------------------------------------

TVdJSONStringFace::TVdJSONStringFace(const QString &AValue)
{
    ShowNew(std::make_unique<TJSONString>(AValue));
}

TVdJSONStringFace::TVdJSONStringFace()
{
    ShowNew(std::make_unique<TJSONString>());
}

TVdJSONNumberFace::TVdJSONNumberFace(const QVariant &AValue)
{
    std::unique_ptr<TJSONValue> number;
    // Integers go through the live-object lookup so that an object passed by mistake raises
    // instead of storing its handle. A boolean lands in the default case as "true" or "false",
    // which parses but is no number, and raises there.
    switch (AValue.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
        // Objects reach a variant argument as their handle.
        if (TObject *object = TLiveObjects::Find(AValue.toLongLong()))
            throw EJSONException(QStringLiteral("A %1 is not a number").arg(object->ClassName()));
        number = std::make_unique<TJSONNumber>(qint64(AValue.toLongLong()));
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        number = std::make_unique<TJSONNumber>(AValue.toDouble());
        break;
    default: {
        // A text must be one JSON number.
        std::unique_ptr<TJSONValue> parsed = TJSONValue::ParseJSONValue(AValue.toString().trimmed());
        if (!parsed || !parsed->IsNumber())
            throw EJSONException(QStringLiteral("'%1' is not a JSON number").arg(AValue.toString()));
        number = std::move(parsed);
        break;
    }
    }
    ShowNew(std::move(number));
}

int TVdJSONNumberFace::AsInt() const
{
    const qint64 v = AsInt64();
    // Compared in 64 bits before narrowing: 2147483648 raises instead of wrapping to -2147483648.
    if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EJSONException(QStringLiteral("The number %1 is out of the Integer range").arg(Value()));
    return int(v);
}

qint64 TVdJSONNumberFace::AsInt64() const
{
    CheckShown();
    // A stored 0 answers 0 to both calls and is returned; a number without an Int64 form answers 0
    // and then 1, and raises.
    const qint64 value = FNode->AsInt64(0);
    if (value == 0 && FNode->AsInt64(1) == 1) // neither default: the number has no Int64 form
        throw EJSONException(QStringLiteral("The number %1 is out of the Int64 range").arg(Value()));
    return value;
}

double TVdJSONNumberFace::AsDouble() const
{
    CheckShown();
    return FNode->AsDouble(std::numeric_limits<double>::infinity());
}

TVdJSONBoolFace::TVdJSONBoolFace(bool AValue)
{
    ShowNew(std::make_unique<TJSONBool>(AValue));
}

// Goes through the base's NoTree constructor; the one taking a Boolean would build a tree that
// ShowNew then replaces.
TVdJSONTrueFace::TVdJSONTrueFace() : TVdJSONBoolFace(NoTree{})
{
    ShowNew(std::make_unique<TJSONBool>(true));
}

TVdJSONFalseFace::TVdJSONFalseFace() : TVdJSONBoolFace(NoTree{})
{
    ShowNew(std::make_unique<TJSONBool>(false));
}

TVdJSONNullFace::TVdJSONNullFace()
{
    ShowNew(std::make_unique<TJSONNull>());
}

// --- Registration --------------------------------------------------------------------------------

const VdFrameworkJSON::TClassRow *VdFrameworkJSON::Classes(int &count)
{
    // Static, so the returned pointer stays valid after the call.
    static const TClassRow rows[] = {
        {u"TJSONArray", &TVdJSONArrayFace::staticMetaObject},
        {u"TJSONObject", &TVdJSONObjectFace::staticMetaObject},
        {u"TJSONValue", &TVdJSONFace::staticMetaObject},
        {u"TJSONPair", &TVdJSONPairFace::staticMetaObject},
        {u"TJSONString", &TVdJSONStringFace::staticMetaObject},
        {u"TJSONNumber", &TVdJSONNumberFace::staticMetaObject},
        {u"TJSONBool", &TVdJSONBoolFace::staticMetaObject},
        {u"TJSONTrue", &TVdJSONTrueFace::staticMetaObject},
        {u"TJSONFalse", &TVdJSONFalseFace::staticMetaObject},
        {u"TJSONNull", &TVdJSONNullFace::staticMetaObject},
    };
    count = int(std::size(rows));
    return rows;
}

// --- The canvas's stream members -----------------------------------------------------------------

namespace {

TStream *StreamArgument(TdiVirtualMachine *m)
{
    auto *stream = dynamic_cast<TStream *>(VariantToObject(m->GetInputArg(0)));
    if (!stream)
        throw EInvalidOperation(QStringLiteral("A stream is required"));
    return stream;
}

// Property names from an array of texts, a string list or a single text; nil gives none.
QStringList PropertyNames(const Variant &value)
{
    QStringList names;
    if (value.IsArray()) {
        for (std::int32_t i = 0; i < value.ArrayElementCount(); ++i)
            names << VarToStr(value.ArrayItem(i)).trimmed();
    } else if (value.IsText()) {
        // A single text is one name: "a,b" is not split.
        names << VarToStr(value).trimmed();
    } else if (!value.IsEmpty() && !value.IsNull()) {
        // A left-out argument arrives as nil.
        const TObject *object = VariantToObject(value);
        const auto *list = dynamic_cast<const TStrings *>(object);
        if (object && !list)
            throw EInvalidOperation(QStringLiteral("A list of property names is required"));
        for (int i = 0; list && i < list->Count(); ++i)
            names << list->Get(i).trimmed();
    }
    return names;
}

// ToJSON keeps its own argument-free form: the one argument may be left out.
const TVdMemberRow kCanvasMembers[] = {
    VdMethod(u"SaveToJSONStream", 1, tkNone, u"CanvasSaveToJSONStreamProc", u"AStream:TStream"),
    VdMethod(u"LoadFromJSONStream", 1, tkNone, u"CanvasLoadFromJSONStreamProc", u"AStream:TStream"),
    VdMethod(u"ToJSON", 1, tkString, u"CanvasToJSONProc", u"AExcludedProperties"),
};

} // namespace

void VdFrameworkJSON::CanvasSaveToJSONStreamProc(void *, TdiVirtualMachine *m)
{
    auto *canvas = dynamic_cast<TvdCanvas *>(m->CurrentObject());
    if (!canvas)
        return;
    TStream *stream = StreamArgument(m);
    const QByteArray bytes = canvas->ToJSON().toUtf8();
    // The length compared is that of the UTF-8 bytes, not of the text; a short write raises.
    if (stream->Write(bytes.constData(), bytes.size()) != bytes.size())
        throw EWriteError(QStringLiteral("Stream write error"));
}

void VdFrameworkJSON::CanvasLoadFromJSONStreamProc(void *, TdiVirtualMachine *m)
{
    auto *canvas = dynamic_cast<TvdCanvas *>(m->CurrentObject());
    if (!canvas)
        return;
    TStream *stream = StreamArgument(m);
    QByteArray bytes;
    // Covers the current position to the end: size 100 at position 40 gives 60 bytes. A position
    // past the end gives 0 rather than a negative size, and the next line cuts the buffer to what
    // was really read.
    bytes.resize(qsizetype(std::max<qint64>(0, stream->GetSize() - stream->GetPosition())));
    bytes.resize(qsizetype(stream->Read(bytes.data(), bytes.size())));
    canvas->FromJSON(QString::fromUtf8(bytes));
}

void VdFrameworkJSON::CanvasToJSONProc(void *, TdiVirtualMachine *m)
{
    auto *canvas = dynamic_cast<TvdCanvas *>(m->CurrentObject());
    if (!canvas)
        return;
    const QStringList excluded = m->InputArgCount() > 0 ? PropertyNames(m->GetInputArg(0)) : QStringList();
    m->ReturnOutputArg(Variant(canvas->ToJSON(excluded)));
}

void VdFrameworkJSON::Supply()
{
    // The names join the TVdFrameworkJSON of DefineCanvasMembers to the procedure names in
    // kCanvasMembers, so renaming one means changing both places.
    TVdScriptClassSupply::AddProc(QStringLiteral("TVdFrameworkJSON.CanvasToJSONProc"), &CanvasToJSONProc);
    TVdScriptClassSupply::AddProc(QStringLiteral("TVdFrameworkJSON.CanvasSaveToJSONStreamProc"),
                                  &CanvasSaveToJSONStreamProc);
    TVdScriptClassSupply::AddProc(QStringLiteral("TVdFrameworkJSON.CanvasLoadFromJSONStreamProc"),
                                  &CanvasLoadFromJSONStreamProc);
}

void VdFrameworkJSON::DefineCanvasMembers(TdiCustomScripter *scripter)
{
    TVdScriptClassRegistry::DefineMemberBlock(*scripter, {u"TvdCanvas", u"TVdFrameworkJSON", kCanvasMembers}, nullptr);
}
