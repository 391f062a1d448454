// Engine start-up.

#include "FMX.ScripterInit.h"

#include "diScriptBaseObject.h"
#include "FMX.ScriptForm.h"
#include "FMX.ScripterMachine.h"
#include "diClasses.h"
#include "diCode.h"
#include "diEvents.h"
#include "diLibrary.h"
#include "diScripter.h"

void InitializeScripterEngine()
{
    static const bool done = [] {
        // The engine's globals are made on first use; making them here keeps the first
        // scripter's start cheap and fixes their order.
        (void)CoreConst(coNull);
        (void)GlobalEventAdapters();
        RegisterStandardEventAdapters();
        (void)GlobalLibraryList();
        (void)GenericVariantClass();

        TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TScripterMachine>);
        // Not in the class-name registry: a form design cannot make forms inside itself.
        static const TComponentClass formClass{QStringLiteral("TScriptForm"), &TScriptForm::staticMetaObject,
                                               [](TComponent *owner) -> TComponent * { return new TScriptForm(owner); }};
        SetDefaultScriptFormClass(&formClass);
        static const TScriptBaseObjectClass objectClass{
            QStringLiteral("TScriptBaseObject"), &TScriptBaseObject::staticMetaObject,
            [](TdiVirtualMachine *machine) -> TObject * { return TScriptBaseObject::CreateFromScript(machine); }};
        SetDefaultScriptBaseObjectClass(&objectClass);
        static TFMXScriptFormFactory factory;
        SetScriptFormFactory(&factory);
        return true;
    }();
    (void)done;
}
