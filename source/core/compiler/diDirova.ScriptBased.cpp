// Process-wide slots of the script form machinery and the lookups the engine makes on
// script-based instances.

#include "diDirova.ScriptBased.h"

#include "diCrossCast.h"
#include "diDirova.h"

#include <unordered_map>

namespace {

// Links run scripts and their instances in both directions by separate means: a map filled by
// attach and detach leads from unit to instance, while the way back asks the object itself through
// its interface. Attaching a unit therefore does not change what RunScriptOf answers. The
// process-wide defaults are plain pointers that setters replace without freeing the old value.
std::unordered_map<const TdiDirova *, TObject *> &RunScripts()
{
    static std::unordered_map<const TdiDirova *, TObject *> scripts;
    return scripts;
}

const TComponentClass *g_defaultScriptFormClass = nullptr;
const TScriptBaseObjectClass *g_defaultScriptBaseObjectClass = nullptr;
TScriptFormFactory *g_scriptFormFactory = nullptr;

} // namespace

void SetDefaultScriptFormClass(const TComponentClass *formClass)
{
    g_defaultScriptFormClass = formClass;
}

const TComponentClass *DefaultScriptFormClass()
{
    return g_defaultScriptFormClass;
}

void SetDefaultScriptBaseObjectClass(const TScriptBaseObjectClass *objectClass)
{
    g_defaultScriptBaseObjectClass = objectClass;
}

const TScriptBaseObjectClass *DefaultScriptBaseObjectClass()
{
    return g_defaultScriptBaseObjectClass;
}

void SetScriptFormFactory(TScriptFormFactory *factory)
{
    g_scriptFormFactory = factory;
}

TScriptFormFactory *ScriptFormFactory()
{
    return g_scriptFormFactory;
}

void AttachRunScript(const TdiDirova *script, TObject *instance)
{
    // Attaching a unit again replaces its earlier instance, so a unit has at most one.
    RunScripts()[script] = instance;
}

void DetachRunScript(const TdiDirova *script)
{
    // Erasing by key makes detaching an unknown unit a no-op.
    RunScripts().erase(script);
}

TObject *InstanceOfRunScript(const TdiDirova *script)
{
    const auto it = RunScripts().find(script);
    return it == RunScripts().end() ? nullptr : it->second;
}

TdiDirova *RunScriptOf(TObject *object)
{
    // IScriptBasedObject does not derive from TObject, hence the cross cast.
    auto *based = CachedCast<IScriptBasedObject>(object);
    return based ? based->GetRunScript() : nullptr;
}

QString ScriptClassNameOf(TObject *object)
{
    TdiDirova *script = RunScriptOf(object);
    // An object that implements the interface but has no run script yet also gets the empty name.
    return script ? script->ScriptInfo().ScriptClassName : QString();
}
