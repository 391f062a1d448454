/*
 * Wraps the library's JSON trees in objects that scripts can hold, read and change. Storing a
 * value in a container copies it, while reading one from a container gives a view that points at
 * the node inside the tree. Views are listed in the TVdJSONViews of the tree's owner, and the
 * owner resets them before it frees or gives away nodes, so that order must be kept in any new
 * method that removes something. Text comes in through TVDJSON::Parse, which limits its size, and
 * paths are resolved by WalkJsonPath.
 */
#include "Vd.LegacyJSON.h"

#include "System.IOUtils.h"

#include "System.SysUtils.h"

#include "diScripter.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

namespace {

[[noreturn]] void Fail(const QString &message)
{
    throw Exception(message);
}

// A deep copy of value for storing in a container: JSON null for none. Refuses a copy that,
// inside its container, would nest deeper than the parser accepts, so no tree of the library
// outgrows what its recursive writers and destructors handle.
std::unique_ptr<TJSONValue> CopyForStore(const TJSONValue *value, int depth = 0)
{
    if (!value)
        return std::make_unique<TJSONNull>();
    if (const TJSONObject *object = value->AsObject()) {
        // The extra 1 is for the container that will receive the copy. If the limit were 4,
        // containers at depths 0, 1 and 2 would pass and one at depth 3 would be refused, which
        // makes 4 levels with the outer one. Scalars do not count.
        if (depth + 1 >= TJSONValue::MaxDepth)
            Fail(QStringLiteral("JSON nesting is deeper than %1 levels").arg(TJSONValue::MaxDepth));
        auto copy = std::make_unique<TJSONObject>();
        for (int i = 0; i < object->Count(); ++i)
            copy->AddPair(object->Pairs(i).JsonString(), CopyForStore(object->Pairs(i).JsonValue(), depth + 1));
        return copy;
    }
    if (const TJSONArray *array = value->AsArray()) {
        if (depth + 1 >= TJSONValue::MaxDepth)
            Fail(QStringLiteral("JSON nesting is deeper than %1 levels").arg(TJSONValue::MaxDepth));
        auto copy = std::make_unique<TJSONArray>();
        for (int i = 0; i < array->Count(); ++i)
            copy->Add(CopyForStore(array->Items(i), depth + 1));
        return copy;
    }
    return value->Clone();
}

const TJSONValue *RawOf(const TVDJSONValue *value)
{
    return value ? value->Raw() : nullptr;
}

// Path tokens: "[digits]" or a run of key characters. Key characters are letters and digits
// of any script, combining marks, "_" and "-", so keys such as "müşteri_adı" or "first-name"
// are reached.
bool IsKeyChar(QChar c)
{
    return c.isLetterOrNumber() || c.isMark() || c == u'_' || c == u'-';
}

struct TPathToken {
    QStringView Text;
    bool IsIndex = false;
};

std::vector<TPathToken> SplitJsonPath(QStringView path)
{
    // Characters that fit neither token form are skipped as separators. "items[0].name" gives
    // items, [0] and name, and "a..b" gives the same as "a.b". Brackets without pure digits inside
    // are separators too, so "[abc]" gives the key abc. The tokens point into path, which must
    // outlive them.
    std::vector<TPathToken> tokens;
    qsizetype i = 0;
    const qsizetype n = path.size();
    while (i < n) {
        if (path[i] == u'[') {
            qsizetype j = i + 1;
            while (j < n && path[j] >= u'0' && path[j] <= u'9')
                ++j;
            if (j > i + 1 && j < n && path[j] == u']') {
                tokens.push_back({path.mid(i, j - i + 1), true});
                i = j + 1;
                continue;
            }
        }
        if (IsKeyChar(path[i])) {
            qsizetype j = i + 1;
            while (j < n && IsKeyChar(path[j]))
                ++j;
            tokens.push_back({path.mid(i, j - i), false});
            i = j;
            continue;
        }
        ++i;
    }
    return tokens;
}

TJSONValue *WalkJsonPath(TJSONValue *start, const QString &path)
{
    // A path without tokens returns start itself, which may be null. Otherwise each step needs a
    // container of the right kind, so a null start raises at the first token. A stored JSON null
    // is a node and can be the result, unlike a missing key.
    TJSONValue *current = start;
    for (const TPathToken &token : SplitJsonPath(path)) {
        if (token.IsIndex) {
            TJSONArray *array = current ? current->AsArray() : nullptr;
            if (!array)
                Fail(QStringLiteral("Expected array in JSON path"));
            bool ok = false;
            // The brackets are cut off before the conversion. It fails when the digits do not fit
            // an int, and the message then shows the token, since there is no index to show.
            const int index = token.Text.mid(1, token.Text.size() - 2).toInt(&ok);
            if (!ok)
                Fail(QStringLiteral("JSON array index out of bounds: %1").arg(token.Text));
            if (index < 0 || index >= array->Count())
                Fail(QStringLiteral("JSON array index out of bounds: %1").arg(index));
            current = array->Items(index);
        } else {
            TJSONObject *object = current ? current->AsObject() : nullptr;
            if (!object)
                Fail(QStringLiteral("Expected object in JSON path"));
            current = object->GetValue(token.Text.toString());
        }
        if (!current)
            Fail(QStringLiteral("JSON path not found: %1").arg(token.Text));
    }
    return current;
}

template <typename T>
std::unique_ptr<T> ParseAs(const QString &text, const char *invalid)
{
    std::unique_ptr<TJSONValue> value = TVDJSON::Parse(text);
    // Parse gives null for a syntax error, so bad syntax and a root of the wrong kind raise the
    // same message. The kind test is also what makes the static_cast below valid.
    if (!value || value->GetKind() != (std::is_same_v<T, TJSONObject> ? TJSONValue::Kind::Object : TJSONValue::Kind::Array))
        Fail(QString::fromLatin1(invalid)); // what was parsed is freed here
    return std::unique_ptr<T>(static_cast<T *>(value.release()));
}

} // namespace

