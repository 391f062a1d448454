#pragma once
// Host classes with run-time type information and a stand-in scripter for the tests of the
// definitions from run-time type information and of the event broker.

#include "TestAssembler.h"

#include "diClasses.h"
#include "diConvert.h"
#include "diRttiDefine.h"

#include <System.Classes.h>
#include <System.Method.h>

#include <QObject>
#include <QHash>

// A record.
struct TRttiPoint {
    Q_GADGET
    Q_PROPERTY(int X MEMBER X)
    Q_PROPERTY(int Y MEMBER Y)
public:
    int X = 0;
    int Y = 0;
    Q_INVOKABLE int Sum() const { return X + Y; }
    Q_INVOKABLE void Move(int dx) { X += dx; }
    bool operator==(const TRttiPoint &) const = default;
};

// A host class with every kind of member the definitions read.
class TRttiWidget : public QObject, public TObject {
    Q_OBJECT
    Q_CLASSINFO("ClassMethods", "Twice")
    Q_CLASSINFO("IndexedProperty:Items", "GetItem,SetItem")
    Q_CLASSINFO("DefaultProperty", "Items")
    Q_CLASSINFO("Fields", "FCount")
    Q_PROPERTY(int Size READ GetSize WRITE SetSize)
    Q_PROPERTY(bool Active MEMBER m_active)
    Q_PROPERTY(TShade Shade MEMBER m_shade)
    Q_PROPERTY(TStyles Styles READ GetStyles WRITE SetStyles)
    Q_PROPERTY(QString Caption MEMBER m_caption)
    Q_PROPERTY(TRttiWidget *Buddy MEMBER m_buddy)
    Q_PROPERTY(TRttiPoint Origin MEMBER m_origin)
    Q_PROPERTY(TNotifyEvent OnClick MEMBER m_onClick)
    Q_PROPERTY(int FCount MEMBER FCount)
    Q_PROPERTY(int Ready READ GetReady)

public:
    enum TShade { shLight, shDark };
    Q_ENUM(TShade)
    enum TStyle { stBold = 1, stItalic = 2, stUnder = 4 };
    Q_DECLARE_FLAGS(TStyles, TStyle)
    Q_FLAG(TStyles)

    TRttiWidget() = default;
    Q_INVOKABLE explicit TRttiWidget(int size) : m_size(size) {}
    QString ClassName() const override { return QStringLiteral("TRttiWidget"); }

    int GetSize() const { return m_size; }
    void SetSize(int size) { m_size = size; }
    int GetReady() const { return 1; }
    TStyles GetStyles() const { return m_styles; }
    void SetStyles(TStyles styles) { m_styles = styles; }

    Q_INVOKABLE QString Describe() const { return QStringLiteral("size %1").arg(m_size); }
    Q_INVOKABLE QString Describe(const QString &prefix) const { return prefix + Describe(); }
    Q_INVOKABLE void Grow(int &value, QString &log) { value += m_size; log += QStringLiteral("+"); }
    Q_INVOKABLE static int Twice(int x) { return 2 * x; }
    Q_INVOKABLE bool IsOn(bool flag) const { return flag; }
    Q_INVOKABLE int ShadeOrdinal(TShade shade) const { return int(shade); }
    Q_INVOKABLE QString GetItem(int index) const { return m_items.value(index); }
    Q_INVOKABLE void SetItem(int index, const QString &value) { m_items[index] = value; }
    Q_INVOKABLE TRttiPoint Shifted(const TRttiPoint &p, int dx) const { TRttiPoint r = p; r.X += dx; return r; }
    Q_INVOKABLE const QMetaObject *Kind() const { return metaObject(); }

    int FCount = 0;
    bool m_active = false;
    TShade m_shade = shLight;
    TStyles m_styles;
    QString m_caption;
    TRttiWidget *m_buddy = nullptr;
    TRttiPoint m_origin;
    TNotifyEvent m_onClick;

protected:
    Q_INVOKABLE void Hidden() {}

private:
    int m_size = 0;
    QHash<int, QString> m_items;
};

// A class whose constructors take one argument each, of different kinds: a call takes the one
// its argument fits.
class TRttiKinds : public QObject, public TObject {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TRttiKinds(TRttiWidget *widget) : Made(QStringLiteral("widget %1").arg(widget ? widget->GetSize() : -1)) {}
    Q_INVOKABLE explicit TRttiKinds(const QString &text) : Made(QStringLiteral("text ") + text) {}
    Q_INVOKABLE explicit TRttiKinds(qint64 number) : Made(QStringLiteral("integer %1").arg(number)) {}
    Q_INVOKABLE explicit TRttiKinds(double number) : Made(QStringLiteral("float %1").arg(number)) {}
    QString Made;
};

// Class info naming members the classes do not have.
class TMistypedAccessor : public QObject, public TObject {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Items", "GetItem,SetItme")
public:
    QString ClassName() const override { return QStringLiteral("TMistypedAccessor"); }
    Q_INVOKABLE QString GetItem(int) const { return QString(); }
    Q_INVOKABLE void SetItem(int, const QString &) {}
};

