/*
 * Runs script units against a scripter whose TForm members are bound to the native bridge
 * procedures, so tests can check the effect on real forms. Constructing the host registers the
 * event types and then defines the class; after that, each Run adds, selects, compiles and
 * executes one unit. Scripts hand forms back by passing them to ShowMessage: the number lands in
 * the dialog log, and FormFromText turns it into a pointer. Closed forms are freed later, so tests
 * call ProcessDeferred before they check that one is gone. The bridge's navigation history is
 * static and outlives a host, so the destructor clears it.
 */
#pragma once
// A scripter whose TForm class carries the script form members (what the central registration
// gives every project), for running small Pascal units that make and drive forms.

#include "EngineTexts.h"
#include "Vd.VandrelRttiBridge.Events.h"
#include "Vd.VandrelRttiBridge.Forms.h"
#include "Vd.VandrelRttiBridge.h"

#include "diConvert.h"
#include "diVirtualMachine.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

// Member order matters: dialogs is built before the scripter and destroyed after it, so the log is
// there for the scripter's whole life.
class TScriptFormHost {
public:
    TScriptFormHost()
    {
        RegisterScriptEventTypes();
        TClass form = &TForm::staticMetaObject;
        TdiClass *c = scripter.DefineClassByRTTI(form, QStringLiteral("TForm"));
        using F = TVdFormBridge;
        using E = TVdEventBridge;
        // The only class method here: scripts call it on TForm itself, and the result is typed as
        // TForm.
        Method(c, "Create", 1, tkClass, &F::FormCreateProc, true, form);
        for (const char *name : {"Show", "Run", "vdShow", "RunModal"})
            Method(c, name, 0, tkNone, &F::FormShowProc);
        // In scripts, Hide is bound to the same procedure as Close, so it closes the form, unlike
        // the native Hide() that tests call on the form object.
        for (const char *name : {"Hide", "Close", "vdHide"})
            Method(c, name, 0, tkNone, &F::FormCloseProc);
        Method(c, "vdSetCaption", 1, tkNone, &F::FormVdSetCaptionProc);
        Method(c, "vdFindComponent", 1, tkClass, &F::FormFindComponentProc, false, &TComponent::staticMetaObject);
        Method(c, "SetFormColor", 3, tkNone, &F::SetFormColorProc);
        Method(c, "AddNewEvent", 3, tkNone, &E::AddNewEventProc);
        Method(c, "BtnGoBackClick", 1, tkNone, &F::FormBtnGoBackClickProc);
        Method(c, "AddNewGridBinding", 3, tkNone, &F::FormAddNewGridBindingProc);
        Method(c, "vdIsIntersectsAny", 2, tkVariant, &F::FormVdIsIntersectsAnyProc);
        Method(c, "vdIsIntersectsWith", 2, tkVariant, &F::FormVdIsIntersectsWithProc);
        Method(c, "vdIsIntersectsList", 2, tkClass, &F::FormVdIsIntersectsListProc);
        Method(c, "vdSQLDateTimeToDateTime", 1, tkFloat, &F::FormVdSQLDateTimeToDateTimeProc);
        Method(c, "vdDateTimeToSQLStr", 1, tkString, &F::FormVdDateTimeToSQLStrProc);
        Method(c, "AddAssetFromUrl", 1, tkNone, &F::FormAddAssetFromUrlProc);
        Method(c, "SetFormBGImage", 1, tkNone, &F::FormSetBGImageProc);
        Prop(c, "Caption", tkString, &F::FormCaptionGetProc, &F::FormCaptionSetProc);
        Prop(c, "VdSender", tkClass, &E::VdSenderGetProc, &E::VdSenderSetProc);
        // A null setter leaves the property with a getter only; BtnGoBack below is defined the
        // same way.
        Prop(c, "vdSenderRow", tkInteger, &E::VdSenderRowGetProc, nullptr);
        Prop(c, "vdTopBarVolume", tkVariant, &F::FormTopBarVolumeGetProc, &F::FormTopBarVolumeSetProc);
        for (const char *name : {"vdSenderCol", "vdCanClose", "vdSenderKey", "vdSenderMousePosX", "vdTopic",
                                 "vdFormGestureEvent", "vdObjectGestureEvent"})
            Prop(c, name, tkVariant, &E::LegacyFormValueGetProc, &E::LegacyFormValueSetProc);
        Prop(c, "BtnGoBack", tkClass, &F::FormNamedComponentGetProc, nullptr);
    }

    ~TScriptFormHost()
    {
        // The destructor's body runs before the members are destroyed, so the scripter still
        // exists while the bridge lets go of its objects.
        TVandrelRttiBridge::ReleaseAll();
        TVdFormBridge::ClearFormNavHistory();
    }

    // Makes obj visible to the units under name.
    void Expose(const char *name, TObject *obj) { scripter.AddObject(QString::fromLatin1(name), obj); }

    // Compiles and runs a unit (Pascal unless told); the unit stays for its events.
    TdiDirova *Run(const QString &source, TVdScriptLanguage language = slMRVPascal)
    {
        // The unit is stored before it is compiled and executed, so it stays reachable when either
        // step throws. Exceptions are not caught here and go on to the caller.
        unit = scripter.AddScriptOf(language, source);
        scripter.SetCurrentScript(unit);
        scripter.Compile();
        scripter.Execute();
        return unit;
    }

    // The text of every ShowMessage so far.
    const QStringList &Shown() const { return dialogs.Shown; }

    TAnsweringDialogs dialogs;
    TVdScripter scripter;
    TdiDirova *unit = nullptr;

private:
    static void Method(TdiClass *c, const char *name, int args, TdiTypeKind result, TGenericProcCode proc,
                       bool classMethod = false, TClass resultClass = nullptr)
    {
        c->DefineMethod(QString::fromLatin1(name), args, result, resultClass, TGenericProc{proc, &s_tag}, classMethod,
                        args);
    }
    static void Prop(TdiClass *c, const char *name, TdiTypeKind kind, TGenericProcCode get, TGenericProcCode set)
    {
        // The tag goes only with a real procedure, so an absent getter or setter is null in both
        // parts.
        c->DefineProp(QString::fromLatin1(name), kind, TGenericProc{get, get ? &s_tag : nullptr},
                      TGenericProc{set, set ? &s_tag : nullptr});
    }
    // Only its address is used, as the data pointer paired with each procedure; its value is not
    // read.
    static inline char s_tag;
};

// The form a script made, from the number it logged with ShowMessage.
inline TCommonCustomForm *FormFromText(const QString &text)
{
    // Text that is not a number converts to handle 0, so pass only messages that a script made
    // from a form.
    return ObjectFromHandle<TCommonCustomForm>(text.toLongLong());
}

// Lets deferred frees (forms released on close) happen.
inline void ProcessDeferred()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}