// ---- views --------------------------------------------------------------------------------------

void TVdJSONViews::Remove(TVDJSONValue *view)
{
    // Only takes the view off the list; the view's own pointers are left to the caller. A view
    // that is not listed changes nothing.
    std::erase(m_views, view);
}

void TVdJSONViews::Dropping(const TJSONValue *subtree)
{
    if (m_views.empty() || !subtree)
        return;
    // Collects the addresses of all nodes in the subtree, with an explicit stack instead of
    // recursion. The nodes are read here, so this must run before they are freed.
    std::unordered_set<const TJSONValue *> inside;
    std::vector<const TJSONValue *> pending{subtree};
    while (!pending.empty()) {
        const TJSONValue *v = pending.back();
        pending.pop_back();
        inside.insert(v);
        if (const TJSONObject *o = v->AsObject())
            for (int i = 0; i < o->Count(); ++i)
                pending.push_back(o->Pairs(i).JsonValue());
        else if (const TJSONArray *a = v->AsArray())
            for (int i = 0; i < a->Count(); ++i)
                pending.push_back(a->Items(i));
    }
    // Views of nodes elsewhere in the tree stay usable. Detach does not call Remove, which would
    // change the list while it is being filtered.
    std::erase_if(m_views, [&](TVDJSONValue *view) {
        if (!inside.contains(view->FValue))
            return false;
        view->Detach();
        return true;
    });
}

void TVdJSONViews::DroppingAll()
{
    // The list is emptied before the first Detach, so no view is still registered here once its
    // pointers are gone.
    std::vector<TVDJSONValue *> views;
    views.swap(m_views);
    for (TVDJSONValue *view : views)
        view->Detach();
}

// ---- TVDJSONValue -------------------------------------------------------------------------------

