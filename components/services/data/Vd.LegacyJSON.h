#pragma once
// The legacy JSON library of older scripts: TVDJSONValue, TVDJSONArray, TVDJSONObject,
// TVDJSONPair and the static TVDJSON, each a wrapper around the program's JSON model
// (System.JSON), and TVdLegacyJSONRegistry, which makes them script-visible.
//
// Ownership:
// - Arrays, objects and pairs always own their value. A TVDJSONValue owns its value when it
//   was made by Str/Num/Int/Bool/DT/Null or TVDJSONPair::Value, and is a view otherwise.
// - Views (GetItem, GetValue, GetValueByPath) point into a container without owning. The
//   container keeps a list of its live views: when it dies, or drops the element a view shows
//   (Remove, RemovePair, SetValue, Merge, Clear, a new Raw), the view turns to no value, so a
//   view never reads freed memory.
// - Every adding operation stores a deep copy of its argument (JSON null for nil or a wrapper
//   without value); the caller keeps the argument.
//
// Paths: tokens are "[n]" (an array index) and runs of letters, digits, "_" and "-" (an object
// key, compared exactly); every other character separates tokens. A path without tokens is the
// starting value itself.
//
// Errors raise Exception with English texts. Texts longer than MaxTextBytes and documents
// nested deeper than TJSONValue::MaxDepth are refused with their own messages.
//
// Main thread only.

#include "System.Classes.h"
#include "System.DateUtils.h"
#include "System.JSON.h"
#include "Vd.FrameworkJSON.h"

#include <memory>
#include <vector>

class TdiCustomScripter;
class TVDJSONValue;
class TVDJSONArray;
class TVDJSONPair;

// The live views into one owned tree.
class TVdJSONViews {
public:
    TVdJSONViews() = default;
    ~TVdJSONViews() { DroppingAll(); }
    TVdJSONViews(const TVdJSONViews &) = delete;
    TVdJSONViews &operator=(const TVdJSONViews &) = delete;

    void Add(TVDJSONValue *view) { m_views.push_back(view); }
    void Remove(TVDJSONValue *view);
    // Before subtree is freed: the views that show it or anything inside it turn to no value.
    void Dropping(const TJSONValue *subtree);
    void DroppingAll();

private:
    std::vector<TVDJSONValue *> m_views;
};

// Scripts' "Raw" of the value, object and array wrappers reads as a new framework JSON value
// ("TJSONValue", "TJSONObject", "TJSONArray") holding a copy of the wrapped value, the script's
// to free (nil for none); writing it stores a copy of the given framework value. A copy, not the
// wrapped value itself: the wrapper and the framework value each free their own.
#define VD_JSON_RAW Q_PROPERTY(TVdJSONFace *Raw READ RawCopy WRITE SetRawCopy)

class TVDJSONValue : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("ClassMethods", "Str,Num,Int,Bool,DT,Null")
    VD_JSON_RAW

