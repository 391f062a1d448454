// Default instances, implicit class references and used units.

#include "diRegistered.h"

#include "diErrors.h"
#include "diLibrary.h"

#include <utility>

// ---------------------------------------------------------------------------------------------
// Default instances

void TdiObject::SetName(const QString &name)
{
    // The comparison is exact, so a change of case alone, from foo to Foo, still goes through as a
    // rename.
    if (name == m_name)
        return;
    // The new name is in place before the owner hears of it, and the old one is passed along: a
    // name index needs it to find the entry to move.
    const QString oldName = std::exchange(m_name, name);
    if (m_owner)
        m_owner->Renamed(this, oldName);
}

void TdiObject::SetdiClass(const TdiClass *c)
{
    // c may belong to another registry, so only its name is used, and the class of that name in
    // the owner's registry is stored. Without an owner there is no registry, and the call raises.
    TdiClasses *registry = m_owner ? m_owner->Classes() : nullptr;
    const QString name = c ? c->Name() : QString();
    TdiClass *own = registry ? registry->ClassByName(name) : nullptr;
    if (!own)
        RaiseDefinitionError(QStringLiteral("Undefined default instance class '%1'").arg(name));
    SetClassDirect(own);
}

void TdiObject::SetClassDirect(TdiClass *c)
{
    m_class = c;
    // Which instance answers a member name depends on its class, so the owner is told on each
    // call, even when c is the class already set.
    if (m_owner)
        m_owner->Changed();
}

void TdiObject::Assign(const TdiObject &source)
{
    SetName(source.m_name);
    Instance = source.Instance;
    SetClassDirect(source.m_class);
}

TdiObject *TdiObjects::Add(TObject *instance, const QString &name, const QString &className)
{
    if (!instance)
        RaiseDefinitionError(QStringLiteral("Invalid riDiruze default instance"));
    QString instanceName = name;
    if (instanceName.isEmpty()) {
        if (auto *library = dynamic_cast<TdiDirovaerLibrary *>(instance))
            instanceName = library->LibraryName();
        else
            instanceName = HostClassNameOf(instance);
    }
    // A name already taken returns the entry that holds it, unchanged: instance and className are
    // then ignored and no class is defined.
    int existing = IndexOf(instanceName);
    if (existing >= 0)
        return m_list.At(existing);

    TdiClass *c = nullptr;
    if (TClass hostClass = HostClassOf(instance)) {
        c = FClasses->DefineHostClass(hostClass, className);
    } else {
        // A host object without a meta-object: a class by name only.
        const QString byName = className.isEmpty() ? instance->ClassName() : className;
        c = FClasses->ClassByName(byName);
        if (!c) {
            c = FClasses->Add();
            c->SetName(byName);
        }
    }
    // Not yet in the list: named and classed without the list's notices. An instance added at
    // the end leaves the answers found before valid; the next search asks it.
    auto entry = std::make_unique<TdiObject>(nullptr);
    entry->SetName(instanceName);
    entry->Instance = instance;
    entry->SetClassDirect(c);
    entry->m_owner = this;
    return m_list.Append(std::move(entry));
}

// From the last instance to the first: the first whose class answers find with a member.
template <typename Member, typename Find>
int TdiObjects::FindInstanceBy(TFoundByName &found, QStringView name, Find &&find, Member *&member) const
{
    if (FClasses)
        FClasses->WatchMemberNames();
    const std::uint64_t generation = MemberGeneration();
    const int count = Count();
    auto it = found.find(name);
    // A kept answer still holds for the instances it saw: only the ones added since are asked.
    int seen = 0;
    int index = -1;
    member = nullptr;
    // A kept answer counts only if the version is the same, the list is not shorter than it was
    // and the name has not changed since. With Seen 5 and Index 2, a count of 5 returns 2 at once;
    // a count of 7 asks instances 6 and 5 and falls back to 2 if neither has the member.
    if (it != found.end() && it->second.Version == m_version && it->second.Seen <= count &&
        (FClasses ? FClasses->MemberNameChangedAt(name) : generation) <= it->second.Generation) {
        if (it->second.Seen == count) {
            it->second.Generation = generation;
            member = static_cast<Member *>(it->second.Member);
            return it->second.Index;
        }
        seen = it->second.Seen;
        index = it->second.Index;
        member = static_cast<Member *>(it->second.Member);
    }
    // Stops at the first hit from the end, so a newer instance hides older ones, the kept answer
    // included.
    for (int i = count - 1; i >= seen; --i) {
        TdiClass *c = m_list.At(i)->diClass();
        if (Member *m = c ? find(*c) : nullptr) {
            member = m;
            index = i;
            break;
        }
    }
    // The answer is returned but not kept, as the generation read at the start no longer describes
    // the classes searched.
    if (generation != MemberGeneration()) // a lookup may define a class on demand
        return index;
    if (it == found.end()) {
        if (found.size() >= 4096) // names a script made up: keep the table bounded
            found.clear();
        it = found.emplace(name.toString(), TFound{}).first;
    }
    // A miss is kept as well, with index -1 and a null member. Seen is the full count even when
    // the loop broke early, since the instances not asked are older and could not win.
    it->second = TFound{generation, m_version, count, index, member};
    return index;
}