TVDJSONValue::TVDJSONValue(TObject *value)
{
    // No argument gives a wrapper without a value, and so does an argument that holds none.
    // Otherwise the new object owns a clone and does not depend on the source's lifetime.
    if (!value)
        return;
    auto *other = dynamic_cast<TVDJSONValue *>(value);
    if (!other)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    if (other->Raw()) {
        FValue = other->Raw()->Clone().release();
        FOwned = true;
    }
}

TVDJSONValue::~TVDJSONValue()
{
    // The registry must forget this view, or it would later call Detach on a destroyed object.
    // Views of this object's own tree are reset before the tree is deleted.
    if (FViewedIn)
        FViewedIn->Remove(this);
    FViews.DroppingAll();
    if (FOwned)
        delete FValue;
}

void TVDJSONValue::Detach()
{
    // Called by the registry, which drops its own entry. The view stays a valid object without a
    // value: ToString gives "null" and the typed readers raise.
    FViewedIn = nullptr;
    FValue = nullptr;
    FOwned = false;
}

TJSONValue *TVDJSONValue::Release()
{
    // Views are reset first, because whoever receives the node may free it at any time. The node
    // is returned whether or not it was owned; a caller that cares must read FOwned beforehand, as
    // SetRaw does.
    FViews.DroppingAll();
    if (FViewedIn)
        FViewedIn->Remove(this);
    FViewedIn = nullptr;
    TJSONValue *value = FValue;
    FValue = nullptr;
    FOwned = false;
    return value;
}

namespace {

// A new framework value showing a copy of value, the caller's to free; nil for none.
TVdJSONFace *FaceOfCopy(const TJSONValue *value)
{
    return value ? TVdJSONFace::OfRoot(value->Clone()).release() : nullptr;
}

// A copy of the value face shows: nullptr for nil; of kind T, or the error that names the kind.
template <typename T>
std::unique_ptr<T> CopyOfFace(const TVdJSONFace *face, const char *kind)
{
    if (!face || !face->Node())
        return nullptr;
    std::unique_ptr<TJSONValue> copy = face->Node()->Clone();
    const bool ofKind = std::is_same_v<T, TJSONObject> ? copy->IsObject() : std::is_same_v<T, TJSONArray> ? copy->IsArray() : true;
    if (!ofKind)
        throw Exception(QStringLiteral("Raw: the value is not a JSON %1").arg(QLatin1String(kind)));
    return std::unique_ptr<T>(static_cast<T *>(copy.release()));
}

} // namespace

TVdJSONFace *TVDJSONValue::RawCopy() const
{
    return FaceOfCopy(FValue);
}

void TVDJSONValue::SetRawCopy(TVdJSONFace *value)
{
    // The copy is made before the old value goes, so a failure while copying leaves this object as
    // it was.
    std::unique_ptr<TJSONValue> copy = CopyOfFace<TJSONValue>(value, "value");
    SetRaw(nullptr);
    FValue = copy.release();
    FOwned = FValue != nullptr;
}

TVdJSONFace *TVDJSONObject::RawCopy() const
{
    return FaceOfCopy(FValue.get());
}

void TVDJSONObject::SetRawCopy(TVdJSONFace *value)
{
    // A nil face makes the object empty, since SetRaw replaces null with a new object. A face of
    // another kind raises before anything changes.
    SetRaw(CopyOfFace<TJSONObject>(value, "object").release());
}

TVdJSONFace *TVDJSONArray::RawCopy() const
{
    return FaceOfCopy(FValue.get());
}

void TVDJSONArray::SetRawCopy(TVdJSONFace *value)
{
    SetRaw(CopyOfFace<TJSONArray>(value, "array").release());
}

void TVDJSONValue::SetRaw(TJSONValue *value)
{
    // Setting the value already held must stop here, or an owned node would be deleted and then
    // kept.
    if (value == FValue)
        return;
    const bool owned = FOwned;
    TJSONValue *old = Release();
    if (owned)
        delete old;
    // FOwned is false after Release, so this object will not free value; SetRawCopy sets the flag
    // afterwards for its own copy.
    FValue = value;
}

