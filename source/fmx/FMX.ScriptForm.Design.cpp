// Applying a parsed form design to a root component and the components it creates.

#include "FMX.ScriptForm.Design.h"

#include "FMX.Types.h"
#include "System.Method.h"

#include <QMetaProperty>

#include <cstring>

namespace {

// Applies a parsed design tree to an existing root component. Each block writes its properties
// through Qt's meta-object system, then goes on to its children, which are either found by name or
// created and parented. References to other components are queued in m_fixups and written after
// the whole tree, since a name may belong to a block that comes later. Bad names and values go to
// Fail, which either returns so that the caller can skip the item, or raises EReadError.
bool IsEventType(QMetaType type)
{
    // Types are compared exactly. A property whose event type is not listed goes on to the value
    // branches of SetValue instead of being reported as a missing method.
    static const QMetaType events[] = {
        QMetaType::fromType<TNotifyEvent>(), QMetaType::fromType<TMouseEvent>(),
        QMetaType::fromType<TMouseMoveEvent>(), QMetaType::fromType<TKeyEvent>(),
        QMetaType::fromType<TCloseEvent>(), QMetaType::fromType<TCloseQueryEvent>(),
    };
    for (const QMetaType &event : events) {
        if (type == event)
            return true;
    }
    return false;
}

bool IsNumber(const TDesignValue &value)
{
    return value.Kind == TDesignValue::TKind::Integer || value.Kind == TDesignValue::TKind::Float;
}

double AsDouble(const TDesignValue &value)
{
    return value.Kind == TDesignValue::TKind::Float ? value.Float : double(value.Integer);
}

} // namespace

// Published property names are matched ignoring ASCII case, as scripts and designs write them.
QMetaProperty FindDesignProperty(const QObject *object, const QString &name)
{
    const QMetaObject *meta = object->metaObject();
    // Qt numbers inherited properties first, so counting down finds a redeclaration in a derived
    // class before the one it hides.
    for (int i = meta->propertyCount() - 1; i >= 0; --i) {
        const QMetaProperty property = meta->property(i);
        if (SameText(QString::fromLatin1(property.name()), name))
            return property;
    }
    return {};
}

// A value of an enumeration or flags type, which may be 1, 2, 4 or 8 bytes wide.
QVariant IntegralVariant(QMetaType type, qint64 value)
{
    char bytes[8] = {};
    const qsizetype size = type.sizeOf();
    if (size <= 0 || size > 8)
        return {};
    // Narrowing to the exact width before copying keeps the result independent of byte order,
    // because the QVariant takes its value straight from this buffer.
    switch (size) {
    case 1: { const auto v = qint8(value); std::memcpy(bytes, &v, 1); break; }
    case 2: { const auto v = qint16(value); std::memcpy(bytes, &v, 2); break; }
    case 4: { const auto v = qint32(value); std::memcpy(bytes, &v, 4); break; }
    default: std::memcpy(bytes, &value, 8); break;
    }
    return QVariant(type, bytes);
}

void TFormDesignReader::Read(TComponent *root, const QString &text)
{
    // Parsing finishes before the root is touched, so malformed text leaves it unchanged.
    Read(root, ParseFormDesign(text));
}

void TFormDesignReader::Read(TComponent *root, const TDesignObject &design)
{
    m_root = root;
    // An earlier Read that ended in an exception may have left its entries behind.
    m_fixups.clear();
    if (root->GetName().isEmpty() && !design.Name.isEmpty())
        root->SetName(design.Name);
    ReadObject(root, design);

    // References to components are resolved once every component exists.
    for (const TFixup &fixup : m_fixups) {
        TComponent *target = SameText(fixup.ComponentName, root->GetName())
                                 ? root
                                 : root->FindComponent(fixup.ComponentName);
        if (!target) {
            Fail(fixup.Where, QStringLiteral("Component %1 not found").arg(fixup.ComponentName));
            continue;
        }
        const QMetaProperty property = FindDesignProperty(fixup.Target, fixup.Property);
        // The pointer is handed over as the property's own type, so the target's class must be
        // checked before writing. A type without a QObject meta-object gives null here and is
        // refused.
        const QMetaObject *wanted = property.metaType().metaObject();
        QObject *object = target;
        if (!wanted || !target->metaObject()->inherits(wanted)
            || !property.write(fixup.Target, QVariant(property.metaType(), &object)))
            Fail(fixup.Where, QStringLiteral("Invalid property value"));
    }
    m_fixups.clear();
    if (OnReadState)
        OnReadState();
}

