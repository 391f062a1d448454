#pragma once
// TvdValue: a box for one typed value that older scripts fill and read. It is empty, or holds
// a value with its kind (text, Boolean, integer, 64-bit integer, float, currency, date-time,
// object, or a script value such as Null). The accessors convert only where the kinds agree;
// any other read raises EInvalidCast.

#include "System.Object.h"
#include "System.SysUtils.h"

#include "diVariant.h"

#include <QObject>
#include <QString>

class TdiCustomScripter;

class TvdValue : public QObject, public TObject {
    Q_OBJECT

public:
    enum class TKind { Empty, Text, Boolean, Integer, Int64, Float, Currency, DateTime, Object, ScriptValue };

    Q_INVOKABLE TvdValue() = default;
    QString ClassName() const override { return QStringLiteral("TvdValue"); }

    TKind Kind() const { return FKind; }
    bool IsEmpty() const { return FKind == TKind::Empty; }

    // Keeps the script value's kind; an empty or Null value is kept as a script value, so the
    // box is no longer empty. A number naming a live object (the form scripts hold objects in)
    // is kept as that object. Arrays and other kinds raise EInvalidCast.
    void SetVariant(const Variant &value);
    void SetObject(TObject *object);
    // Null for an empty box.
    Variant AsVariant() const;

    // The stored value's text form; "(empty)" for an empty box.
    Q_INVOKABLE QString ToString() const;
    Q_INVOKABLE QString AsString() const;
    Q_INVOKABLE bool AsBoolean() const;
    Q_INVOKABLE int AsInteger() const;
    Q_INVOKABLE int ToInteger() const { return AsInteger(); }
    Q_INVOKABLE qint64 AsInt64() const;
    // nil for an empty box; any kind but an object raises.
    Q_INVOKABLE QObject *AsObject() const;

    // Defines the script class "TvdValue" on scripter: the methods above, SetVariant and
    // AsVariant taking and giving script values as they are, and the read-write property
    // "SourceValue" made of the two.
    static void RegisterScriptClass(TdiCustomScripter *scripter);

private:
    // The object held, or nil once it has been freed: the box never owns it.
    TObject *LiveObject() const;

    TKind FKind = TKind::Empty;
    Variant FValue; // the value for every kind but Object
    TObjectRef<TObject> FObject;
};