class TMistypedClassMethod : public QObject, public TObject {
    Q_OBJECT
    Q_CLASSINFO("ClassMethods", "Twise")
public:
    QString ClassName() const override { return QStringLiteral("TMistypedClassMethod"); }
    Q_INVOKABLE static int Twice(int x) { return 2 * x; }
};

class TMistypedDefault : public QObject, public TObject {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Items", "GetItem,")
    Q_CLASSINFO("DefaultProperty", "Itemz")
public:
    QString ClassName() const override { return QStringLiteral("TMistypedDefault"); }
    Q_INVOKABLE QString GetItem(int) const { return QString(); }
};

// A class only the test of class pointer types found by name names, and its owner.
class TDeferredPart : public QObject, public TObject {
    Q_OBJECT
};

class TDeferredOwner : public QObject, public TObject {
    Q_OBJECT
    Q_PROPERTY(TDeferredPart *Part MEMBER Part)
public:
    TDeferredPart *Part = nullptr;
};

// A class opted in for definitions on demand.
class TRttiOptedIn : public QObject, public TObject {
    Q_OBJECT
    Q_CLASSINFO("Scriptable", "true")
};

// A component class registered with the component class registry.
class TRegisteredButton : public TComponent {
    Q_OBJECT
public:
    using TComponent::TComponent;
};

// A component with events of three method types (one without an adapter).
class TTestButton : public TComponent {
    Q_OBJECT
    Q_PROPERTY(TNotifyEvent OnClick MEMBER OnClick)
    Q_PROPERTY(TCloseQueryEvent OnCloseQuery MEMBER OnCloseQuery)
    Q_PROPERTY(TMethod OnRaw MEMBER OnRaw)
    Q_PROPERTY(TKeyEvent OnKeyDown MEMBER OnKeyDown)
public:
    using TComponent::TComponent;
    TNotifyEvent OnClick;
    TCloseQueryEvent OnCloseQuery;
    TMethod OnRaw;
    TKeyEvent OnKeyDown;
};

// What the definitions ask of their scripter, answered from plain fields. Class references
// are those of the test unit (1 + the unit's class index), mapped by Refs.
class TRttiHost : public TdiRegistryHost {
public:
    TRttiHost() : Classes(this) {}

    TdiClasses Classes;
    TdiRecordWrappers Wrappers;
    QHash<std::int64_t, TdiClass *> Refs;
    std::uint32_t Filter = ~std::uint32_t(0);
    QStringList Enumerations;

    QString LibraryNameUnderRegistration() const override { return QString(); }
    bool DeferObjectResolution() const override { return false; }
    bool AutoLoadClassUsingRTTI() const override { return false; }
    TdiClass *DefineClassOnDemandByRTTI(TClass hostClass, const QString &className) override
    {
        return DefineClassOnDemand(Classes, hostClass, className);
    }
    const TdiObjects *DefaultInstances() const override { return nullptr; }
    void *HandlerData() override { return static_cast<TdiRegistryHost *>(this); }
    std::uint32_t TypeInfoFilter() const override { return Filter; }
    TdiClass *ClassFromReference(std::int64_t reference) const override { return Refs.value(reference); }
    TdiRecordWrappers *RecordWrappers() override { return &Wrappers; }
    void AddEnumeration(const QMetaEnum &e) override { Enumerations << QString::fromLatin1(e.name()); }
};

// Runs one member call through a test machine: the object (or the unit's class 0 for a class
// call), the pushes of the arguments, and the member's handler. Answers the call's result.
struct TMemberCall {
    TTestUnit Unit;
    TGenericProc Proc;

    explicit TMemberCall(TGenericProc proc) : Proc(proc)
    {
        Unit.DefineClass(QStringLiteral("TCalled"));
        Unit.DefineProc(QStringLiteral("member"), [this](TdiVirtualMachine *m) { Proc(m); });
    }

    // pushes: assembler lines pushing the arguments; locals: local slots the lines use;
    // tail: lines run after the call (the result is then pushed with PushOutput).
    Variant Call(TObject *object, const QString &name, bool isMethod, int argCount, const QString &pushes = QString(),
                 int indexCount = 0, int locals = 0, const QString &tail = QString())
    {
        QString code = QStringLiteral("main:\n Prepare %1\n").arg(locals);
        if (object)
            code += QStringLiteral(" PushInteger v=%1\n").arg(object->Handle());
        code += pushes;
        code += object ? QStringLiteral(" CallProc b=%1 i1=%2 i=-1 s=%3 sm=%4 proc=member\n")
                       : QStringLiteral(" CallClassProc i=0 b=%1 i1=%2 s=%3 sm=%4 proc=member\n");
        code = code.arg(argCount).arg(indexCount).arg(name).arg(isMethod ? 1 : 0);
        code += tail.isEmpty() ? QStringLiteral(" PushOutput 0\n") : tail;
        code += QStringLiteral(" Ret\n");
        Unit.Assemble(code);
        TTestMachine machine(Unit);
        return machine.Execute();
    }
};