void TFormDesignReader::ReadObject(TComponent *component, const TDesignObject &design)
{
    const QString where = component->GetName();
    for (const TDesignProperty &property : design.Properties)
        ReadProperty(component, where, property);
    for (const TDesignObject &child : design.Children)
        ReadChild(component, child);
}

void TFormDesignReader::ReadChild(TComponent *parent, const TDesignObject &design)
{
    if (design.Inherited) {
        // The component is looked up from the root by name, whatever the nesting, and no parent is
        // set. If it is missing and the error is handled, the whole block with its children is
        // skipped.
        TComponent *existing = m_root->FindComponent(design.Name);
        if (!existing) {
            Fail(design.Name, QStringLiteral("Ancestor for '%1' not found").arg(design.Name));
            return;
        }
        ReadObject(existing, design);
        return;
    }
    // Only registered classes can be built from a design.
    const TComponentClass &cls = FindClass(design.ClassName);
    // The root is passed however deep the block lies; the nesting is expressed by SetParent below.
    // The name is set before ReadObject, which uses it in error messages.
    TComponent *child = cls.Create(m_root);
    if (!design.Name.isEmpty())
        child->SetName(design.Name);
    auto *fmxChild = qobject_cast<TFmxObject *>(child);
    auto *fmxParent = qobject_cast<TFmxObject *>(parent);
    if (fmxChild && fmxParent)
        fmxChild->SetParent(fmxParent);
    ReadObject(child, design);
}

void TFormDesignReader::ReadProperty(QObject *target, const QString &where, const TDesignProperty &property)
{
    const QString fullName = where + u'.' + property.Name;
    const QStringList parts = property.Name.split(u'.');
    QObject *object = target;
    // Walks all parts but the last. For "Position.X" on Button1 it reads the Position object, and
    // SetValue then sets X on that object with "Button1.Position.X" as the error location.
    for (qsizetype i = 0; i + 1 < parts.size(); ++i) {
        const QMetaProperty sub = FindDesignProperty(object, parts[i]);
        QObject *next = sub.isValid() ? sub.read(object).value<QObject *>() : nullptr;
        if (!next) {
            Fail(fullName.section(u'.', 0, 0) + u'.' + property.Name,
                 QStringLiteral("Property %1 does not exist").arg(parts[i]));
            return;
        }
        object = next;
    }
    SetValue(object, fullName, parts.last(), property.Value);
}