TVDJSONValue *TVDJSONValue::Owning(std::unique_ptr<TJSONValue> value)
{
    auto *result = new TVDJSONValue(value.release());
    result->FOwned = result->FValue != nullptr;
    return result;
}

TVDJSONValue *TVDJSONValue::ViewOf(TJSONValue *value, TVdJSONViews *views)
{
    auto *view = new TVDJSONValue(value);
    // Being listed is what lets the tree's owner reset this pointer when the node goes. The view
    // does not own the node and deletes nothing.
    if (views && value) {
        view->FViewedIn = views;
        views->Add(view);
    }
    return view;
}

QString TVDJSONValue::ToString() const
{
    return FValue ? FValue->ToString() : QStringLiteral("null");
}

QString TVDJSONValue::AsString() const
{
    if (FValue) {
        // Numbers come back as their JSON text and JSON null as the empty text. Objects, arrays
        // and a wrapper without a value fall through to the error.
        switch (FValue->GetKind()) {
        case TJSONValue::Kind::String:
        case TJSONValue::Kind::Number: return FValue->Value();
        case TJSONValue::Kind::True: return QStringLiteral("True");
        case TJSONValue::Kind::False: return QStringLiteral("False");
        case TJSONValue::Kind::Null: return {};
        default: break;
        }
    }
    Fail(QStringLiteral("JSON value is not a string"));
}

int TVDJSONValue::AsInteger() const
{
    // The fraction is cut before the range test: 2147483647.9 becomes 2147483647 and passes,
    // 2147483648 is refused, and -3.7 gives -3.
    const double value = std::trunc(AsFloat());
    if (value < double(std::numeric_limits<int>::min()) || value > double(std::numeric_limits<int>::max()))
        Fail(QStringLiteral("JSON number %1 is out of the Integer range").arg(FValue->Value()));
    return int(value);
}

double TVDJSONValue::AsFloat() const
{
    // There is no conversion from text: a JSON string "12" raises just as a missing value does.
    if (!FValue || !FValue->IsNumber())
        Fail(QStringLiteral("JSON value is not a number"));
    return FValue->AsDouble();
}

bool TVDJSONValue::AsBoolean() const
{
    if (!FValue || !FValue->IsBoolean())
        Fail(QStringLiteral("JSON value is not a boolean"));
    return FValue->AsBoolean();
}

double TVDJSONValue::AsDateTime() const
{
    if (!FValue || !FValue->IsString())
        Fail(QStringLiteral("JSON value is not a string"));
    TDateTime value = 0;
    if (!TryISO8601ToDate(FValue->Value(), value))
        Fail(QStringLiteral("Invalid ISO 8601 datetime: \"%1\"").arg(FValue->Value()));
    return value;
}

bool TVDJSONValue::IsDateTime() const
{
    TDateTime value = 0;
    // The same tests as in AsDateTime, but answered with false instead of an error.
    return FValue && FValue->IsString() && TryISO8601ToDate(FValue->Value(), value);
}

TVDJSONValue *TVDJSONValue::GetValueByPath(const QString &APath) const
{
    TJSONValue *found = WalkJsonPath(FValue, APath);
    // The new view is listed with whoever owns the tree: this object if it does, else the registry
    // this view is listed in. A view taken from a view therefore outlives the one in between and
    // is still reset when the node goes. The const_cast is needed because the method is const but
    // has to add to the list.
    return ViewOf(found, FOwned ? const_cast<TVdJSONViews *>(&FViews) : FViewedIn);
}

TVDJSONValue *TVDJSONValue::Str(const QString &AValue)
{
    return Owning(std::make_unique<TJSONString>(AValue));
}

TVDJSONValue *TVDJSONValue::Num(double AValue)
{
    return Owning(std::make_unique<TJSONNumber>(AValue));
}

