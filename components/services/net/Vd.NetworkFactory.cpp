/*
 * Gives scripts their access to the network components: plain functions that the script machine
 * calls, and the registration that makes them and their classes known. A creating function builds
 * the component, has it named and handed to the script, and returns it as an object reference. A
 * method function takes the object the script called on, checks its class, reads the arguments by
 * position and passes them on. No state is kept here between calls; what a script sets stays in
 * the component itself. Supply registers the functions and classes, and has to run before scripts
 * can find them.
 */
#include "Vd.NetworkFactory.h"

#include "Vd.NetworkComponents.h"
#include "Vd.FactorySteps.h"
#include "Vd.ScriptArgs.h"
#include "Vd.ScriptClassSupply.h"
#include "Vd.VandrelRttiBridge.h"
#include "uRest.h"

#include "diConvert.h"
#include "diVirtualMachine.h"
#include "System.ObjectOwnership.h"

namespace {

// The object the script method was called on, or null when there is none or it is of another
// class. Callers must test the result: here a function then returns an empty text or False, and a
// procedure does nothing.
template <typename T>
T *Self(TdiVirtualMachine *machine)
{
    return dynamic_cast<T *>(machine->CurrentObject());
}

// Shared by the creating functions so that a new object reaches the script as a reference inside a
// Variant. It transfers no ownership; Made has settled that before this runs.
void ReturnObject(TdiVirtualMachine *machine, const TObject *object)
{
    machine->ReturnOutputArg(ObjectToVariant(object)); // nil is the reference 0
}

// Names a new component, makes it the script's (made at its request, the script may free it
// whatever its owner) and tells the session about it; frees it when the name is refused.
template <typename T>
T *Made(T *component, const QString &name)
{
    // Naming comes first because it can fail. At this point neither the script nor the session
    // knows the component, so deleting it leaves no reference behind, and the rethrow lets the
    // caller see why the name was refused.
    try {
        TVandrelRttiBridge::SetComponentName(component, name);
    } catch (...) {
        delete component;
        throw;
    }
    GiveObjectToScript(component);
    // The hook is optional. It runs last, so whoever listens sees a component that already has its
    // name and belongs to the script.
    if (TVandrelRttiBridge::ObjectCreatedHook)
        TVandrelRttiBridge::ObjectCreatedHook(component);
    return component;
}

// A component made for the form the method was called on, which owns it (so a second one of
// the same name is refused); the web browser is also placed in argument 0 (nil: nowhere).
// Argument 0 of the others is not read.
template <typename T>
T *MadeOnForm(TdiVirtualMachine *machine)
{
    TComponent *owner = VdFactorySteps::OwnerOf(machine);
    TComponent *parent = nullptr;
    // Decided at compile time: TVdHttp is no TFmxObject, so for it neither the argument is read
    // nor the SetParent call below compiled. The argument is read before the component is made, so
    // an exception there leaves nothing to clean up.
    if constexpr (std::is_base_of_v<TFmxObject, T>)
        parent = VdFactorySteps::ParentArg(machine);
    auto *component = new T(owner);
    if constexpr (std::is_base_of_v<TFmxObject, T>)
        if (auto *fmxParent = dynamic_cast<TFmxObject *>(parent))
            component->SetParent(fmxParent);
    return Made(component, VdArgs::Str(machine, 1));
}

} // namespace

void TVdNetworkFactory::NewRestProc(void *, TdiVirtualMachine *machine)
{
    // No form is passed as owner here, unlike the components made by MadeOnForm, so argument 0 is
    // the name and not a parent.
    ReturnObject(machine, Made(new TVDRest, VdArgs::Str(machine, 0)));
}

void TVdNetworkFactory::AddNewHttpProc(void *, TdiVirtualMachine *machine)
{
    ReturnObject(machine, MadeOnForm<TVdHttp>(machine));
}

void TVdNetworkFactory::AddNewWebBrowserProc(void *, TdiVirtualMachine *machine)
{
    ReturnObject(machine, MadeOnForm<TVdWebBrowser>(machine));
}

