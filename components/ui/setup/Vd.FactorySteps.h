#pragma once
// The steps every script factory's creation procedure shares: the form the method was called
// on, the parent argument, and handing the new object to the creation hook and the script.

class TComponent;
class TObject;
class TdiVirtualMachine;

namespace VdFactorySteps {

// The form the method was called on (raises the invalid-cast error for a non-component).
TComponent *OwnerOf(TdiVirtualMachine *m);
// Argument 0 as a component, nil allowed (raises the invalid-cast error otherwise).
TComponent *ParentArg(TdiVirtualMachine *m);
// The creation hook, then the object as the call's result.
void AnnounceAndReturn(TdiVirtualMachine *m, TObject *object);

} // namespace VdFactorySteps