public:
    Q_INVOKABLE TVDJSONValue() = default;
    // Wraps value without owning it: the caller keeps it alive.
    explicit TVDJSONValue(TJSONValue *value) : FValue(value) {}
    // Scripts' Create(AValue): nil wraps nothing; another wrapper's value is copied and owned,
    // so freeing either wrapper leaves the other whole. Any other object is an invalid cast.
    Q_INVOKABLE explicit TVDJSONValue(TObject *value);
    ~TVDJSONValue() override;

    // The wrapped value (nullptr for none). Writing frees an owned value and stores the new
    // one, not owned.
    TJSONValue *Raw() const { return FValue; }
    void SetRaw(TJSONValue *value);
    TVdJSONFace *RawCopy() const;
    // Nil: no value.
    void SetRawCopy(TVdJSONFace *value);
    bool Owned() const { return FOwned; }

    Q_INVOKABLE QString ToString() const;
    Q_INVOKABLE QString AsString() const;
    Q_INVOKABLE int AsInteger() const;
    Q_INVOKABLE double AsFloat() const;
    Q_INVOKABLE bool AsBoolean() const;
    // The string as an ISO 8601 date-time, in UTC.
    Q_INVOKABLE double AsDateTime() const;
    Q_INVOKABLE bool IsNull() const { return FValue && FValue->IsNull(); }
    Q_INVOKABLE bool IsString() const { return FValue && FValue->IsString(); }
    Q_INVOKABLE bool IsNumber() const { return FValue && FValue->IsNumber(); }
    Q_INVOKABLE bool IsBoolean() const { return FValue && FValue->IsBoolean(); }
    Q_INVOKABLE bool IsDateTime() const;
    Q_INVOKABLE TVDJSONValue *GetValueByPath(const QString &APath) const;

    Q_INVOKABLE static TVDJSONValue *Str(const QString &AValue);
    Q_INVOKABLE static TVDJSONValue *Num(double AValue);
    Q_INVOKABLE static TVDJSONValue *Int(int AValue);
    Q_INVOKABLE static TVDJSONValue *Bool(bool AValue);
    // AValue taken as UTC, written as "yyyy-mm-ddThh:nn:ss.zzzZ".
    Q_INVOKABLE static TVDJSONValue *DT(double AValue);
    Q_INVOKABLE static TVDJSONValue *Null();

    // A value owning value (nullptr for none).
    static TVDJSONValue *Owning(std::unique_ptr<TJSONValue> value);
    // A view of value inside the tree whose views are views (nullptr views: not tracked).
    static TVDJSONValue *ViewOf(TJSONValue *value, TVdJSONViews *views);

private:
    friend class TVdJSONViews;
    void Detach(); // the owner let go of the value
    TJSONValue *Release();

    TJSONValue *FValue = nullptr;
    bool FOwned = false;
    TVdJSONViews *FViewedIn = nullptr; // the views list of the tree a view shows
    TVdJSONViews FViews;               // views into an owned value
};

class TVDJSONObject : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("ClassMethods", "CreateFromJSON")
    VD_JSON_RAW

public:
    Q_INVOKABLE TVDJSONObject();
    ~TVDJSONObject() override;

    // Parses the text; anything but an object raises "Invalid JSON object".
    Q_INVOKABLE static TVDJSONObject *CreateFromJSON(const QString &AJSON);

    TJSONObject *Raw() const { return FValue.get(); }
    // Frees the current object unless it is value itself, and takes value.
    void SetRaw(TJSONObject *value);
    TVdJSONFace *RawCopy() const;
    // Nil: an empty object; a value that is no object raises.
    void SetRawCopy(TVdJSONFace *value);

    Q_INVOKABLE void AddPair(const QString &AKey, TVDJSONValue *AValue);
    Q_INVOKABLE void AddObject(const QString &AKey, TVDJSONObject *AObject);
    Q_INVOKABLE void AddArray(const QString &AKey, TVDJSONArray *AArray);
    Q_INVOKABLE void AddJsonPair(TVDJSONPair *APair);
    Q_INVOKABLE void RemovePair(const QString &AKey);
    Q_INVOKABLE TVDJSONValue *GetValueByPath(const QString &APath) const;
    Q_INVOKABLE TVDJSONValue *GetValue(const QString &AKey) const;
    // Removes the key's first pair and appends the key with a copy: the key moves to the end.
    Q_INVOKABLE void SetValue(const QString &AKey, TVDJSONValue *AValue);
    Q_INVOKABLE TVDJSONPair *GetValueAsPair(int APairIndex) const;
    Q_INVOKABLE int Count() const { return FValue->Count(); }
    Q_INVOKABLE bool HasKey(const QString &AKey) const { return bool(FValue->Get(AKey)); }
    Q_INVOKABLE QString ToJSONString() const { return FValue->ToString(); }
    Q_INVOKABLE TVDJSONObject *Clone() const;
    // AOther's pairs win: each replaces this object's first pair of its key, at the end.
    Q_INVOKABLE void Merge(TVDJSONObject *AOther);
    Q_INVOKABLE void Clear();

private:
    void Append(const QString &key, const TJSONValue *value);
    void RemoveFirst(const QString &key);

    std::unique_ptr<TJSONObject> FValue;
    mutable TVdJSONViews FViews;
};

