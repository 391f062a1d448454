// The engine's exception classes and raisers.

#include "diErrors.h"

// Lays out the texts of the engine's exceptions and throws them. The constructor keeps the bare
// text and the position beside the formatted message; the raisers put a heading in front where
// their exception has one. All three values go into one arg call, which substitutes in a single
// pass, so a "%2" inside msg stays as written.
EdiDirovaerRuntime::EdiDirovaerRuntime(TdiDirova *script, int row, int col, const QString &msg)
    : Exception(QStringLiteral("RUNTIME ERROR\r\n%1\r\nPosition: %2, %3").arg(msg, QString::number(row), QString::number(col))),
      Script(script), Col(col), Row(row), OriginalMessage(msg)
{
}

void RaiseScripterFatal(const QString &msg)
{
    throw EdiDirovaerFatal(msg);
}

void RaiseRuntimeError(const QString &msg)
{
    throw EdiRuntimeError(msg);
}

void RaiseScriptInfoError(const QString &msg)
{
    throw EdiDirovaInfoError(QStringLiteral("ScriptInfo ERROR\r\n") + msg);
}

void RaiseDefinitionError(const QString &msg)
{
    throw EdiDefinitionError(QStringLiteral("Definition ERROR\r\n") + msg);
}

void RaiseInternalError(const QString &msg)
{
    throw EdiInternalError(QStringLiteral("INTERNAL ERROR\r\n") + msg);
}

// Goes through RaiseInternalError, so it arrives as EdiInternalError under that heading.
void RaiseMachineClassMissing()
{
    RaiseInternalError(QStringLiteral(
        "Virtual Machine class not specified. Please add unit \"ScripterInit\" to the uses clause of your application"));
}

void RaiseScriptFormClassMissing()
{
    RaiseInternalError(QStringLiteral(
        "DefaultScriptFormClass class not specified. Please add unit \"ScripterInit\" to the uses clause of your application"));
}
