#include "Vd.ScriptClassSupply.h"

#include "System.Classes.h"
#include "Vd.VandrelRttiBridge.h"

#include <QHash>

// The runtime's own supply (Vd.ScriptRegistry.Classes.cpp): the bridge's procedures and the
// classes of the framework layer and the UI pack.
void VdSupplyRuntimeBuiltIns();

namespace {

// Names are identifiers: folding ASCII letters is enough, and never depends on the locale.
QString Folded(QStringView name)
{
    QString key(name.size(), Qt::Uninitialized);
    QChar *out = key.data();
    for (QChar c : name)
        *out++ = (c >= u'A' && c <= u'Z') ? QChar(c.unicode() + 32) : c;
    return key;
}

struct TSupply {
    QHash<QString, TClass> classes;
    QHash<QString, TGenericProc> procs;
};

TSupply &Supply()
{
    static TSupply supply;
    static bool builtIns = false;
    if (!builtIns) {
        builtIns = true; // before the call: the built-ins add through this very table
        VdSupplyRuntimeBuiltIns();
    }
    return supply;
}

} // namespace

void TVdScriptClassSupply::AddClass(const QString &scriptName, TClass hostClass)
{
    Supply().classes.insert(Folded(scriptName), hostClass);
}

void TVdScriptClassSupply::AddProc(const QString &qualifiedName, TGenericProcCode code, void *data)
{
    // The engine counts a handler as set only with its data as well.
    Supply().procs.insert(Folded(qualifiedName), TGenericProc{code, data ? data : TVandrelRttiBridge::ProcData()});
}

void TVdScriptClassSupply::RemoveClass(const QString &scriptName)
{
    Supply().classes.remove(Folded(scriptName));
}

void TVdScriptClassSupply::RemoveProc(const QString &qualifiedName)
{
    Supply().procs.remove(Folded(qualifiedName));
}

TClass TVdScriptClassSupply::ClassOf(QStringView scriptName)
{
    if (TClass supplied = Supply().classes.value(Folded(scriptName), nullptr))
        return supplied;
    // Component classes registered for form streaming are known by name already.
    const TComponentClass *registered = GetClass(scriptName.toString());
    return registered ? registered->MetaObject : nullptr;
}

TGenericProc TVdScriptClassSupply::ProcOf(QStringView qualifiedName)
{
    return Supply().procs.value(Folded(qualifiedName));
}