void TVdNetworkFactory::NewRemoteServiceProc(void *, TdiVirtualMachine *machine)
{
    // Owned by the form it is made on; its name is also the service it looks up.
    auto *service = new TvdRemoteService(VdFactorySteps::OwnerOf(machine));
    // Set before Made, so the creation hook already finds the service name filled in.
    service->RemoteServiceName = VdArgs::Str(machine, 0);
    ReturnObject(machine, Made(service, VdArgs::Str(machine, 0)));
}

void TVdNetworkFactory::NewOpenAIEngineProc(void *, TdiVirtualMachine *machine)
{
    auto *engine = new TvdOpenAIEngine(VdFactorySteps::OwnerOf(machine));
    ReturnObject(machine, Made(engine, VdArgs::Str(machine, 0)));
}

void TVdNetworkFactory::NewMarvexServicesProc(void *, TdiVirtualMachine *machine)
{
    auto *services = new TvdMarvexServices(VdFactorySteps::OwnerOf(machine));
    ReturnObject(machine, Made(services, VdArgs::Str(machine, 0)));
}

void TVdNetworkFactory::MarvexServicesCreateProc(void *, TdiVirtualMachine *machine)
{
    // Made without an owner, so no form frees this one; that is left to the script that asked for
    // it.
    ReturnObject(machine, Made(new TvdMarvexServices, QString()));
}

void TVdNetworkFactory::MarvexServicesDoOperationProc(void *, TdiVirtualMachine *machine)
{
    auto *services = Self<TvdMarvexServices>(machine);
    // An error raised by DoOperation passes through before the output argument is set, so the
    // script gets the exception and not an empty text.
    machine->ReturnOutputArg(Variant(services ? services->DoOperation(VdArgs::Str(machine, 0)) : QString()));
}

void TVdNetworkFactory::MarvexServicesDoOperationThreadProc(void *, TdiVirtualMachine *machine)
{
    // Argument 1 names the routine for completion, argument 2 the one for errors. Nothing is
    // returned here, as the call comes back before the outcome is known.
    if (auto *services = Self<TvdMarvexServices>(machine))
        services->DoOperationThread(VdArgs::Str(machine, 0), VdArgs::Str(machine, 1), VdArgs::Str(machine, 2));
}

void TVdNetworkFactory::RestAddHeaderProc(void *, TdiVirtualMachine *machine)
{
    if (auto *rest = Self<TVDRest>(machine))
        rest->AddHeader(VdArgs::Str(machine, 0), VdArgs::Str(machine, 1));
}

void TVdNetworkFactory::RestAddQueryProc(void *, TdiVirtualMachine *machine)
{
    if (auto *rest = Self<TVDRest>(machine))
        rest->AddQuery(VdArgs::Str(machine, 0), VdArgs::Str(machine, 1));
}

void TVdNetworkFactory::RestAddBodyProc(void *, TdiVirtualMachine *machine)
{
    if (auto *rest = Self<TVDRest>(machine))
        rest->AddBody(VdArgs::Str(machine, 0), VdArgs::Str(machine, 1));
}

void TVdNetworkFactory::RestExecuteProc(void *, TdiVirtualMachine *machine)
{
    if (auto *rest = Self<TVDRest>(machine))
        rest->Execute();
}

void TVdNetworkFactory::RestExecuteAsyncProc(void *, TdiVirtualMachine *machine)
{
    if (auto *rest = Self<TVDRest>(machine))
        rest->ExecuteAsync();
}

void TVdNetworkFactory::HttpGetRequestProc(void *, TdiVirtualMachine *machine)
{
    auto *http = Self<TVdHttp>(machine);
    machine->ReturnOutputArg(Variant(http ? http->GetRequest(VdArgs::Str(machine, 0)) : QString()));
}

