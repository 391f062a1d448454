#pragma once
// TVdLegacyInfrastructureRegistry: the basis control, the Python engines, the share service and
// the value box for scripts, and the event kinds tbeOnClick (0) to tbeOnKeyDown (39) as global
// constants.

#include <span>

class TdiCustomScripter;
struct TdiConstantRow;

class TVdLegacyInfrastructureRegistry {
public:
    TVdLegacyInfrastructureRegistry() = delete;
    static void RegisterTo(TdiCustomScripter *scripter);
    // The 40 event-kind constants, in their order.
    static std::span<const TdiConstantRow> EventConstants();
};