TVDJSONValue *TVDJSONValue::Int(int AValue)
{
    return Owning(std::make_unique<TJSONNumber>(AValue));
}

TVDJSONValue *TVDJSONValue::Bool(bool AValue)
{
    return Owning(std::make_unique<TJSONBool>(AValue));
}

TVDJSONValue *TVDJSONValue::DT(double AValue)
{
    // JSON has no date type, so the value is kept as an ISO 8601 string, the form AsDateTime and
    // IsDateTime read.
    return Owning(std::make_unique<TJSONString>(DateToISO8601(AValue)));
}

TVDJSONValue *TVDJSONValue::Null()
{
    return Owning(std::make_unique<TJSONNull>());
}

// ---- TVDJSONObject ------------------------------------------------------------------------------

TVDJSONObject::TVDJSONObject() : FValue(std::make_unique<TJSONObject>()) {}

TVDJSONObject::~TVDJSONObject()
{
    // FValue is freed after this body, when the members are destroyed, so the views are reset
    // while their nodes still exist.
    FViews.DroppingAll();
}

TVDJSONObject *TVDJSONObject::CreateFromJSON(const QString &AJSON)
{
    // Parsing comes before the new, so a text that raises leaves no half-made object behind.
    std::unique_ptr<TJSONObject> parsed = ParseAs<TJSONObject>(AJSON, "Invalid JSON object");
    auto *object = new TVDJSONObject;
    object->FValue = std::move(parsed);
    return object;
}

void TVDJSONObject::SetRaw(TJSONObject *value)
{
    if (value == FValue.get())
        return;
    FViews.DroppingAll();
    // Takes ownership of value, unlike TVDJSONValue::SetRaw. Null becomes an empty object, which
    // keeps FValue non-null; the other methods use it without a test.
    FValue.reset(value ? value : new TJSONObject);
}

void TVDJSONObject::Append(const QString &key, const TJSONValue *value)
{
    // The caller's value is copied, so later changes to it do not reach this object. A pair that
    // already has the key is not removed here; SetValue and Merge do that.
    FValue->AddPair(key, CopyForStore(value));
}

void TVDJSONObject::RemoveFirst(const QString &key)
{
    // A key that is not there is no error. The views must be reset while the node can still be
    // walked.
    if (const TJSONValue *value = FValue->GetValue(key)) {
        FViews.Dropping(value);
        FValue->RemovePair(key);
    }
}

void TVDJSONObject::AddPair(const QString &AKey, TVDJSONValue *AValue)
{
    Append(AKey, RawOf(AValue));
}

void TVDJSONObject::AddObject(const QString &AKey, TVDJSONObject *AObject)
{
    Append(AKey, AObject ? AObject->Raw() : nullptr);
}

void TVDJSONObject::AddArray(const QString &AKey, TVDJSONArray *AArray)
{
    Append(AKey, AArray ? AArray->Raw() : nullptr);
}

void TVDJSONObject::AddJsonPair(TVDJSONPair *APair)
{
    if (APair)
        Append(APair->Raw()->JsonString(), APair->Raw()->JsonValue());
}

void TVDJSONObject::RemovePair(const QString &AKey)
{
    RemoveFirst(AKey);
}

TVDJSONValue *TVDJSONObject::GetValueByPath(const QString &APath) const
{
    return TVDJSONValue::ViewOf(WalkJsonPath(FValue.get(), APath), &FViews);
}

TVDJSONValue *TVDJSONObject::GetValue(const QString &AKey) const
{
    // Null here means the key is missing; a key stored with JSON null has a node and gives a view
    // of it.
    TJSONValue *value = FValue->GetValue(AKey);
    if (!value)
        Fail(QStringLiteral("Key \"%1\" not found").arg(AKey));
    return TVDJSONValue::ViewOf(value, &FViews);
}

