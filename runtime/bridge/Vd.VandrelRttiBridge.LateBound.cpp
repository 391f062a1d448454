// Late-bound calls: "vdRTMethod", "vdRTGetProperty" and "vdRTSetProperty" reach members of
// framework objects that the script API does not register, through run-time type information.
//
// What they may reach is narrow on purpose: the object comes through the live-object table (a
// forged or stale number is nil), its class must be visible to the calling scripter and not
// hidden from scripts, and only public invokables, public slots and published properties of
// the object's own classes count; QObject's members and anything that frees the object are
// left out. A member that does not count is reported like a missing one.

#include "Vd.VandrelRttiBridge.h"
#include "Vd.VandrelRttiBridge.Forms.h"

#include "FMX.Forms.h"
#include "System.SysUtils.h"
#include "System.UITypes.h"
#include "diConvert.h"
#include "diConvertStrict.h"
#include "diDirova.h"
#include "diRtti.h"
#include "diRttiDefine.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include <QMetaEnum>
#include <QMetaProperty>

#include <array>

namespace {

// Methods that free or dismantle the object: scripts free through their own means.
constexpr std::array kDestroyingNames = {u"Free", u"Destroy", u"Release", u"DisposeOf", u"FreeInstance",
                                         u"CleanupInstance", u"BeforeDestruction", u"FreeOnRelease"};

bool IsDestroyingName(const QString &name)
{
    for (const char16_t *destroying : kDestroyingNames) {
        if (SameText(name, QString::fromUtf16(destroying)))
            return true;
    }
    return false;
}

TdiCustomScripter *ScripterOf(TdiVirtualMachine *machine)
{
    auto *script = dynamic_cast<TdiDirova *>(machine->Script());
    return script ? script->Scripter() : nullptr;
}

// The object as a QObject the calling scripter lets scripts see; nullptr otherwise.
QObject *ReachableObject(TdiVirtualMachine *machine, TObject *object)
{
    auto *q = dynamic_cast<QObject *>(object);
    if (!q)
        return nullptr;
    if (SameText(QString::fromLatin1(RttiClassInfo(q->metaObject(), "ScriptHidden")).trimmed(), QStringLiteral("true")))
        return nullptr;
    TdiCustomScripter *scripter = ScripterOf(machine);
    if (scripter && !scripter->ClassOfObject(object))
        return nullptr;
    return q;
}

[[noreturn]] void MethodNotFound(const QString &name) { throw Exception(QStringLiteral("RTTI method not found: ") + name); }
[[noreturn]] void PropertyNotFound(const QString &name) { throw Exception(QStringLiteral("RTTI property not found: ") + name); }

QMetaProperty FindProperty(QObject *q, const QString &name)
{
    const QMetaProperty p = RttiFindProperty(q->metaObject(), name);
    // QObject's own property (objectName) is no member of the framework's classes.
    if (!p.isValid() || p.enclosingMetaObject() == &QObject::staticMetaObject)
        PropertyNotFound(name);
    return p;
}

// The forms' own showing and hiding, like the form members of those names: shown through the
// navigation stack and the chrome. "RunModal" prepares the same way but waits until the form
// closes, and tells no one it was shown.
bool RunFormMember(TCommonCustomForm *form, const QString &name)
{
    if (SameText(name, QStringLiteral("Show")) || SameText(name, QStringLiteral("VdShow"))) {
        TVdFormBridge::ShowScriptForm(form);
        return true;
    }
    if (SameText(name, QStringLiteral("RunModal"))) {
        TVdFormBridge::EndUpdateRecursive(form);
        form->EndUpdate();
        TVdFormBridge::PinFormChromeToTop(form);
        TVdFormBridge::PushFormNavHistory(form);
        form->ShowModal();
        return true;
    }
    if (SameText(name, QStringLiteral("Hide")) || SameText(name, QStringLiteral("VdHide"))) {
        form->Close();
        return true;
    }
    return false;
}

// "#RRGGBB" is opaque, "#AARRGGBB" keeps its alpha, as the form chrome reads colours; any other
// value is a colour as the host's colour properties take it (a whole number of 32 bits, signed
// or not).
TAlphaColor ColorOf(const Variant &value)
{
    const Variant &v = value.Deref();
    if (v.IsText() && Trim(v.RawText()).startsWith(u'#')) {
        const QString digits = Trim(v.RawText()).mid(1);
        const Variant number((digits.size() > 6 ? QStringLiteral("$") : QStringLiteral("$FF")) + digits);
        return TAlphaColor(std::uint32_t(HostToOrdinal(number, kHostColor)));
    }
    return TAlphaColor(std::uint32_t(HostToOrdinal(v, kHostColor)));
}

} // namespace

