#pragma once
// The MQTT part of the network factory: the script form's creation procedures
// "AddNewMqttClient", "NewMQTT" and "AddNewMQTTConnection", and the explicit script members of
// "TvdMQTTClient" and "TvdMQTT". Supply hands both classes and every procedure to the script
// class supply under the names the registration tables use ("TVdNetworkFactory.<name>").
//
// A creation procedure that fails to name its component frees it again, so nothing half-made is
// left on the form; "NewMQTT" turns the client GUID into a valid name ("MQTT_" + the GUID with
// every character outside A-Z, a-z, 0-9 and "_" replaced by "_"). A member procedure called on
// an object of another class does nothing and returns no value.

#include <QString>

class TdiVirtualMachine;

class TVdMQTTNetworkFactory {
public:
    TVdMQTTNetworkFactory() = delete;

    static void Supply();

    // "MQTT_" + the client GUID, made a valid component name.
    static QString ChannelComponentName(const QString &clientGuid);

    static void AddNewMqttClientProc(void *, TdiVirtualMachine *m);
    static void NewMQTTProc(void *, TdiVirtualMachine *m);
    static void AddNewMQTTConnectionProc(void *, TdiVirtualMachine *m);

    static void MqttConnectProc(void *, TdiVirtualMachine *m);
    static void MqttDisconnectProc(void *, TdiVirtualMachine *m);
    static void MqttSubscribeProc(void *, TdiVirtualMachine *m);
    static void MqttUnsubscribeProc(void *, TdiVirtualMachine *m);
    static void MqttPublishProc(void *, TdiVirtualMachine *m);
    static void MqttSendProc(void *, TdiVirtualMachine *m);
    static void OldMqttConnectProc(void *, TdiVirtualMachine *m);
    static void OldMqttDisconnectProc(void *, TdiVirtualMachine *m);
    static void OldMqttPublishProc(void *, TdiVirtualMachine *m);
    static void OldMqttSendProc(void *, TdiVirtualMachine *m);
};