class TVDJSONArray : public TPersistent {
    Q_OBJECT
    VD_JSON_RAW
    Q_CLASSINFO("ClassMethods", "CreateFromJSON")

public:
    Q_INVOKABLE TVDJSONArray();
    ~TVDJSONArray() override;

    // Parses the text; anything but an array raises "Invalid JSON array".
    Q_INVOKABLE static TVDJSONArray *CreateFromJSON(const QString &AJSON);

    TJSONArray *Raw() const { return FValue.get(); }
    void SetRaw(TJSONArray *value);
    TVdJSONFace *RawCopy() const;
    // Nil: an empty array; a value that is no array raises.
    void SetRawCopy(TVdJSONFace *value);

    Q_INVOKABLE void AddValue(TVDJSONValue *AValue);
    Q_INVOKABLE void AddObject(TVDJSONObject *AObject);
    Q_INVOKABLE void AddArray(TVDJSONArray *AArray);
    Q_INVOKABLE TVDJSONValue *GetItem(int Index) const;
    Q_INVOKABLE int Count() const { return FValue->Count(); }
    Q_INVOKABLE void Remove(int Index);
    // Removes the last element whose compact text equals AValue's.
    Q_INVOKABLE void RemoveValue(TVDJSONValue *AValue);
    Q_INVOKABLE TVDJSONArray *Clone() const;
    Q_INVOKABLE void Merge(TVDJSONArray *AOther);
    Q_INVOKABLE QString ToJSONString() const { return FValue->ToString(); }
    Q_INVOKABLE void Clear();

private:
    void Append(const TJSONValue *value);
    void RemoveAt(int index);

    std::unique_ptr<TJSONArray> FValue;
    mutable TVdJSONViews FViews;
};

class TVDJSONPair : public TPersistent {
    Q_OBJECT

public:
    // The key with a deep copy of AValue (JSON null for nil).
    Q_INVOKABLE TVDJSONPair(const QString &AKey, TVDJSONValue *AValue);
    TVDJSONPair(const QString &key, std::unique_ptr<TJSONValue> value);

    TJSONPair *Raw() const { return FValue.get(); }
    void SetRaw(TJSONPair *value);

    Q_INVOKABLE QString Key() const { return FValue->JsonString(); }
    // A new owning value holding a copy of the pair's value.
    Q_INVOKABLE TVDJSONValue *Value() const;

private:
    std::unique_ptr<TJSONPair> FValue;
};

class TVDJSON : public TPersistent {
    Q_OBJECT
    Q_CLASSINFO("ClassMethods", "LoadObjectFromFile,SaveObjectToFile,IsValidJSON,ParseToJSONObject,"
                                "ParseToJSONArray,ParseObjectToString,ParseArrayToString")

public:
    TVDJSON() = delete;

    // Texts longer than this many UTF-8 bytes (and files larger) are refused.
    static constexpr qint64 MaxTextBytes = 64 * 1024 * 1024;

    // Reads the file as UTF-8 (a leading byte-order mark skipped) and parses it as an object.
    Q_INVOKABLE static TVDJSONObject *LoadObjectFromFile(const QString &AFilePath);
    // Writes the object's compact text as UTF-8 with a byte-order mark, replacing the file.
    Q_INVOKABLE static void SaveObjectToFile(TVDJSONObject *AObject, const QString &AFilePath);
    Q_INVOKABLE static bool IsValidJSON(const QString &AJSON);
    Q_INVOKABLE static TVDJSONObject *ParseToJSONObject(const QString &AJSON);
    Q_INVOKABLE static TVDJSONArray *ParseToJSONArray(const QString &AJSON);
    Q_INVOKABLE static QString ParseObjectToString(TVDJSONObject *AObject);
    Q_INVOKABLE static QString ParseArrayToString(TVDJSONArray *AArray);

    // Parses text for the library: nullptr for text that is not JSON; raises for text that is
    // too long or nested too deep.
    static std::unique_ptr<TJSONValue> Parse(const QString &text);
};

class TVdLegacyJSONRegistry {
public:
    TVdLegacyJSONRegistry() = delete;

    // Defines the five classes by their run-time type information under their own names.
    static void RegisterTo(TdiCustomScripter *scripter);
};