QVariant TVandrelRttiBridge::VariantToPropertyValue(const Variant &value, QMetaType type)
{
    if (!type.isValid())
        return VariantToQVariant(value);
    if (type == QMetaType::fromType<TAlphaColor>())
        return QVariant::fromValue(ColorOf(value));
    if (IsBooleanType(type))
        return QVariant(VarToBool(value));
    if (type.id() == QMetaType::QString)
        return QVariant(VarToStr(value));
    // Numbers, enumerations, sets, records, objects and the rest: the host's one conversion.
    return ScrPrepareValue(nullptr, type, value);
}

void TVandrelRttiBridge::RTMethodProc(void *, TdiVirtualMachine *machine)
{
    TObject *object = InputObject(machine, 0);
    const QString name = InputString(machine, 1);
    if (!object)
        return;
    if (auto *form = dynamic_cast<TCommonCustomForm *>(object); form && RunFormMember(form, name))
        return;
    QObject *q = ReachableObject(machine, object);
    if (!q || IsDestroyingName(name))
        MethodNotFound(name);
    const TRttiMethod *chosen = nullptr;
    const std::vector<TRttiMethod> methods = RttiMethodsByName(q->metaObject(), name);
    for (const TRttiMethod &m : methods) {
        if (m.IsConstructor || !InVisibility(kDefaultVisibilityFilter, m.Visibility))
            continue;
        if (!chosen || (m.ParamCount() == 0 && chosen->ParamCount() != 0))
            chosen = &m;
    }
    if (!chosen)
        MethodNotFound(name);
    if (chosen->ParamCount() != 0)
        throw Exception(QStringLiteral("Parameter count mismatch"));
    std::vector<QVariant> none;
    RttiInvoke(*chosen, q, none);
}

// The property the late-bound call names on the object of argument 0; false for a nil object.
static bool ResolveProperty(TdiVirtualMachine *machine, QObject *&q, QMetaProperty &property)
{
    TObject *object = TVandrelRttiBridge::InputObject(machine, 0);
    const QString name = TVandrelRttiBridge::InputString(machine, 1);
    if (!object)
        return false;
    q = ReachableObject(machine, object);
    if (!q)
        PropertyNotFound(name);
    property = FindProperty(q, name);
    return true;
}

void TVandrelRttiBridge::RTGetPropertyProc(void *, TdiVirtualMachine *machine)
{
    QObject *q = nullptr;
    QMetaProperty p;
    if (ResolveProperty(machine, q, p))
        machine->ReturnOutputArg(ScrValueOf(ScripterOf(machine), p.read(q)));
}

void TVandrelRttiBridge::RTSetPropertyProc(void *, TdiVirtualMachine *machine)
{
    QObject *q = nullptr;
    QMetaProperty p;
    if (!ResolveProperty(machine, q, p))
        return;
    if (!p.isWritable())
        throw Exception(QStringLiteral("Property %1 is read-only").arg(QString::fromLatin1(p.name())));
    QVariant v;
    try {
        v = VariantToPropertyValue(machine->GetInputArg(2), p.metaType());
    } catch (EdiHostValueError &e) {
        e.NameMember(QString::fromLatin1(p.name()));
        throw;
    }
    p.write(q, v);
}