void TFormDesignReader::SetValue(QObject *target, const QString &where, const QString &name,
                                 const TDesignValue &value)
{
    using K = TDesignValue::TKind;
    const QMetaProperty property = FindDesignProperty(target, name);
    if (!property.isValid()) {
        Fail(where, QStringLiteral("Property %1 does not exist").arg(name));
        return;
    }
    const QMetaType type = property.metaType();
    // Stays invalid unless a branch below accepts the value's kind, and the check at the end turns
    // that into an error.
    QVariant written;

    if (IsEventType(type)) {
        // Designs name script routines; the root has no such methods, so the lookup fails
        // and the failure is reported for whoever binds script routines to take over.
        if (value.Kind == K::Ident) {
            // Called before Fail, which may raise an exception, so the routine name is passed on
            // in either case.
            if (OnFindMethod)
                OnFindMethod(value.Text);
            Fail(where, QStringLiteral("Method %1 not found").arg(value.Text));
        } else {
            Fail(where, QStringLiteral("Invalid property value"));
        }
        return;
    }

    // Flags must be tested before enumerations, since Qt reports a flag type as an enumeration
    // type too.
    if (property.isFlagType()) {
        if (value.Kind != K::Set) {
            Fail(where, QStringLiteral("Invalid property value"));
            return;
        }
        const QMetaEnum enumerator = property.enumerator();
        qint64 bits = 0;
        // Elements worth 1 and 2 combine to 3, and an empty set writes 0. If the error for an
        // unknown name is handled, the other elements are still written. Names must match in exact
        // case, unlike property names.
        for (const QString &element : value.Names) {
            bool ok = false;
            const int bit = enumerator.keyToValue(element.toLatin1().constData(), &ok);
            if (ok)
                bits |= bit;
            else
                Fail(where, QStringLiteral("Invalid set element %1").arg(element));
        }
        written = IntegralVariant(type, bits);
    } else if (property.isEnumType()) {
        bool ok = false;
        int number = 0;
        if (value.Kind == K::Ident)
            number = property.enumerator().keyToValue(value.Text.toLatin1().constData(), &ok);
        if (!ok) {
            Fail(where, QStringLiteral("Invalid property value"));
            return;
        }
        written = IntegralVariant(type, number);
    } else if (type == QMetaType::fromType<bool>()) {
        if (value.Kind == K::Ident && (SameText(value.Text, QStringLiteral("True"))
                                       || SameText(value.Text, QStringLiteral("False"))))
            written = SameText(value.Text, QStringLiteral("True"));
    } else if (type == QMetaType::fromType<float>() || type == QMetaType::fromType<double>()) {
        // An integer is accepted for a real property, so 5 is written as 5.0, but the integer
        // branch below refuses a Float.
        if (IsNumber(value))
            written = AsDouble(value);
    } else if (type == QMetaType::fromType<int>() || type == QMetaType::fromType<qint64>()
               || type == QMetaType::fromType<uint>()) {
        if (value.Kind == K::Integer)
            written = value.Integer;
    } else if (type == QMetaType::fromType<QString>()) {
        if (value.Kind == K::String)
            written = value.Text;
    } else if (type == QMetaType::fromType<TAlphaColor>()) {
        // $AARRGGBB as a number, or the framework's "xAARRGGBB" form.
        bool ok = value.Kind == K::Integer;
        // Keeps the low 32 bits. In the other form 'x' and eight digits make nine characters:
        // "xFF00FF00" is converted from "FF00FF00", and a character that is not hexadecimal clears
        // ok.
        quint32 argb = quint32(value.Integer);
        if (value.Kind == K::Ident && value.Text.size() == 9 && value.Text[0] == u'x')
            argb = value.Text.mid(1).toUInt(&ok, 16);
        if (ok)
            written = QVariant::fromValue(TAlphaColor(argb));
    } else if (type == QMetaType::fromType<QByteArray>()) {
        if (value.Kind == K::Binary)
            written = value.Bytes;
    } else if (type == QMetaType::fromType<QStringList>()) {
        if (value.Kind == K::List) {
            QStringList lines;
            for (const TDesignValue &item : value.Items) {
                // One item that is not a string rejects the whole list, leaving the property as it
                // was.
                if (item.Kind != K::String) {
                    Fail(where, QStringLiteral("Invalid property value"));
                    return;
                }
                lines.append(item.Text);
            }
            written = lines;
        }
    } else if (type.flags().testFlag(QMetaType::PointerToQObject) && property.isWritable()) {
        if (value.Kind == K::Ident && SameText(value.Text, QStringLiteral("nil"))) {
            // A typed null pointer still makes a valid QVariant, so it passes the check at the
            // end.
            QObject *none = nullptr;
            written = QVariant(type, &none);
        } else if (value.Kind == K::Ident) {
            m_fixups.push_back({target, name, value.Text, where});
            return;
        }
    }

    if (!written.isValid() || !property.write(target, written))
        Fail(where, QStringLiteral("Invalid property value"));
}

void TFormDesignReader::Fail(const QString &where, const QString &message)
{
    const QString text = QStringLiteral("Error reading %1: %2").arg(where, message);
    // Returning means the error was handled, and callers must then skip the item themselves.
    // Raising leaves in place whatever was already written or created.
    if (OnError && OnError(text))
        return;
    throw EReadError(text);
}