void TVDJSONObject::SetValue(const QString &AKey, TVDJSONValue *AValue)
{
    std::unique_ptr<TJSONValue> copy = CopyForStore(RawOf(AValue)); // before AValue's own pair may go
    // If AValue is a view of the pair being replaced, this call detaches it, and it holds no value
    // afterwards.
    RemoveFirst(AKey);
    FValue->AddPair(AKey, std::move(copy));
}

TVDJSONPair *TVDJSONObject::GetValueAsPair(int APairIndex) const
{
    if (APairIndex < 0 || APairIndex >= FValue->Count())
        Fail(QStringLiteral("Pair index %1 is out of bounds").arg(APairIndex));
    const TJSONMember pair = FValue->Pairs(APairIndex);
    // The pair holds a copy, so changing it leaves this object alone.
    return new TVDJSONPair(pair.JsonString(), CopyForStore(pair.JsonValue()));
}

TVDJSONObject *TVDJSONObject::Clone() const
{
    auto *copy = new TVDJSONObject;
    copy->FValue.reset(static_cast<TJSONObject *>(FValue->Clone().release()));
    return copy;
}

void TVDJSONObject::Merge(TVDJSONObject *AOther)
{
    if (!AOther)
        return;
    // Copies first: AOther may be this object.
    std::vector<std::pair<QString, std::unique_ptr<TJSONValue>>> pairs;
    const TJSONObject &other = *AOther->FValue;
    pairs.reserve(std::size_t(other.Count()));
    for (int i = 0; i < other.Count(); ++i)
        pairs.emplace_back(other.Pairs(i).JsonString(), CopyForStore(other.Pairs(i).JsonValue()));
    // The other object's value wins: {"a":1,"b":2} merged with {"b":3} keeps a as 1 and sets b to
    // 3. All copies exist by now, so one refused for its nesting has already raised with nothing
    // changed.
    for (auto &[key, value] : pairs) {
        RemoveFirst(key);
        FValue->AddPair(key, std::move(value));
    }
}

void TVDJSONObject::Clear()
{
    FViews.DroppingAll();
    FValue = std::make_unique<TJSONObject>();
}

// ---- TVDJSONArray -------------------------------------------------------------------------------

TVDJSONArray::TVDJSONArray() : FValue(std::make_unique<TJSONArray>()) {}

TVDJSONArray::~TVDJSONArray()
{
    FViews.DroppingAll();
}

TVDJSONArray *TVDJSONArray::CreateFromJSON(const QString &AJSON)
{
    std::unique_ptr<TJSONArray> parsed = ParseAs<TJSONArray>(AJSON, "Invalid JSON array");
    auto *array = new TVDJSONArray;
    array->FValue = std::move(parsed);
    return array;
}

void TVDJSONArray::SetRaw(TJSONArray *value)
{
    if (value == FValue.get())
        return;
    FViews.DroppingAll();
    FValue.reset(value ? value : new TJSONArray);
}

void TVDJSONArray::Append(const TJSONValue *value)
{
    FValue->Add(CopyForStore(value));
}

void TVDJSONArray::RemoveAt(int index)
{
    // The index must be valid, which both callers make sure of. Only views into the removed item
    // are reset; views of later items hold node pointers, not positions, and stay correct.
    FViews.Dropping(FValue->Items(index));
    FValue->Remove(index);
}

void TVDJSONArray::AddValue(TVDJSONValue *AValue)
{
    Append(RawOf(AValue));
}

void TVDJSONArray::AddObject(TVDJSONObject *AObject)
{
    Append(AObject ? AObject->Raw() : nullptr);
}

void TVDJSONArray::AddArray(TVDJSONArray *AArray)
{
    Append(AArray ? AArray->Raw() : nullptr);
}

TVDJSONValue *TVDJSONArray::GetItem(int Index) const
{
    if (Index < 0 || Index >= FValue->Count())
        Fail(QStringLiteral("Index %1 is out of bounds").arg(Index));
    return TVDJSONValue::ViewOf(FValue->Items(Index), &FViews);
}

