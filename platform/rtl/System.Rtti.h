#pragma once
// TValue: a boxed value of any kind, as scripts meet it in run-time type calls. A gadget, so
// the engine's record support gives scripts its queries.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>

struct TValue {
    Q_GADGET

public:
    TValue() = default;
    explicit TValue(QVariant value) : m_value(std::move(value)) {}
    const QVariant &ToQVariant() const { return m_value; }

    Q_INVOKABLE bool IsEmpty() const { return !m_value.isValid() || m_value.isNull(); }
    Q_INVOKABLE QString ToString() const { return m_value.toString(); }
    Q_INVOKABLE QString AsString() const { return m_value.toString(); }
    Q_INVOKABLE qint64 AsInteger() const { return m_value.toLongLong(); }
    Q_INVOKABLE double AsExtended() const { return m_value.toDouble(); }
    Q_INVOKABLE bool AsBoolean() const { return m_value.toBool(); }
    Q_INVOKABLE QString TypeName() const { return QString::fromLatin1(m_value.typeName()); }

    bool operator==(const TValue &other) const { return m_value == other.m_value; }

private:
    QVariant m_value;
};

Q_DECLARE_METATYPE(TValue)