int TdiObjects::FindInstanceByMethodName(QStringView methodName, TdiMethod *&method) const
{
    // Methods and properties have separate tables: a name may be looked up as both, and the kept
    // member pointer is cast back to the type its table holds.
    return FindInstanceBy(m_methodsFound, methodName, [&](const TdiClass &c) { return c.MethodByName(methodName); },
                          method);
}

int TdiObjects::FindInstanceByPropertyName(QStringView propertyName, TdiProperty *&property) const
{
    return FindInstanceBy(m_propertiesFound, propertyName,
                          [&](const TdiClass &c) { return c.PropertyByName(propertyName); }, property);
}

TdiObject *TdiObjects::FindInstanceByClassName(QStringView className) const
{
    // Of two instances of the same class at 1 and 4, the one at 4 is returned; instances without a
    // class are passed over.
    for (int i = Count() - 1; i >= 0; --i) {
        TdiObject *o = m_list.At(i);
        if (o->diClass() && SameName(o->diClass()->Name(), className))
            return o;
    }
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Implicit class references

bool IsInternalClassName(QStringView className)
{
    // Units name their internal class "TdiInternalObject" followed by a number. Images written
    // under the engine's former prefix are recognised as well.
    static const QString kPrefixes[] = {QStringLiteral("TDIINTERNALOBJECT"), QStringLiteral("TATINTERNALOBJECT")};
    for (const QString &prefix : kPrefixes) {
        // Needs at least one character after the prefix but does not check that it is a digit:
        // TdiInternalObject7 matches, TdiInternalObject alone does not.
        if (className.size() > prefix.size() && SameName(className.left(prefix.size()), prefix))
            return true;
    }
    return false;
}

void TdiClassRef::CheckLoaded(TdiLoadedCodeResolver &script) const
{
    try {
        TdiClass *elementClass = IsInternalClassName(FElementClassName)
                                     ? script.InternalClass()
                                     : script.FindClassOfLoadedCode(ElementClassIndex, FElementClassName);
        if (!elementClass)
            RaiseDefinitionError(QStringLiteral("Class \"%1\" not registered").arg(FElementClassName));
        TClass hostClass = nullptr;
        if (ElementIsMethod)
            hostClass = script.FindMethodOfLoadedCode(elementClass, ElementIndex, FElementName)->FResultClass();
        else
            hostClass = script.FindPropertyOfLoadedCode(elementClass, ElementIndex, FElementName)->FPropertyClass();
        if (!hostClass)
            RaiseDefinitionError(QStringLiteral("Member \"%1.%2\" has no object class")
                                     .arg(elementClass->Name(), FElementName));
        // Called for its effect only: the host class behind the member is defined in the script's
        // registry under FClassName.
        script.ScripterClasses()->DefineHostClass(hostClass, FClassName);
    } catch (const Exception &e) {
        // The definition errors raised above end up here too, and leave as an internal error that
        // keeps their message after the prefix.
        RaiseInternalError(QStringLiteral("Error loading implicit class reference.\r\n") + e.Message);
    }
}

TdiClassRef *TdiClassRefs::Items(int index) const
{
    CheckListIndex(index, Count());
    return m_items[std::size_t(index)].get();
}

TdiClassRef *TdiClassRefs::Add(int classIndex, int elementIndex, int elementClassIndex, bool elementIsMethod,
                               const QString &className, const QString &elementName,
                               const QString &elementClassName)
{
    auto ref = std::make_unique<TdiClassRef>();
    ref->ClassIndex = classIndex;
    ref->ElementIndex = elementIndex;
    ref->ElementClassIndex = elementClassIndex;
    ref->ElementIsMethod = elementIsMethod;
    ref->FClassName = className;
    ref->FElementName = elementName;
    ref->FElementClassName = elementClassName;
    m_items.push_back(std::move(ref));
    // Each entry has its own heap block, so the returned pointer stays valid when the vector
    // grows; the list keeps ownership.
    return m_items.back().get();
}

// ---------------------------------------------------------------------------------------------
// Used units

TdiUsedUnit *TdiUsedUnits::Items(int index) const
{
    CheckListIndex(index, Count());
    return m_items[std::size_t(index)].get();
}

TdiUsedUnit *TdiUsedUnits::Add()
{
    m_items.push_back(std::make_unique<TdiUsedUnit>());
    return m_items.back().get();
}

TdiUsedUnit *TdiUsedUnits::FindByName(QStringView unitName) const
{
    // Searches from the front, so the first of two units with the same name wins, unlike the
    // instance searches above.
    for (const auto &u : m_items) {
        if (SameName(u->UnitName, unitName))
            return u.get();
    }
    return nullptr;
}