void TVDJSONArray::Remove(int Index)
{
    if (Index < 0 || Index >= FValue->Count())
        Fail(QStringLiteral("Index %1 is out of bounds").arg(Index));
    RemoveAt(Index);
}

void TVDJSONArray::RemoveValue(TVDJSONValue *AValue)
{
    if (const TJSONValue *wanted = RawOf(AValue)) {
        // Items are compared by their JSON text, because the array stores copies and their
        // addresses would not match the caller's value. The search runs from the end, so removing
        // 1 from [1,2,1] leaves [1,2]. A null or empty AValue ends in the error below.
        const QString text = wanted->ToString();
        for (int i = FValue->Count() - 1; i >= 0; --i) {
            if (FValue->Items(i)->ToString() == text) {
                RemoveAt(i);
                return;
            }
        }
    }
    Fail(QStringLiteral("Value not found in array"));
}

TVDJSONArray *TVDJSONArray::Clone() const
{
    auto *copy = new TVDJSONArray;
    copy->FValue.reset(static_cast<TJSONArray *>(FValue->Clone().release()));
    return copy;
}

void TVDJSONArray::Merge(TVDJSONArray *AOther)
{
    if (!AOther)
        return;
    // Copies first: AOther may be this array.
    const TJSONArray &other = *AOther->FValue;
    std::vector<std::unique_ptr<TJSONValue>> items;
    items.reserve(std::size_t(other.Count()));
    // Count is read before anything is added, so merging an array with itself doubles it once:
    // [1,2] becomes [1,2,1,2].
    for (int i = 0; i < other.Count(); ++i)
        items.push_back(CopyForStore(other.Items(i)));
    for (auto &item : items)
        FValue->Add(std::move(item));
}

void TVDJSONArray::Clear()
{
    FViews.DroppingAll();
    FValue = std::make_unique<TJSONArray>();
}

// ---- TVDJSONPair --------------------------------------------------------------------------------

TVDJSONPair::TVDJSONPair(const QString &AKey, TVDJSONValue *AValue) : TVDJSONPair(AKey, CopyForStore(RawOf(AValue))) {}

// A null value is stored as JSON null, so a pair made here has a value node to read.
TVDJSONPair::TVDJSONPair(const QString &key, std::unique_ptr<TJSONValue> value)
    : FValue(std::make_unique<TJSONPair>(TJSONPair{key, value ? std::move(value) : std::make_unique<TJSONNull>()}))
{
}

void TVDJSONPair::SetRaw(TJSONPair *value)
{
    if (value != FValue.get())
        FValue.reset(value ? value : new TJSONPair{QString(), std::make_unique<TJSONNull>()});
}

TVDJSONValue *TVDJSONPair::Value() const
{
    // The result owns a copy, so it stays usable after the pair is freed and changes to it do not
    // reach the pair.
    return TVDJSONValue::Owning(CopyForStore(FValue->JsonValue()));
}

// ---- TVDJSON ------------------------------------------------------------------------------------

std::unique_ptr<TJSONValue> TVDJSON::Parse(const QString &text)
{
    // A UTF-16 unit becomes at most three UTF-8 bytes: check before converting.
    if (text.size() > MaxTextBytes)
        Fail(QStringLiteral("JSON text is larger than %1 MB").arg(MaxTextBytes / (1024 * 1024)));
    const QByteArray utf8 = TJSONValue::Utf8Of(text);
    // The first test counts UTF-16 units, and text outside ASCII grows in UTF-8: "ü" is one unit
    // but two bytes. The real byte count is therefore tested again.
    if (utf8.size() > MaxTextBytes)
        Fail(QStringLiteral("JSON text is larger than %1 MB").arg(MaxTextBytes / (1024 * 1024)));
    TJSONValue::ParseError error = TJSONValue::ParseError::None;
    std::unique_ptr<TJSONValue> value = TJSONValue::ParseJSONValue(utf8, &error);
    // Only a syntax error is reported by returning null; any other parser error raises with its
    // own text. ParseAs and IsValidJSON rely on this split.
    if (error != TJSONValue::ParseError::None && error != TJSONValue::ParseError::Syntax)
        Fail(TJSONValue::ParseErrorText(error));
    return value;
}

