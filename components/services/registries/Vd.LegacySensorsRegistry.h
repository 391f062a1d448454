#pragma once
// TVdLegacySensorsRegistry: the location manager and the motion sensors for scripts.

class TdiCustomScripter;

class TVdLegacySensorsRegistry {
public:
    TVdLegacySensorsRegistry() = delete;
    // "TVdLocationManager", "TVdMotionSensor" (with the property Active) and "TCustomMotionSensor".
    static void RegisterTo(TdiCustomScripter *scripter);
    // Once at start: the global object's location manager is a TVdLocationManager.
    static void Install();
};
