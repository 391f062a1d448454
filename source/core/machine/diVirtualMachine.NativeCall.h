#pragma once
// The common member call's fast path, shared by the instruction's handler and the execution
// loop, which runs it without the way through the handler (diVirtualMachine.Loop.cpp).

#include "diVirtualMachine.h"

#include "System.Object.h"

// The common call in a few instructions and without a frame of its own: no index values, every
// slot in range, the object a remembered live object (or nil) held as a plain number, the result
// slot owning nothing, the handler assigned. It decides before it changes anything, and leaves
// every other call to the general path (CallNativeGeneral), which then does the same work step
// by step.
[[gnu::always_inline]] inline void TdiVirtualMachine::CallNative(bool classCall)
{
    const TSimplifiedCode *code = FCurrentInstruction;
    const int top = FStackTop;
    if (top >= FStackLimit || code->vInteger1 != 0 || !code->vProc.Code || !code->vProc.Data ||
        !FProcStack[top].IsPlain()) [[unlikely]]
        return CallNativeGeneral(classCall);
    int argBase, rest;
    TObject *object = nullptr;
    if (classCall) {
        rest = argBase = top - code->vByte;
    } else if (code->vPointer) {
        rest = argBase = top - (code->vByte == 255 ? 1 : code->vByte);
        if (!TLiveObjects::FindRemembered(code->vPointer, object)) [[unlikely]]
            return CallNativeGeneral(classCall);
    } else {
        // The object lies below the arguments; a property write's one value lies below the object.
        int objectSlot;
        if (code->vByte == 255) {
            rest = argBase = top - 2;
            objectSlot = top - 1;
        } else {
            argBase = top - code->vByte;
            rest = objectSlot = argBase - 1;
        }
        if (rest < 0) [[unlikely]]
            return CallNativeGeneral(classCall);
        const Variant &slot = FProcStack[objectSlot];
        if (slot.VType() != varInt64 || !TLiveObjects::FindRemembered(slot.RawInt64(), object)) [[unlikely]]
            return CallNativeGeneral(classCall);
    }
    if (rest < 0) [[unlikely]]
        return CallNativeGeneral(classCall);
    ::new (&FProcStack[top]) Variant(Variant::Null()); // it owns nothing: nothing to release
    FCurrentOutputArgIndex = FOutputBase = FCurrentArrayIndexBase = top;
    FCurrentObject = object;
    FCurrentClass = classCall ? code->vPointer : 0;
    FCurrentInputArgBase = argBase;
    FStackTop = rest;
    code->vProc.Code(code->vProc.Data, this);
}
