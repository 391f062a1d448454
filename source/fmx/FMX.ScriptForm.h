#pragma once
// Script forms: the form every instance of a script form class is made of, the loader that
// fills one from its unit's form design, and the factory scripts create them through.
//
// A form unit ("{$FORM TMainForm, MainForm}") carries a form design. "TMainForm.Create(AOwner)"
// in a script asks the factory for a new TScriptForm: it gets a run script of its own (a copy of
// the form unit, see diScriptBaseObject.h), then the loader reads the design into it. Events
// in the design ("OnClick = Button1Click") name routines of the run script: the reader cannot
// find them as methods of the form, so the loader collects them in SaveEvents and binds them
// through the scripter's event broker once the design is read. SaveProps lines are applied
// after reading, Position and BorderStyle last of all.

#include "FMX.Forms.h"
#include "diDirova.ScriptBased.h"

#include <QMetaEnum>
#include <QMetaProperty>

#include <functional>

class TdiDirova;
class TdiVirtualMachine;

VD_DECLARE_EXCEPTION(EAssertionFailed, Exception)

// A string list as a published property: a design writes it as "SaveProps.Strings = (...)".
class TScriptFormStrings : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QStringList Strings READ GetStrings WRITE SetStrings)

public:
    TStringList &List() { return FList; }
    QStringList GetStrings() const;
    void SetStrings(const QStringList &lines); // replaces the content

private:
    TStringList FList;
};

class TScriptForm : public TForm, public IScriptBasedForm {
    Q_OBJECT
    Q_PROPERTY(TScriptFormStrings *SaveProps READ SavePropsHolder)
    Q_PROPERTY(TScriptFormStrings *SaveEvents READ SaveEventsHolder)

public:
    // A form without a run script; hidden, with SaveProps holding "Visible=False".
    explicit TScriptForm(TComponent *owner = nullptr);
    ~TScriptForm() override;

    // Gives the form its run script (made by machine's running constructor) and reads the
    // run script's form design into it. Derived form classes may extend it.
    virtual void LoadFromScript(TdiVirtualMachine *machine);

    // Called when the form has read its design.
    void ReadState();

    TdiDirova *DesignScript() const { return FDesignScript; }
    void SetDesignScript(TdiDirova *script) { FDesignScript = script; }

    // IScriptBasedForm
    TdiDirova *GetRunScript() const override { return FRunScript; }
    void SetRunScript(TdiDirova *script) override;
    TStrings &GetSaveProps() override { return FSaveProps->List(); }
    TStrings &GetSaveEvents() override { return FSaveEvents->List(); }
    TComponent *GetForm() override { return this; }
    void SetOnReadState(std::function<void()> handler) override { FOnReadState = std::move(handler); }

    TScriptFormStrings *SavePropsHolder() const { return FSaveProps; }
    TScriptFormStrings *SaveEventsHolder() const { return FSaveEvents; }

private:
    TdiDirova *FRunScript = nullptr; // owned
    TdiDirova *FDesignScript = nullptr;
    TScriptFormStrings *FSaveProps;
    TScriptFormStrings *FSaveEvents;
    std::function<void()> FOnReadState;
};

// Fills a script form from a form design; lives for one load.
class TScriptFormLoader {
public:
    explicit TScriptFormLoader(IScriptBasedForm *form);
    ~TScriptFormLoader();
    TScriptFormLoader(const TScriptFormLoader &) = delete;
    TScriptFormLoader &operator=(const TScriptFormLoader &) = delete;

    // Reads the design into the form. With loadEvents, event properties naming routines are
    // collected in SaveEvents and bound to the run script's routines; without, they are errors.
    void LoadFormResource(const QString &resource, bool loadEvents);

    // The bits of a set written "[a, b]": names trimmed, "[]" (or anything of two characters
    // or fewer) empty. An unknown name raises EReadError naming it.
    static int ParseSet(const QString &text, const QMetaEnum &elementType);

private:
    void ReaderFindMethod(const QString &methodName);
    bool ReaderError(const QString &message);
    void FormReadState();
    void BindSavedEvents();
    void BindEvent(const QString &componentName, const QString &eventName, const QString &routineName);
    void ApplySavedProps(bool positionAndBorder);
    void ApplyProp(const QMetaProperty &property, const QString &value);
    TComponent *FindPropComponent(const QString &name) const;

    IScriptBasedForm *FForm;
    QString FLastSearchedMethod;
};

// Makes the instances of the default script form class.
class TFMXScriptFormFactory : public TScriptFormFactory {
public:
    TComponent *CreateScriptForm(TComponent *owner, TdiVirtualMachine *machine) override;
    void LoadFormDesign(IScriptBasedForm *form, const QString &design, bool loadEvents) override;
};
