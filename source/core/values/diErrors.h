#pragma once
// The engine's exception classes and the routines that raise them.

#include "System.SysUtils.h"

class TdiDirova;

VD_DECLARE_EXCEPTION(EdiRuntimeError, Exception)
VD_DECLARE_EXCEPTION(EdiCompileError, Exception)
VD_DECLARE_EXCEPTION(EdiInternalError, Exception)
VD_DECLARE_EXCEPTION(EdiDirovaInfoError, Exception)
VD_DECLARE_EXCEPTION(EdiDefinitionError, Exception)
VD_DECLARE_EXCEPTION(EdiDirovaerFatal, Exception)

// A script failure as the host sees it: the formatted message plus where it happened.
class EdiDirovaerRuntime : public Exception {
public:
    // Message: "RUNTIME ERROR\r\n<msg>\r\nPosition: <row>, <col>"; msg is kept as OriginalMessage.
    EdiDirovaerRuntime(TdiDirova *script, int row, int col, const QString &msg);
    const char *ClassName() const override { return "EdiDirovaerRuntime"; }

    TdiDirova *Script = nullptr;
    int Col = 0;
    int Row = 0;
    QString OriginalMessage;
    // What a script's except part sees of this error (LastExceptionMessage and its class): the
    // failure as it was raised, before any machine wrapped it into this text. Set by the machine
    // that raised it; empty for errors raised elsewhere.
    QString ScriptMessage;
    QString ScriptClassName;
    // The machine that already recorded the failure this error replaced (not owned).
    const void *RecordedBy = nullptr;
};

[[noreturn]] void RaiseScripterFatal(const QString &msg);
[[noreturn]] void RaiseRuntimeError(const QString &msg);
[[noreturn]] void RaiseScriptInfoError(const QString &msg);  // "ScriptInfo ERROR\r\n" + msg
[[noreturn]] void RaiseDefinitionError(const QString &msg);  // "Definition ERROR\r\n" + msg
[[noreturn]] void RaiseInternalError(const QString &msg);    // "INTERNAL ERROR\r\n" + msg
[[noreturn]] void RaiseMachineClassMissing();
[[noreturn]] void RaiseScriptFormClassMissing();
