#pragma once
// TVdNetworkFactory: the script handlers of the network components: the form's factory methods
// that make a REST client, an HTTP component, a web browser, a remote-service component and the SOAP and chat clients, and the members the script
// registration names on them. Supply() hands them to the script class supply once at start.
//
// Each member handler acts only when the called-on object has the right class. Main thread only.

class TdiVirtualMachine;

class TVdNetworkFactory {
public:
    TVdNetworkFactory() = delete;

    static void Supply();

    // The form's factory methods.
    static void NewRestProc(void *, TdiVirtualMachine *machine);
    static void AddNewHttpProc(void *, TdiVirtualMachine *machine);
    static void AddNewWebBrowserProc(void *, TdiVirtualMachine *machine);
    static void NewRemoteServiceProc(void *, TdiVirtualMachine *machine);
    static void NewOpenAIEngineProc(void *, TdiVirtualMachine *machine);
    static void NewMarvexServicesProc(void *, TdiVirtualMachine *machine);
    static void MarvexServicesCreateProc(void *, TdiVirtualMachine *machine);
    static void MarvexServicesDoOperationProc(void *, TdiVirtualMachine *machine);
    static void MarvexServicesDoOperationThreadProc(void *, TdiVirtualMachine *machine);

    // Members.
    static void RestAddHeaderProc(void *, TdiVirtualMachine *machine);
    static void RestAddQueryProc(void *, TdiVirtualMachine *machine);
    static void RestAddBodyProc(void *, TdiVirtualMachine *machine);
    static void RestExecuteProc(void *, TdiVirtualMachine *machine);
    static void RestExecuteAsyncProc(void *, TdiVirtualMachine *machine);
    static void HttpGetRequestProc(void *, TdiVirtualMachine *machine);
    static void HttpPostRequestProc(void *, TdiVirtualMachine *machine);
    static void WebBrowserNavigateProc(void *, TdiVirtualMachine *machine);
    static void RemoteServiceConnectProc(void *, TdiVirtualMachine *machine);
    static void RemoteServiceRemoteExecProc(void *, TdiVirtualMachine *machine);
    static void RemoteServiceQueryProc(void *, TdiVirtualMachine *machine);
    static void RemoteServiceExecProcProc(void *, TdiVirtualMachine *machine);
    static void RemoteServiceRefreshSessionProc(void *, TdiVirtualMachine *machine);
    static void RemoteServiceHealthProc(void *, TdiVirtualMachine *machine);
    static void OpenAISetTokenProc(void *, TdiVirtualMachine *machine);
    static void OpenAISetTemperatureProc(void *, TdiVirtualMachine *machine);
    static void OpenAISetModelProc(void *, TdiVirtualMachine *machine);
    static void OpenAISendAIMessageProc(void *, TdiVirtualMachine *machine);
};
