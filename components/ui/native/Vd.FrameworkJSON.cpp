#include "Vd.FrameworkJSON.h"

#include "Vd.NativeComponents.h"
#include "Vd.ScriptClassSupply.h"
#include "Vd.ScriptRegistry.Classes.h"

#include "System.Classes.Streams.h"
#include "System.SysUtils.h"
#include "diConvert.h"
#include "diVirtualMachine.h"

#include <QMetaType>

namespace {

// Path parts: member names and [index] parts; "a.b[2].c" and "a.b.[2].c" read the same.
TJSONValue *Walk(TJSONValue *from, const QString &path)
{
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

} // namespace

void TVdJSONTree::Dropping(const TJSONValue *subtree)
{
    if (!subtree)
        return;
    if (const auto it = Faces.find(subtree); it != Faces.end()) {
        if (*it)
            (*it)->FNode = nullptr;
        Faces.erase(it);
    }
    if (const TJSONObject *o = subtree->AsObject())
        for (int i = 0; i < o->Count(); ++i)
            Dropping(o->Pairs(i).JsonValue.get());
    else if (const TJSONArray *a = subtree->AsArray())
        for (int i = 0; i < a->Count(); ++i)
            Dropping(a->Items(i));
}

// --- TJSONValue ----------------------------------------------------------------------------------

TVdJSONFace::TVdJSONFace() = default;

TVdJSONFace::~TVdJSONFace()
{
    if (FTree && FNode)
        if (const auto it = FTree->Faces.find(FNode); it != FTree->Faces.end() && *it == this)
            FTree->Faces.erase(it);
}

TVdJSONFace *TVdJSONFace::NewFace(TJSONValue *node)
{
    if (node && node->IsObject())
        return new TVdJSONObjectFace(TVdJSONObjectFace::NoTree{});
    if (node && node->IsArray())
        return new TVdJSONArrayFace(TVdJSONArrayFace::NoTree{});
    return new TVdJSONFace;
}

void TVdJSONFace::Show(std::shared_ptr<TVdJSONTree> tree, TJSONValue *node)
{
    FTree = std::move(tree);
    FNode = node;
    if (node)
        FTree->Faces.insert(node, this);
}

std::unique_ptr<TVdJSONFace> TVdJSONFace::OfRoot(std::shared_ptr<TJSONValue> root)
{
    auto tree = std::make_shared<TVdJSONTree>();
    TJSONValue *node = root.get();
    tree->Root = std::move(root);
    std::unique_ptr<TVdJSONFace> face(NewFace(node));
    face->Show(std::move(tree), node);
    return face;
}

TVdJSONFace *TVdJSONFace::FaceOf(TJSONValue *node)
{
    if (!node || !FTree)
        return nullptr;
    if (const auto it = FTree->Faces.constFind(node); it != FTree->Faces.constEnd() && *it)
        return *it;
    TVdJSONFace *face = NewFace(node);
    face->setParent(this);
    TLiveObjects::Hold(face); // belongs to this face, never the script's to free
    face->Show(FTree, node);
    return face;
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

TVdJSONFace *TVdJSONFace::FindValue(const QString &APath)
{
    return FNode ? FaceOf(Walk(FNode, APath)) : nullptr;
}

TVdJSONFace *TVdJSONFace::ParseJSONValue(const QString &AData)
{
    std::unique_ptr<TJSONValue> parsed = TJSONValue::ParseJSONValue(AData);
    if (!parsed)
        return nullptr;
    return OfRoot(std::shared_ptr<TJSONValue>(std::move(parsed))).release();
}

std::unique_ptr<TJSONValue> TVdJSONFace::Copy(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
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
        // Objects reach a variant argument as their handle: a live face is copied.
        if (auto *face = dynamic_cast<TVdJSONFace *>(TLiveObjects::Find(value.toLongLong())))
            return face->FNode ? face->FNode->Clone() : std::make_unique<TJSONNull>();
        return std::make_unique<TJSONNumber>(qint64(value.toLongLong()));
    }
    default:
        return std::make_unique<TJSONString>(value.toString());
    }
}

// --- TJSONObject ---------------------------------------------------------------------------------

TVdJSONObjectFace::TVdJSONObjectFace()
{
    auto tree = std::make_shared<TVdJSONTree>();
    tree->Root = std::make_shared<TJSONObject>();
    TJSONValue *node = tree->Root.get();
    Show(std::move(tree), node);
}

int TVdJSONObjectFace::Count() const
{
    const TJSONObject *o = Object();
    return o ? o->Count() : 0;
}

TVdJSONFace *TVdJSONObjectFace::GetValue(const QString &AName)
{
    const TJSONObject *o = Object();
    return o ? FaceOf(o->GetValue(AName)) : nullptr;
}

QString TVdJSONObjectFace::PairName(int AIndex) const
{
    CheckIndex(AIndex, Count());
    return Object()->Pairs(AIndex).JsonString;
}

TVdJSONFace *TVdJSONObjectFace::PairValue(int AIndex)
{
    CheckIndex(AIndex, Count());
    return FaceOf(Object()->Pairs(AIndex).JsonValue.get());
}

TVdJSONObjectFace *TVdJSONObjectFace::AddPair(const QString &AName, const QVariant &AValue)
{
    TJSONObject *o = Object();
    if (!o)
        throw EInvalidOperation(QStringLiteral("The JSON object is no longer part of its document"));
    o->AddPair(AName, Copy(AValue));
    return this;
}

void TVdJSONObjectFace::RemovePair(const QString &AName)
{
    TJSONObject *o = Object();
    if (!o)
        return;
    if (TJSONValue *gone = o->GetValue(AName)) {
        FTree->Dropping(gone);
        o->RemovePair(AName);
    }
}

// --- TJSONArray ----------------------------------------------------------------------------------

TVdJSONArrayFace::TVdJSONArrayFace()
{
    auto tree = std::make_shared<TVdJSONTree>();
    tree->Root = std::make_shared<TJSONArray>();
    TJSONValue *node = tree->Root.get();
    Show(std::move(tree), node);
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
    TJSONArray *a = Array();
    if (!a)
        throw EInvalidOperation(QStringLiteral("The JSON array is no longer part of its document"));
    a->Add(Copy(AValue));
    return this;
}

void TVdJSONArrayFace::Remove(int AIndex)
{
    CheckIndex(AIndex, Count());
    FTree->Dropping(Array()->Items(AIndex));
    Array()->Remove(AIndex);
}

// --- Registration --------------------------------------------------------------------------------

const VdFrameworkJSON::TClassRow *VdFrameworkJSON::Classes(int &count)
{
    static const TClassRow rows[] = {
        {u"TJSONArray", &TVdJSONArrayFace::staticMetaObject},
        {u"TJSONObject", &TVdJSONObjectFace::staticMetaObject},
        {u"TJSONValue", &TVdJSONFace::staticMetaObject},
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