void TVdNetworkFactory::HttpPostRequestProc(void *, TdiVirtualMachine *machine)
{
    auto *http = Self<TVdHttp>(machine);
    // The function must still return a value when the object is of the wrong class, hence the
    // explicit empty text before leaving.
    if (!http) {
        machine->ReturnOutputArg(Variant(QString()));
        return;
    }
    TStringList fields;
    // Splits the text into one form entry per line: "a=1", a line break and "b=2" become two
    // fields. A value that itself holds a line break is therefore cut into two entries. The list
    // lives only for this call, which is enough because PostRequest hands back the reply directly.
    fields.SetText(VdArgs::Str(machine, 1));
    machine->ReturnOutputArg(Variant(http->PostRequest(VdArgs::Str(machine, 0), &fields)));
}

void TVdNetworkFactory::WebBrowserNavigateProc(void *, TdiVirtualMachine *machine)
{
    // Goes through NavigateText and not the browser's own navigation, so a script may pass a
    // Markdown link, an address without a scheme or blank text.
    if (auto *browser = Self<TVdWebBrowser>(machine))
        browser->NavigateText(VdArgs::Str(machine, 0));
}

void TVdNetworkFactory::RemoteServiceConnectProc(void *, TdiVirtualMachine *machine)
{
    auto *service = Self<TvdRemoteService>(machine);
    // The && keeps Connect from being called on null, so False stands for a failed connection as
    // well as for an object of another class.
    machine->ReturnOutputArg(Variant(service && service->Connect()));
}

void TVdNetworkFactory::RemoteServiceRefreshSessionProc(void *, TdiVirtualMachine *machine)
{
    auto *service = Self<TvdRemoteService>(machine);
    machine->ReturnOutputArg(Variant(service && service->RefreshSession()));
}

void TVdNetworkFactory::RemoteServiceRemoteExecProc(void *, TdiVirtualMachine *machine)
{
    auto *service = Self<TvdRemoteService>(machine);
    machine->ReturnOutputArg(
        Variant(service ? service->RemoteExec(VdArgs::Str(machine, 0), VdArgs::Str(machine, 1)) : QString()));
}

void TVdNetworkFactory::RemoteServiceQueryProc(void *, TdiVirtualMachine *machine)
{
    auto *service = Self<TvdRemoteService>(machine);
    machine->ReturnOutputArg(Variant(service ? service->Query(VdArgs::Str(machine, 0)) : QString()));
}

void TVdNetworkFactory::RemoteServiceExecProcProc(void *, TdiVirtualMachine *machine)
{
    auto *service = Self<TvdRemoteService>(machine);
    machine->ReturnOutputArg(
        Variant(service ? service->ExecProc(VdArgs::Str(machine, 0), VdArgs::Str(machine, 1)) : QString()));
}

void TVdNetworkFactory::RemoteServiceHealthProc(void *, TdiVirtualMachine *machine)
{
    auto *service = Self<TvdRemoteService>(machine);
    machine->ReturnOutputArg(Variant(service ? service->Health() : QString()));
}

void TVdNetworkFactory::OpenAISetTokenProc(void *, TdiVirtualMachine *machine)
{
    if (auto *engine = Self<TvdOpenAIEngine>(machine))
        engine->SetToken(VdArgs::Str(machine, 0));
}

void TVdNetworkFactory::OpenAISetTemperatureProc(void *, TdiVirtualMachine *machine)
{
    // The engine keeps a float, so a script's 0.7 is held as about 0.69999999 and should not be
    // compared for equality after reading it back.
    if (auto *engine = Self<TvdOpenAIEngine>(machine))
        engine->SetTemperature(float(VdArgs::Float(machine, 0)));
}

void TVdNetworkFactory::OpenAISetModelProc(void *, TdiVirtualMachine *machine)
{
    if (auto *engine = Self<TvdOpenAIEngine>(machine))
        engine->SetModel(VdArgs::Str(machine, 0));
}

void TVdNetworkFactory::OpenAISendAIMessageProc(void *, TdiVirtualMachine *machine)
{
    auto *engine = Self<TvdOpenAIEngine>(machine);
    // An empty text can mean a failed request, which the script tells apart by reading LastError.
    // A reply with a malformed choice raises instead, and the exception passes through here.
    machine->ReturnOutputArg(Variant(engine ? engine->SendAIMessage(VdArgs::Str(machine, 0)) : QString()));
}