TVDJSONObject *TVDJSON::LoadObjectFromFile(const QString &AFilePath)
{
    // Regular files only (a FIFO would block, a device never end), and never more than the
    // library's text limit.
    const QFileInfo info(AFilePath);
    if (info.exists() && !info.isFile())
        Fail(QStringLiteral("Cannot open file \"%1\": not a regular file").arg(AFilePath));
    QFile file(AFilePath);
    if (!file.open(QIODevice::ReadOnly))
        Fail(QStringLiteral("Cannot open file \"%1\": %2").arg(AFilePath, file.errorString()));
    // The 3 extra bytes leave room for a byte order mark, which is removed below. A file of that
    // size without one passes here and is refused by Parse.
    if (file.size() > MaxTextBytes + 3)
        Fail(QStringLiteral("JSON text is larger than %1 MB").arg(MaxTextBytes / (1024 * 1024)));
    QByteArray bytes = file.readAll();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    return ParseToJSONObject(QString::fromUtf8(bytes));
}

void TVDJSON::SaveObjectToFile(TVDJSONObject *AObject, const QString &AFilePath)
{
    if (!AObject)
        Fail(QStringLiteral("JSON object is nil"));
    // Every byte checked, the old file kept when any write fails (a full disk, a size limit).
    const QByteArray text = AObject->ToJSONString().toUtf8();
    try {
        // The byte order mark goes in front of the text; LoadObjectFromFile strips it again before
        // parsing.
        TFile::WriteAllBytes(AFilePath, {QByteArrayView("\xEF\xBB\xBF"), QByteArrayView(text)});
    } catch (const Exception &e) {
        Fail(QStringLiteral("Cannot write file \"%1\": %2").arg(AFilePath, e.Message));
    }
}

bool TVDJSON::IsValidJSON(const QString &AJSON)
{
    // Null stands for bad syntax and an exception for the parser's other errors or the size limit;
    // both count as not valid. The root may be of a kind other than object or array as far as this
    // test goes.
    try {
        return Parse(AJSON) != nullptr;
    } catch (const Exception &) {
        return false;
    }
}

TVDJSONObject *TVDJSON::ParseToJSONObject(const QString &AJSON)
{
    return TVDJSONObject::CreateFromJSON(AJSON);
}

TVDJSONArray *TVDJSON::ParseToJSONArray(const QString &AJSON)
{
    return TVDJSONArray::CreateFromJSON(AJSON);
}

QString TVDJSON::ParseObjectToString(TVDJSONObject *AObject)
{
    // A nil object gives the empty text here, while SaveObjectToFile raises for it.
    return AObject ? AObject->ToJSONString() : QString();
}

QString TVDJSON::ParseArrayToString(TVDJSONArray *AArray)
{
    return AArray ? AArray->ToJSONString() : QString();
}

// ---- registry -----------------------------------------------------------------------------------

void TVdLegacyJSONRegistry::RegisterTo(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    // A class that scripts should reach needs a row here; its published name is given apart from
    // the meta-object.
    const struct {
        TClass Class;
        const char *Name;
    } classes[] = {
        {&TVDJSONValue::staticMetaObject, "TVDJSONValue"}, {&TVDJSONArray::staticMetaObject, "TVDJSONArray"},
        {&TVDJSONObject::staticMetaObject, "TVDJSONObject"}, {&TVDJSONPair::staticMetaObject, "TVDJSONPair"},
        {&TVDJSON::staticMetaObject, "TVDJSON"},
    };
    for (const auto &c : classes)
        scripter->DefineClassByRTTI(c.Class, QString::fromLatin1(c.Name), kDefaultVisibilityFilter, false, roInclude);
}
