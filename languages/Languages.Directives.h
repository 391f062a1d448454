#pragma once
// TdiDirectiveScript: a dialect whose comments can carry the form and class directives of a
// unit ("{$FORM TMainForm, MainForm}", "{$CLASS TCustomer}" in Pascal; "#FORM ..." and
// "#CLASS ..." in Basic). The dialect's remark handler finds a directive and its argument text;
// this class applies it to the unit.
//
// The class directive makes the unit a class script: its symbol table names the class, the
// scripter registers a script class of that name whose base script is this unit ("TCustomer.
// Create" makes a script-based object running a copy of the unit), and the unit's own internal
// class gets a read-only "Self" (nil here; an object's own copy answers the object).
//
// The form directive makes the unit a form script: its design (the unit's DesignFormResource,
// else the named form file) is read into a new script form, the unit's design-time form; the
// scripter registers the form class (with a property for each named component) whose base
// script is this unit, and the form is the unit's default instance and its "Self". The engine's
// start-up must have installed a script form class.

#include "Languages.Base.h"
#include "Languages.Identifiers.h"

#include <QPointer>

class TComponent;

class TdiDirectiveScript : public TdiDialectScript {
public:
    using TdiDialectScript::TdiDialectScript;
    ~TdiDirectiveScript() override;

    virtual void ApplyClassDirective(const QString &className);
    virtual void ApplyFormDirective(const QString &className, const QString &fileName);

    // The names the last form directive gave (empty when the unit has none).
    const QString &FormClassName() const { return FFormClassName; }
    const QString &FormFileName() const { return FFormFileName; }

    // The form the form directive made (nullptr without one, or once it has been freed).
    TComponent *ScriptForm() const { return FScriptForm.data(); }

    void Clear() override;

    // The text of a form file: a plain file name (no folders, no "..") found on the
    // scripter's search path; anything else is a run-time error.
    QString LoadFormFile(const QString &fileName);

protected:
    // A form directive's argument text "CLASSNAME, FILENAME": applied, or the syntax message at
    // the position when either name is missing.
    void ApplyFormArgs(const QString &args, int pos, const QString &syntaxMessage);
    // A class directive's class name: applied, or the syntax message when it is empty.
    void ApplyClassName(const QString &className, int pos, const QString &syntaxMessage);
    // The text of a comment the parser reports, positions 1-based and inclusive.
    static QString RemarkText(const TdiSyntaxParser *parser, int startPos, int finalPos);

protected:
    // Directives are applied while the text is checked, and the routines' code depends on the
    // class or form they make: a unit that may hold one is scanned after the check.
    bool ScansWhileChecking() const override;

protected:
    // The class or form again, from the symbol table of a loaded image.
    void DefineScriptClass() override;
    void DefineScriptForm() override;

private:
    void FreeScriptForm();

    QString FFormClassName;
    QString FFormFileName;
    QPointer<TComponent> FScriptForm; // owned while it lives
    QString FScriptFormClassName;      // the class name it is the default instance under
};