void TVdNetworkFactory::Supply()
{
    using F = TVdNetworkFactory;
    // Pairs each registered name with its function. The compiler does not check the text against
    // the pointer, so a new function needs its own row here and a renamed one needs both halves
    // changed.
    const struct {
        const char16_t *Name;
        TGenericProcCode Code;
    } procs[] = {
        {u"NewRestProc", &F::NewRestProc},
        {u"AddNewHttpProc", &F::AddNewHttpProc},
        {u"AddNewWebBrowserProc", &F::AddNewWebBrowserProc},
        {u"RestAddHeaderProc", &F::RestAddHeaderProc},
        {u"RestAddQueryProc", &F::RestAddQueryProc},
        {u"RestAddBodyProc", &F::RestAddBodyProc},
        {u"RestExecuteProc", &F::RestExecuteProc},
        {u"RestExecuteAsyncProc", &F::RestExecuteAsyncProc},
        {u"HttpGetRequestProc", &F::HttpGetRequestProc},
        {u"HttpPostRequestProc", &F::HttpPostRequestProc},
        {u"WebBrowserNavigateProc", &F::WebBrowserNavigateProc},
        {u"NewRemoteServiceProc", &F::NewRemoteServiceProc},
        {u"NewOpenAIEngineProc", &F::NewOpenAIEngineProc},
        {u"NewMarvexServicesProc", &F::NewMarvexServicesProc},
        {u"MarvexServicesCreateProc", &F::MarvexServicesCreateProc},
        {u"MarvexServicesDoOperationProc", &F::MarvexServicesDoOperationProc},
        {u"MarvexServicesDoOperationThreadProc", &F::MarvexServicesDoOperationThreadProc},
        {u"RemoteServiceConnectProc", &F::RemoteServiceConnectProc},
        {u"RemoteServiceRemoteExecProc", &F::RemoteServiceRemoteExecProc},
        {u"RemoteServiceQueryProc", &F::RemoteServiceQueryProc},
        {u"RemoteServiceExecProcProc", &F::RemoteServiceExecProcProc},
        {u"RemoteServiceRefreshSessionProc", &F::RemoteServiceRefreshSessionProc},
        {u"RemoteServiceHealthProc", &F::RemoteServiceHealthProc},
        {u"OpenAISetTokenProc", &F::OpenAISetTokenProc},
        {u"OpenAISetTemperatureProc", &F::OpenAISetTemperatureProc},
        {u"OpenAISetModelProc", &F::OpenAISetModelProc},
        {u"OpenAISendAIMessageProc", &F::OpenAISendAIMessageProc},
    };
    // Each name gets the factory's prefix, so "NewRestProc" is registered as
    // "TVdNetworkFactory.NewRestProc".
    for (const auto &p : procs)
        TVdScriptClassSupply::AddProc(QStringLiteral("TVdNetworkFactory.") + QString::fromUtf16(p.Name), p.Code,
                                      TVandrelRttiBridge::ProcData());

    TVdScriptClassSupply::AddClass(QStringLiteral("TVDRest"), &TVDRest::staticMetaObject);
    TVdScriptClassSupply::AddClass(QStringLiteral("TVdHttp"), &TVdHttp::staticMetaObject);
    TVdScriptClassSupply::AddClass(QStringLiteral("TVdWebBrowser"), &TVdWebBrowser::staticMetaObject);
    TVdScriptClassSupply::AddClass(QStringLiteral("TvdRemoteService"), &TvdRemoteService::staticMetaObject);
    TVdScriptClassSupply::AddClass(QStringLiteral("TvdOpenAIEngine"), &TvdOpenAIEngine::staticMetaObject);
    TVdScriptClassSupply::AddClass(QStringLiteral("TvdMarvexServices"), &TvdMarvexServices::staticMetaObject);
    // No function here creates this class. It is registered because scripts reach an instance
    // through the KorvaneService property of TvdMarvexServices.
    TVdScriptClassSupply::AddClass(QStringLiteral("KorvaneWebServiceSoap"), &KorvaneWebServiceSoap::staticMetaObject);
}
