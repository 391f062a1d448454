// Basic expressions: integer literals up to the unsigned 64-bit range, and New, which makes an
// object through its class's Create method.

#include "Languages.Basic.h"

#include "diScripter.h"

#include "System.SysUtils.h"

void TdiBasicScript::RealAfter(TNoTerminalNode *node)
{
    const QString token = node->InputToken();
    bool ok = false;
    if (node->Nodes.Count() == 0) {
        const qint64 value = token.toLongLong(&ok, 10);
        if (ok) {
            Emit(inPushInteger)->valueInt64 = value;
            return;
        }
        // Beyond the signed range: an unsigned value, marked for the machine.
        const quint64 unsignedValue = token.toULongLong(&ok, 10);
        if (!ok || token.startsWith(QLatin1Char('-'))) {
            LiteralError(QStringLiteral("'%1' is not a valid integer value").arg(token));
            Emit(inPushInteger);
            return;
        }
        TSimplifiedCode *code = Emit(inPushInteger);
        code->valueUInt64 = unsignedValue;
        code->vByte = 1;
        return;
    }
    // The grammar admits only well-formed numbers here; "." is the decimal point whatever the locale.
    Emit(inPushDouble)->vDouble = token.toDouble(&ok);
}

void TdiBasicScript::NewCallCodeBefore(TNoTerminalNode *node)
{
    // <new_call>: the word new, the class name, the argument list and this code node.
    const TNoTerminalNode *element = node->ParentNode();
    const TNoTerminalNode *argList = element->Nodes[1];
    TElement e;
    e.Node = node;
    e.Name = PopStackString(stIdentifierList);
    e.Operation = doRead;
    e.ArgCount = argList->Nodes.Count();
    e.HasArgList = e.ArgCount > 0 || !Trim(argList->InputToken()).isEmpty();
    e.IsNewClause = true;
    FCurrentClass = nullptr;
    FIsClassReference = false;

    auto lookupCreate = [this, &e] {
        TdiClass *c = Scripter() ? Scripter()->Classes().ClassByName(e.Name) : nullptr;
        if (!c)
            return false;
        FIsClassReference = true;
        TdiMethod *create = c->ClassMethodByName(u"Create");
        if (!create)
            return false;
        e.Name = create->Name();
        e.Method = create;
        e.InstanceIndex = -1;
        e.Kind = TElementKind::Method;
        return true;
    };
    bool found = lookupCreate();
    if (!found && AskUnknownElement(e))
        found = lookupCreate();
    if (!found) {
        FIsClassReference = false;
        ReportUnknownElement(e);
        return;
    }
    EmitMethodCall(e);
    if (FLastPushVarList) {
        ReleasePushVarList(FLastPushVarList);
        FLastPushVarList = nullptr;
    }
}
