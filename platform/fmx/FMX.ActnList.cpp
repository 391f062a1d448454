/*
 * Links an action with at most one list, SetActionList changing both sides and both destructors
 * going through it, and runs the update handler before the execute handler.
 */
#include "FMX.ActnList.h"

#include <QPointer>

TAction::~TAction()
{
    SetActionList(nullptr);
}

void TAction::SetActionList(TActionList *list)
{
    if (list == m_list)
        return;
    if (m_list)
        std::erase(m_list->m_actions, this);
    m_list = list;
    if (m_list)
        m_list->m_actions.push_back(this);
}

bool TAction::Update()
{
    if (!m_onUpdate)
        return false;
    m_onUpdate(this);
    return true;
}

bool TAction::Execute()
{
    // The update handler may free this action or change its enabled state, so both are looked at
    // only afterwards.
    QPointer<TAction> self(this);
    Update();
    if (!self || IsDestroying() || !m_enabled)
        return false;
    return DoExecute();
}

bool TAction::DoExecute()
{
    if (!m_onExecute)
        return false;
    m_onExecute(this);
    return true;
}

TActionList::~TActionList()
{
    // Loops over a copy, since SetActionList erases from m_actions.
    for (TAction *action : std::vector<TAction *>(m_actions))
        action->SetActionList(nullptr);
}

TAction *TActionList::GetAction(int index) const
{
    if (index < 0 || index >= ActionCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_actions[std::size_t(index)];
}
