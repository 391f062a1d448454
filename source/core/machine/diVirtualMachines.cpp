/*
 * Builds machines through a factory pointer and keeps ownership.
 */
#include "diVirtualMachines.h"

TdiVirtualMachine *TdiVirtualMachines::Add()
{
    if (!m_machineClass)
        RaiseMachineClassMissing();
    m_items.push_back(m_machineClass(m_owner));
    // Stays valid as the list grows, until Clear.
    return m_items.back().get();
}
