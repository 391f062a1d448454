#pragma once
// The machines of one script unit. The unit owns them; Add makes one of the machine class the
// scripter was given at start-up.

#include "diVirtualMachine.h"

#include <memory>
#include <vector>

// A machine class: makes a machine of that class for a script.
using TdiVirtualMachineClass = std::unique_ptr<TdiVirtualMachine> (*)(IdiScriptHost *script);

template <typename TMachine>
std::unique_ptr<TdiVirtualMachine> MachineClassOf(IdiScriptHost *script)
{
    return std::make_unique<TMachine>(script);
}

class TdiVirtualMachines {
public:
    TdiVirtualMachines(IdiScriptHost *owner, TdiVirtualMachineClass machineClass)
        : m_owner(owner), m_machineClass(machineClass) {}

    // Raises the internal error about the missing start-up unit when no machine class was set.
    TdiVirtualMachine *Add();
    int Count() const { return int(m_items.size()); }
    TdiVirtualMachine *Items(int index) const { return m_items.at(std::size_t(index)).get(); }
    void Clear() { m_items.clear(); }

private:
    IdiScriptHost *m_owner;
    TdiVirtualMachineClass m_machineClass;
    std::vector<std::unique_ptr<TdiVirtualMachine>> m_items;
};
