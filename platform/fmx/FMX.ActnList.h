#pragma once
// Actions: a command with its text and state that controls and code can run (TAction), kept
// in a list (TActionList).

#include "FMX.Types.h"

class TActionList;

class TAction : public TFmxObject {
    Q_OBJECT
    Q_PROPERTY(QString Text READ GetText WRITE SetText)
    Q_PROPERTY(QString Hint READ GetHint WRITE SetHint)
    Q_PROPERTY(bool Enabled READ GetEnabled WRITE SetEnabled)
    Q_PROPERTY(bool Checked READ GetChecked WRITE SetChecked)
    Q_PROPERTY(bool Visible READ GetVisible WRITE SetVisible)
    Q_PROPERTY(TActionList *ActionList READ GetActionList WRITE SetActionList)
    Q_PROPERTY(TNotifyEvent OnExecute READ GetOnExecute WRITE SetOnExecute)
    Q_PROPERTY(TNotifyEvent OnUpdate READ GetOnUpdate WRITE SetOnUpdate)

public:
    explicit TAction(TComponent *owner = nullptr) : TFmxObject(owner) {}
    ~TAction() override;

    QString GetText() const { return m_text; }
    void SetText(const QString &t) { m_text = t; }
    QString GetHint() const { return m_hint; }
    void SetHint(const QString &h) { m_hint = h; }
    bool GetEnabled() const { return m_enabled; }
    void SetEnabled(bool e) { m_enabled = e; }
    bool GetChecked() const { return m_checked; }
    void SetChecked(bool c) { m_checked = c; }
    bool GetVisible() const { return m_visible; }
    void SetVisible(bool v) { m_visible = v; }
    TActionList *GetActionList() const { return m_list; }
    void SetActionList(TActionList *list);
    TNotifyEvent GetOnExecute() const { return m_onExecute; }
    void SetOnExecute(TNotifyEvent e) { m_onExecute = e; }
    TNotifyEvent GetOnUpdate() const { return m_onUpdate; }
    void SetOnUpdate(TNotifyEvent e) { m_onUpdate = e; }

    // Runs the action when enabled (after OnUpdate had its say): true when it ran.
    Q_INVOKABLE bool Execute();
    Q_INVOKABLE bool Update();

protected:
    // What running the action does; the plain action fires OnExecute.
    virtual bool DoExecute();

private:
    QString m_text, m_hint;
    bool m_enabled = true, m_checked = false, m_visible = true;
    TActionList *m_list = nullptr;
    TNotifyEvent m_onExecute, m_onUpdate;
};

class TActionList : public TFmxObject {
    Q_OBJECT
    Q_CLASSINFO("IndexedProperty:Actions", "GetAction")
    Q_PROPERTY(int ActionCount READ ActionCount)

public:
    explicit TActionList(TComponent *owner = nullptr) : TFmxObject(owner) {}
    ~TActionList() override;

    int ActionCount() const { return int(m_actions.size()); }
    // Raises EListError out of range.
    Q_INVOKABLE TAction *GetAction(int index) const;

private:
    friend class TAction;
    std::vector<TAction *> m_actions;
};
