// Names: every identifier chain (a.b(x)[i]) is compiled element by element. CompileElement
// decides what one element names, by a fixed order of lookups (a local hides a global, a
// routine and any member; a routine hides members; ...), and emits its code: variable reads
// and stores, script routine calls, property reads and writes, method calls (bound when the
// class is known, late-bound by name otherwise), class references, casts and keywords.
//
// Plain-variable arguments are pushed by reference while their argument list compiles; once
// the callee is known, the pushes whose parameter is a value parameter are turned back.

#include "Languages.Base.h"

#include "diConvert.h"
#include "diScripter.h"

#include "System.SysUtils.h"

#include <algorithm>

namespace {

// Positions of the fixed children of an element node; a following member, if there is one, comes
// after them. Arguments and indexes precede the code node, so their values are already on the
// stack when CompileElement runs.
enum ElementChild { kId = 0, kArgList = 1, kIndexing = 2, kCode = 3 };

} // namespace

// ---------------------------------------------------------------------------------------------
// Argument and index lists

void TdiDialectScript::ArgListBefore(TNoTerminalNode *node)
{
    // Argument lists nest, as in f(g(x), y): the list of f is parked on the context stack while g
    // collects its own, and ArgListAfter brings it back.
    PushPointer(stContext, FPushVarList);
    if (FSparePushVarLists.empty()) {
        FPushVarListObjects.push_back(std::make_unique<std::vector<TSimplifiedCode *>>());
    } else {
        FPushVarListObjects.push_back(std::move(FSparePushVarLists.back()));
        FSparePushVarLists.pop_back();
    }
    FPushVarList = FPushVarListObjects.back().get();
    // The class state and the mask are saved only for a list with arguments. ArgListAfter tests
    // the same condition, and the two must agree or the context stack goes out of step.
    if (node->Nodes.Count()) {
        PushPointer(stContext, FCurrentClass);
        PushStackValue(stContext, FIsClassReference);
        FMaskStack.push_back(FByRefArgMask);
        FByRefArgMask.Clear();
    }
}

void TdiDialectScript::ArgListAfter(TNoTerminalNode *node)
{
    if (node->Nodes.Count()) {
        // The finished mask is kept for CheckByRefArgs of the callee, then the enclosing list's
        // mask is restored. The pops below run in the reverse order of the pushes in
        // ArgListBefore.
        FLastByRefArgMask = FByRefArgMask;
        FByRefArgMask = FMaskStack.back();
        FMaskStack.pop_back();
        FIsClassReference = PopStackBoolean(stContext);
        FCurrentClass = PopPointer<TdiClass>(stContext);
    }
    // The callee's element is compiled after its arguments, so the finished list waits here until
    // CompileElement has used and released it.
    FLastPushVarList = FPushVarList;
    FPushVarList = PopPointer<std::vector<TSimplifiedCode *>>(stContext);
}

// Index expressions are elements too, and compiling them changes the current class and clears
// FLastPushVarList. Without this save, obj.Find(x)[i] would lose the pushes recorded for x while
// compiling i.
void TdiDialectScript::IndexingBefore(TNoTerminalNode *node)
{
    if (!node->Nodes.Count())
        return;
    PushPointer(stContext, FCurrentClass);
    PushStackValue(stContext, FIsClassReference);
    PushPointer(stContext, FLastPushVarList);
}

void TdiDialectScript::IndexingAfter(TNoTerminalNode *node)
{
    if (!node->Nodes.Count())
        return;
    FLastPushVarList = PopPointer<std::vector<TSimplifiedCode *>>(stContext);
    FIsClassReference = PopStackBoolean(stContext);
    FCurrentClass = PopPointer<TdiClass>(stContext);
}

// Empties a list and moves it to the spare pool. Moving the owning pointer leaves the list's
// address and its allocated space as they were. A pointer that is not found changes nothing.
void TdiDialectScript::ReleasePushVarList(std::vector<TSimplifiedCode *> *list)
{
    // The list released is nearly always the newest; it is kept for the next argument list.
    for (auto it = FPushVarListObjects.end(); it != FPushVarListObjects.begin();) {
        --it;
        if (it->get() == list) {
            (*it)->clear();
            FSparePushVarLists.push_back(std::move(*it));
            FPushVarListObjects.erase(it);
            return;
        }
    }
}

// The four generators share one compiler and differ only in what the surrounding text does with
// the element: run it as a statement, take its address, read it, or write to it.
void TdiDialectScript::CallCodeBefore(TNoTerminalNode *node) { CompileElement(node, doExec); }
void TdiDialectScript::CallPtrCodeBefore(TNoTerminalNode *node) { CompileElement(node, doAddr); }
void TdiDialectScript::DataValCodeBefore(TNoTerminalNode *node) { CompileElement(node, doRead); }
void TdiDialectScript::DataRefCodeBefore(TNoTerminalNode *node) { CompileElement(node, doWrite); }

// ---------------------------------------------------------------------------------------------
// One element

void TdiDialectScript::CompileElement(TNoTerminalNode *codeNode, TDataOperation operation)
{
    // Resolves one name and emits its code in three steps: the lookups fill in e, the switch emits
    // the access they chose, and a default property, if one was found, is applied to the result.
    TNoTerminalNode *element = codeNode->ParentNode();
    TElement e;
    e.Node = codeNode;
    e.Name = PopStackString(stIdentifierList);
    e.Operation = operation;
    const TNoTerminalNode *argList = element->Nodes[kArgList];
    e.ArgCount = argList->Nodes.Count();
    e.IdxCount = element->Nodes[kIndexing]->Nodes.Count();
    // Empty parentheses count as an argument list although they hold no arguments, so "Foo()" is
    // not taken for a variable named Foo.
    e.HasArgList = e.ArgCount > 0 || !argList->InputTokenView().trimmed().isEmpty();
    const TNoTerminalNode *parent = element->ParentNode();
    // Members nest inside the element before them: in a.b, the node of b is a child of a. So b has
    // an upnode and a has a subnode.
    e.HasUpnode = parent && parent->NoTerminalIndex == element->NoTerminalIndex;
    e.HasSubNode = LastChild(element) != codeNode;
    // The first name of a chain starts without a class; later names depend on the FCurrentClass
    // that the element before them left.
    if (!e.HasUpnode) {
        FCurrentClass = nullptr;
        FIsClassReference = false;
    }

    // An unresolved name gets one more pass, and only if the unknown-element handler asks for it,
    // so a handler that keeps asking cannot cause an endless loop.
    bool found = RunLookups(e);
    if (!found && AskUnknownElement(e))
        found = RunLookups(e);
    if (!found) {
        // With OptionExplicit off, assigning to a plain unknown name inside a routine declares it
        // as a local. Reading an unknown name, or writing to a member or a call, remains an error.
        const bool implicit = Scripter() && !Scripter()->OptionExplicit && e.Operation == doWrite && !e.HasArgList &&
                              !e.HasUpnode && !e.HasSubNode && CurrentRoutine();
        if (!implicit) {
            ReportUnknownElement(e);
            return;
        }
        e.Variable = CurrentRoutine()->DeclareVariable(e.Name, codeNode->InputInitialPos, -1, moNone);
        e.Kind = TElementKind::Variable;
    }

    switch (e.Kind) {
    case TElementKind::Variable:
        EmitVariableAccess(e);
        break;
    case TElementKind::Property:
        EmitPropertyAccess(e, e.Name, e.Property, e.IdxCount, IsPushed(e));
        break;
    case TElementKind::Method:
        EmitMethodCall(e);
        break;
    case TElementKind::Routine:
        EmitRoutineCall(e);
        break;
    case TElementKind::ClassReference:
        EmitClassReference(e);
        break;
    case TElementKind::Cast:
        EmitCast(e);
        break;
    // Nothing to emit: LookupKeyword already produced the keyword's code when it matched.
    case TElementKind::Keyword:
    case TElementKind::None:
        break;
    }

    // Released after the switch, since the method and routine calls still have to adjust the
    // pushes recorded in it.
    if (FLastPushVarList) {
        ReleasePushVarList(FLastPushVarList);
        FLastPushVarList = nullptr;
    }
    // For List[2], where List is a variable of a class with default property Items, the index was
    // put aside before List was pushed. It is brought back here and Items is called on the object,
    // as if the text were List.Items[2].
    if (TdiProperty *p = e.DefaultProperty) {
        Emit(inLoadStackValue)->vInteger = p->IndexCount;
        e.InstanceIndex = -1;
        // A further member needs the value pushed. Otherwise the operation decides, so an
        // assignment to List[2] ends in the setter of Items.
        EmitPropertyAccess(e, p->Name(), p, p->IndexCount, e.HasSubNode);
    }
}

bool TdiDialectScript::RunLookups(TElement &e)
{
    // The first lookup that accepts the name wins, so this order is part of the language: moving
    // an entry changes what a name means in scripts that use it for two things.
    static constexpr TElementLookup lookups[] = {
        &TdiDialectScript::LookupVariable,       &TdiDialectScript::LookupRoutine,
        &TdiDialectScript::LookupWithProperty,   &TdiDialectScript::LookupWithMethod,
        &TdiDialectScript::LookupProperty,       &TdiDialectScript::LookupMethod,
        &TdiDialectScript::LookupClassReference, &TdiDialectScript::LookupClassCast,
        &TdiDialectScript::LookupKeyword,
    };
    for (TElementLookup lookup : lookups) {
        if ((this->*lookup)(e)) {
            // Has to happen before the access is emitted, because it reduces IdxCount and inserts
            // the instruction that puts the indexes aside.
            if (e.Kind == TElementKind::Variable || e.Kind == TElementKind::Property || e.Kind == TElementKind::Method)
                ApplyDefaultProperty(e);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// Lookups, in the order RunLookups tries them

bool TdiDialectScript::LookupVariable(TElement &e)
{
    // A name with parentheses or after a dot is not looked up as a variable, so a local named
    // Count does not get in the way of obj.Count.
    if (e.HasArgList || e.HasUpnode)
        return false;
    TdiVariableInfo *v = CurrentRoutine() ? CurrentRoutine()->VariableByName(e.Name) : nullptr;
    if (!v)
        v = ScriptInfo().Globals().FindByName(e.Name);
    if (!v)
        return false;
    e.Variable = v;
    e.Kind = TElementKind::Variable;
    return true;
}

bool TdiDialectScript::LookupRoutine(TElement &e)
{
    // A plain assignment to a routine's name is left to the later lookups. With an argument list
    // it is accepted here, so that EmitRoutineCall can report the specific error.
    if (e.HasUpnode || (!e.HasArgList && e.Operation == doWrite && !e.HasSubNode))
        return false;
    TdiRoutineInfo *routine = ScriptInfo().RoutineByName(e.Name);
    if (!routine)
        return false;
    e.Routine = routine;
    e.Kind = TElementKind::Routine;
    return true;
}

namespace {

// The with variables of the open with statements, innermost first.
template <typename Fn>
bool WalkWithVariables(const TStackElement *top, Fn &&fn)
{
    // Reads back addresses stored as integers, the form PushPointer writes. A null Variant ends
    // the walk, while a null address is merely passed over; the walk stops at the first variable
    // fn accepts.
    for (const TStackElement *s = top; s && !s->Element.IsNull(); s = s->Previous) {
        auto *v = reinterpret_cast<TdiVariableInfo *>(static_cast<std::intptr_t>(s->Element.RawInt64()));
        if (v && fn(v))
            return true;
    }
    return false;
}

} // namespace

bool TdiDialectScript::LookupWithProperty(TElement &e)
{
    if (e.HasArgList || FCurrentClass || e.HasUpnode)
        return false;
    return WalkWithVariables(StackTop(stTempVariables), [&](TdiVariableInfo *v) {
        // Members of a with variable whose class is unknown cannot be looked up, so this is
        // reported as an error. LookupWithMethod passes over such variables silently.
        if (v->DeclaredClass == GenericVariantClass()) {
            CompileError(QStringLiteral("\"With\" clause is not supporting variables yet"), ScanningInputPos());
            return false;
        }
        TdiProperty *p = v->DeclaredClass ? v->DeclaredClass->PropertyByName(e.Name) : nullptr;
        if (!p)
            return false;
        // Emitted only once the property is found, so a failed lookup leaves no code behind. It
        // supplies the object the call works on, which is why InstanceIndex becomes -1.
        EmitVar(inWithObject, v);
        FCurrentClass = v->DeclaredClass;
        e.Property = p;
        e.InstanceIndex = -1;
        e.Kind = TElementKind::Property;
        return true;
    });
}

bool TdiDialectScript::LookupWithMethod(TElement &e)
{
    // Unlike the property lookup, this one accepts an argument list.
    if (FCurrentClass || e.HasUpnode)
        return false;
    return WalkWithVariables(StackTop(stTempVariables), [&](TdiVariableInfo *v) {
        TdiMethod *m = v->DeclaredClass && v->DeclaredClass != GenericVariantClass()
                           ? v->DeclaredClass->MethodByName(e.Name)
                           : nullptr;
        if (!m)
            return false;
        EmitVar(inWithObject, v);
        FCurrentClass = v->DeclaredClass;
        e.Method = m;
        e.InstanceIndex = -1;
        e.Kind = TElementKind::Method;
        return true;
    });
}

bool TdiDialectScript::LookupProperty(TElement &e)
{
    if (e.HasArgList)
        return false;
    if (FCurrentClass) {
        // For a value of unknown class any name is accepted and Property stays null, which makes
        // EmitPropertyAccess emit a call resolved by name. A misspelled member is therefore not
        // reported by these lookups.
        if (FCurrentClass != GenericVariantClass()) {
            // After a class name, as in TFoo.Bar, only class properties qualify, because there is
            // no object to read from.
            e.Property = FIsClassReference ? FCurrentClass->ClassPropertyByName(e.Name)
                                           : FCurrentClass->PropertyByName(e.Name);
            if (!e.Property)
                return false;
        }
        e.InstanceIndex = -1;
        e.Kind = TElementKind::Property;
        return true;
    }
    if (e.HasUpnode || !Scripter())
        return false;
    TdiProperty *p = nullptr;
    int n = DefInstances().FindInstanceByPropertyName(e.Name, p);
    if (n >= 0) {
        // InstanceIndex carries three cases: 0 and up is a global object of the scripter, -1 is
        // the object given by the preceding code, and -2 and below is a default instance. Default
        // instance 0 becomes -2 and instance 1 becomes -3. Default instances are searched first
        // and so hide global objects.
        e.InstanceIndex = -n - 2;
    } else {
        n = Scripter()->FindGlobalProperty(e.Name, p);
        if (n < 0)
            return false;
        e.InstanceIndex = n;
    }
    e.Property = p;
    e.Kind = TElementKind::Property;
    return true;
}

bool TdiDialectScript::LookupMethod(TElement &e)
{
    // Follows the same steps as LookupProperty. On a value of unknown class, a member without
    // parentheses has already been taken as a property, so the ones arriving here have an argument
    // list.
    if (FCurrentClass) {
        if (FCurrentClass != GenericVariantClass()) {
            e.Method = FIsClassReference ? FCurrentClass->ClassMethodByName(e.Name) : FCurrentClass->MethodByName(e.Name);
            if (!e.Method)
                return false;
        }
        e.InstanceIndex = -1;
        e.Kind = TElementKind::Method;
        return true;
    }
    if (e.HasUpnode || !Scripter())
        return false;
    TdiMethod *m = nullptr;
    int n = DefInstances().FindInstanceByMethodName(e.Name, m);
    if (n >= 0) {
        e.InstanceIndex = -n - 2;
    } else {
        n = Scripter()->FindGlobalMethod(e.Name, m);
        if (n < 0)
            return false;
        e.InstanceIndex = n;
    }
    e.Method = m;
    e.Kind = TElementKind::Method;
    return true;
}

bool TdiDialectScript::LookupClassReference(TElement &e)
{
    // A class name stands alone only where a value is read; otherwise a member has to follow it.
    // InstanceIndex then holds the position in the class list, not an instance.
    if (e.HasUpnode || e.HasArgList || (!e.HasSubNode && e.Operation != doRead) || !Scripter())
        return false;
    const int index = Scripter()->Classes().IndexOf(e.Name);
    if (index < 0)
        return false;
    e.InstanceIndex = index;
    e.Kind = TElementKind::ClassReference;
    return true;
}

bool TdiDialectScript::LookupClassCast(TElement &e)
{
    // A cast is a class name with exactly one argument, as in TFoo(x). With two arguments the name
    // falls through and is reported as an unknown routine.
    if (e.HasUpnode || !e.HasArgList || e.ArgCount != 1 || !Scripter())
        return false;
    const int index = Scripter()->Classes().IndexOf(e.Name);
    if (index < 0)
        return false;
    e.InstanceIndex = index;
    e.Kind = TElementKind::Cast;
    return true;
}

bool TdiDialectScript::LookupKeyword(TElement &e)
{
    // After a dot a word is always a member: obj.Exit is never a jump, obj.Nil never a constant.
    if (e.HasUpnode || e.HasArgList || e.HasSubNode || e.Operation == doWrite)
        return false;
    // Upper-casing makes keywords independent of case. As the last lookup, it lets a declared name
    // that equals a keyword take precedence.
    if (!CompileKeyword(UpperCase(e.Name), e.Operation))
        return false;
    e.Kind = TElementKind::Keyword;
    return true;
}

bool TdiDialectScript::AskUnknownElement(TElement &e)
{
    // Hands the handler a description of the element. Of what it writes there, only RepeatChecking
    // is read back, so a handler that wants the name to resolve must make it known to the scripter
    // before asking for the repeat.
    TElementContext context;
    context.HasArgList = e.HasArgList;
    context.HasUpnode = e.HasUpnode;
    context.HasSubNode = e.HasSubNode;
    context.IsNewClause = e.IsNewClause;
    context.Operation = e.Operation;
    context.ArgCount = e.ArgCount;
    context.IdxCount = e.IdxCount;
    context.ElementName = e.Name;
    context.CurrentClass = FCurrentClass;
    DoUnknownElement(context);
    return context.RepeatChecking;
}

void TdiDialectScript::ReportUnknownElement(const TElement &e)
{
    // The message depends on what is known: x.Foo(1) reports an unknown member method when the
    // class of x is known, and that an object is required when it is not.
    const char *message = "Unknown identifier or variable is not declared: '%1'";
    if (e.HasUpnode && e.HasArgList)
        message = FCurrentClass ? "Unknown member method: '%1'" : "Object required to access member method: '%1'";
    else if (e.HasUpnode)
        message = FCurrentClass ? "Unknown member identifier: '%1'" : "Object required to access member: '%1'";
    else if (e.IsNewClause)
        message = "Unknown class or create method not found in class: '%1'";
    else if (e.HasArgList)
        message = "Unknown method or routine: '%1'";
    CompileError(QString::fromLatin1(message).arg(e.Name), ScanningInputPos());
}

// ---------------------------------------------------------------------------------------------
// Emission

void TdiDialectScript::ApplyDefaultProperty(TElement &e)
{
    // Decides whether the indexes belong to the default property of the object the name yields. If
    // so, it takes them from IdxCount and leaves CompileElement to make the second access.
    if (e.IdxCount == 0)
        return;
    TdiClass *c = nullptr;
    if (e.Kind == TElementKind::Variable) {
        c = e.Variable->DeclaredClass;
    } else if (e.Kind == TElementKind::Property && e.Property && e.Property->DataType == tkClass &&
               e.Property->IndexCount < e.IdxCount) {
        // Only indexes beyond the property's own go to the default property. With Rows declared
        // with one index, Rows[1][2] has IdxCount 2: one is left for Rows and one goes to the
        // default property of the object it returns.
        c = e.Property->UpdateObjectInfo();
    } else if (e.Kind == TElementKind::Method && e.Method && e.Method->ResultDataType == tkClass) {
        c = e.Method->UpdateObjectInfo();
    }
    TdiProperty *p = c ? c->DefaultProperty() : nullptr;
    if (!p)
        return;
    if (p->IndexCount > e.IdxCount) {
        // More indexes than the text gives would take values the element never pushed.
        CompileError(QStringLiteral("Invalid array indexing for property '%1'. Expected %2 dimensions")
                         .arg(p->Name())
                         .arg(p->IndexCount),
                     ScanningInputPos());
        return;
    }
    e.DefaultProperty = p;
    // A with lookup has just emitted the object on top of the indexes. The save has to work on the
    // indexes, so the object's instruction is lifted out and put back behind it.
    TSimplifiedCode *withObject = LastInstruction() && LastInstruction()->OpCode == inWithObject && CodeLine() > 0
                                      ? DetachLastInstruction()
                                      : nullptr;
    Emit(inSaveStackValue)->vInteger = p->IndexCount;
    if (withObject)
        AttachInstruction(withObject);
    // What remains belongs to the element itself; for a variable with a fully used default
    // property that is 0, so the variable is pushed whole.
    e.IdxCount -= p->IndexCount;
}

void TdiDialectScript::EmitVariableAccess(TElement &e)
{
    TdiVariableInfo *v = e.Variable;
    const bool push = IsPushed(e);
    if (push || e.Operation == doRead) {
        const TNoTerminalNode *element = e.Node->ParentNode();
        const TNoTerminalNode *expression = element->ParentNode();
        // True when the variable is the entire argument, as in f(x). In f(x + 1), f(x[2]) and
        // f(x.Name) the argument is a computed value, and there is no variable to refer to.
        const bool wholeArgument = !push && e.Operation == doRead && e.IdxCount == 0 && expression &&
                                   expression->NoTerminalIndex == FRules.Expression &&
                                   expression->Nodes.Count() == 1 && IsChildOfRule(expression, FRules.ArgList);
        if (wholeArgument && FPushVarList) {
            // The argument's position is found by node identity and kept in vInteger2 until the
            // callee is known, when FixByRefPushes matches it to a parameter.
            const TNoTerminalNodes &args = expression->ParentNode()->Nodes;
            int position = 0;
            while (position < args.Count() && args[position] != expression)
                ++position;
            TSimplifiedCode *code = EmitVar(v->Global ? inPushGlobalVarByRef : inPushVarByRef, v);
            code->vInteger2 = position;
            FPushVarList->push_back(code);
            // Records that this argument can be passed by reference. Positions beyond the mask's
            // range are left out here, and CheckByRefArgs stops at the same limit.
            if (TdiArgMask::InRange(position))
                FByRefArgMask.Set(position);
        } else if (e.IdxCount == 0) {
            EmitVar(v->Global ? inPushGlobalVar : inPushVar, v);
        } else {
            EmitVar(v->Global ? inPushGlobalIdxVar : inPushIdxVar, v)->vByte = std::uint8_t(e.IdxCount);
        }
        const bool deferred = Scripter() && Scripter()->FDeferObjectResolution;
        // Without a declared class, or while resolution is deferred, the value counts as generic
        // and the members after it are bound by name at run time.
        FCurrentClass = v->DeclaredClass && !deferred ? v->DeclaredClass : GenericVariantClass();
    } else if (e.Operation == doExec) {
        CompileError(QStringLiteral("Variable '%1' cannot be called as a function or routine").arg(e.Name),
                     ScanningInputPos());
    }
    if (!push && e.Operation == doWrite) {
        if (e.IdxCount == 0) {
            EmitStoreVar(v, false);
        } else {
            // An element of a var parameter is written through the reference and needs its own
            // instruction; globals are tested first because they have their own form.
            const TInstruction op = v->Global ? inStoreGlobalIdxVar : v->Modifier == moVar ? inStoreIdxVarRef : inStoreIdxVar;
            EmitVar(op, v)->vByte = std::uint8_t(e.IdxCount);
        }
    }
}

void TdiDialectScript::EmitPropertyAccess(TElement &e, const QString &name, TdiProperty *property, int idxCount,
                                          bool push)
{
    auto classIndex = [this](const TdiClass *c) { return Scripter()->Classes().PositionOf(c); };
    auto badIndexing = [&] {
        CompileError(QStringLiteral("Invalid array indexing for property '%1'. Expected %2 dimensions")
                         .arg(name)
                         .arg(property->IndexCount),
                     ScanningInputPos());
    };
    // Only the last name of an assignment target is written. In a.b.c := 1, b has to be pushed for
    // c to work on, so it takes this reading branch even though the operation is doWrite.
    if (push || e.Operation != doWrite) {
        // A property of known class standing alone as a statement is an error. With an unknown
        // class it is let through, because the name may turn out to be a method.
        if (e.Operation != doRead && !push && FCurrentClass != GenericVariantClass()) {
            CompileError(QStringLiteral("Property '%1' cannot be called as a method").arg(name), ScanningInputPos());
        } else if (property) {
            if (!MethodAssigned(property->Getter)) {
                CompileError(QString::fromLatin1(FUnreadablePropertyText).arg(name), ScanningInputPos());
            } else if (property->IndexCount != idxCount) {
                badIndexing();
            } else {
                // The two call forms read vInteger differently: the class form expects the
                // position of the declaring class, the instance form the encoded InstanceIndex.
                TSimplifiedCode *code = FIsClassReference ? Emit(inCallClassProc) : Emit(inCallProc);
                code->vInteger = FIsClassReference ? classIndex(property->diClass()) : e.InstanceIndex;
                BindPropertyGetter(property, code);
                code->vString = name;
                code->vInteger1 = idxCount;
            }
            // The class of the property's value becomes the current one, so that the next name in
            // the chain is looked up in it.
            FCurrentClass = property->UpdateObjectInfo();
        } else {
            // No property is known, so the name stored in the instruction identifies the member.
            // The current class stays generic, and the rest of the chain is late-bound too.
            TSimplifiedCode *code = Emit(inCallProc);
            code->vInteger = e.InstanceIndex;
            BindPropertyGetter(nullptr, code);
            code->vString = name;
            code->vInteger1 = idxCount;
            // obj.Refresh without parentheses looks like a property here. As a statement it gets
            // the same mark EmitMethodCall puts on its calls.
            if (e.Operation == doExec && !push)
                code->vSmallInt = 1;
        }
    } else if (property) {
        if (!property->Writeable()) {
            CompileError(QStringLiteral("Property '%1' cannot be written").arg(name), ScanningInputPos());
        } else if (property->IndexCount != idxCount) {
            badIndexing();
        } else {
            TSimplifiedCode *code = FIsClassReference ? Emit(inCallClassProc) : Emit(inCallProc);
            code->vInteger = FIsClassReference ? classIndex(property->diClass()) : e.InstanceIndex;
            code->vByte = FIsClassReference ? 1 : 255;
            BindPropertySetter(property, code);
            code->vString = name;
            code->vInteger1 = idxCount;
        }
    } else {
        TSimplifiedCode *code = Emit(inCallProc);
        code->vInteger = e.InstanceIndex;
        code->vByte = 255;
        BindPropertySetter(nullptr, code);
        code->vString = name;
        code->vInteger1 = idxCount;
    }
    if (push || e.Operation == doRead)
        Emit(inPushOutput);
    // A class reference holds for one step: in TFoo.Bar.Baz, Baz is looked up on the value of Bar,
    // not on the class.
    FIsClassReference = false;
}

// Checks that each by-reference parameter gets a plain variable. For Swap(a, b + 1) with two var
// parameters, the mask has bit 0 but not bit 1, so the error is placed at the second argument.
bool TdiDialectScript::CheckByRefArgs(const TElement &e, const TdiArgMask &wanted, const QString &message)
{
    // Without arguments ArgListAfter leaves FLastByRefArgMask as an earlier call set it, so it
    // must not be read here.
    if (e.ArgCount == 0)
        return true;
    for (int n = 0; n < e.ArgCount && TdiArgMask::InRange(n); ++n) {
        if (wanted.Test(n) && !FLastByRefArgMask.Test(n)) {
            const TNoTerminalNode *argList = e.Node->ParentNode()->Nodes[kArgList];
            const int pos = n < argList->Nodes.Count() ? argList->Nodes[n]->InputInitialPos - 1 : ScanningInputPos();
            CompileError(message.arg(e.Name), pos);
            return false;
        }
    }
    return true;
}

// Settles the pushes once the callee is known. For a routine with parameters (var a; b) called
// with (x, y), the push of x stays by reference and that of y becomes a push of the value.
void TdiDialectScript::FixByRefPushes(const TElement &e)
{
    if (!FLastPushVarList)
        return;
    for (TSimplifiedCode *code : *FLastPushVarList) {
        const int p = code->vInteger2;
        bool byRef = false;
        if (e.Method)
            byRef = e.Method->IsByRefArg(p);
        else if (e.Routine)
            byRef = p < e.Routine->Variables().Count() && e.Routine->Variables().At(p)->Modifier == moVar;
        if (!byRef)
            code->OpCode = code->OpCode == inPushGlobalVarByRef ? inPushGlobalVar : inPushVar;
        // The argument position was needed only until now and must not remain in the finished
        // instruction.
        code->vInteger2 = 0;
    }
}

// A constructor called on a class gives an object of that class, whichever ancestor declared
// it: TMemo.Create(F).Lines reads the memo's member.
static TdiClass *ConstructedClass(TdiClass *declared, TdiClass *called)
{
    // Walks up from the class the constructor was called on. If the declared class is not among it
    // and its ancestors, the declared class stands.
    for (TdiClass *c = called; c; c = c->Ancestor)
        if (c == declared)
            return called;
    return declared;
}

void TdiDialectScript::EmitMethodCall(TElement &e)
{
    TdiMethod *m = e.Method;
    // Remembered now, because FCurrentClass is replaced by the result's class before the Create
    // rule below needs it.
    TdiClass *calledClass = FIsClassReference ? FCurrentClass : nullptr;
    // A host method registered with several overloads: the call runs the one that takes as
    // many arguments as it passes.
    if (m && m->diClass() && (e.ArgCount > m->ArgCount() || e.ArgCount < m->ArgCount() - m->DefArgCount)) {
        TdiMethod *overload = m->diClass()->Methods().MethodForArgCount(e.Name, e.ArgCount);
        // On a class reference only a class method may replace the first choice. If no overload
        // fits, m stays and the count checks below report the error.
        if (overload && (!FIsClassReference || overload->IsClassMethod))
            e.Method = m = overload;
    }
    const bool push = IsPushed(e);
    if (m) {
        const int max = m->ArgCount();
        // Parameters with defaults may be left out: 3 parameters of which 1 has a default accept 2
        // or 3 arguments.
        const int min = max - m->DefArgCount;
        if (m->ResultDataType == tkNone && (e.HasSubNode || e.Operation == doRead)) {
            CompileError(QStringLiteral("Method '%1' not result any value").arg(e.Name), ScanningInputPos());
        } else if (e.HasSubNode && m->ResultDataType != tkClass && m->ResultDataType != tkVariant) {
            // A member may follow only an object or a Variant; with a Variant the check is left to
            // run time.
            CompileError(QStringLiteral("Method '%1' not result an object").arg(e.Name), ScanningInputPos());
        } else if (!MethodAssigned(m->Proc)) {
            CompileError(QStringLiteral("Method '%1' was not defined").arg(e.Name), ScanningInputPos());
        } else if (e.Operation == doWrite && !e.HasSubNode && !e.DefaultProperty) {
            // An assignment is allowed when it lands elsewhere: on a following member, or on the
            // default property of the returned object, as in Find(x)[2] := y.
            CompileError(QStringLiteral("Assign to method '%1' is not allowed").arg(e.Name), ScanningInputPos());
        } else if (e.ArgCount < min) {
            const QString text = m->DefArgCount > 0
                                     ? QStringLiteral("Not enough actual parameters for method '%1'. Expected %2 to %3 parameters")
                                           .arg(e.Name)
                                           .arg(min)
                                           .arg(max)
                                     : QStringLiteral("Not enough actual parameters for method '%1'. Expected %2 parameters")
                                           .arg(e.Name)
                                           .arg(max);
            CompileError(text, ScanningInputPos());
        } else if (e.ArgCount > max) {
            CompileError(
                QStringLiteral("Too many parameters for method '%1'. Expected %2 parameters").arg(e.Name).arg(max),
                ScanningInputPos());
        } else {
            if (CheckByRefArgs(e, m->ByRefArgMask(), QStringLiteral("Method '%1' expects variable reference"))) {
                FixByRefPushes(e);
                TSimplifiedCode *code = FIsClassReference ? Emit(inCallClassProc) : Emit(inCallProc);
                code->vInteger = FIsClassReference ? Scripter()->Classes().PositionOf(m->diClass()) : e.InstanceIndex;
                code->vByte = std::uint8_t(e.ArgCount);
                code->vSmallInt = 1;
                BindMethod(m, code);
                code->vString = e.Name;
            }
            // Set even when the by-reference check failed, so that the rest of the chain is still
            // resolved against the result's class.
            FCurrentClass = m->UpdateObjectInfo();
            if (calledClass && FCurrentClass && m->ResultDataType == tkClass &&
                SameText(e.Name, QLatin1String("Create")))
                FCurrentClass = ConstructedClass(FCurrentClass, calledClass);
        }
    } else if (e.Operation != doWrite || e.HasSubNode) {
        // Late-bound: every plain-variable argument stays by reference.
        if (FLastPushVarList)
            for (TSimplifiedCode *push : *FLastPushVarList)
                push->vInteger2 = 0;
        // The method is unknown because the object's class is, so the name, the argument count and
        // the instance are all the instruction can carry.
        TSimplifiedCode *code = Emit(inCallProc);
        code->vInteger = e.InstanceIndex;
        code->vByte = std::uint8_t(e.ArgCount);
        code->vSmallInt = 1;
        BindMethod(nullptr, code);
        code->vString = e.Name;
    } else {
        CompileError(QStringLiteral("Assign to method '%1' is not allowed").arg(e.Name), ScanningInputPos());
    }
    // Indexes make sense after a method only when a default property takes them.
    if (e.IdxCount > 0 && !e.DefaultProperty)
        CompileError(QStringLiteral("Method indexation as an array is not supported"), ScanningInputPos());
    if (push || e.Operation == doRead)
        Emit(inPushOutput);
    FIsClassReference = false;
}

// Script routines have no optional parameters here: the argument count must equal ArgCount
// exactly.
void TdiDialectScript::EmitRoutineCall(TElement &e)
{
    TdiRoutineInfo *r = e.Routine;
    if (e.Operation == doWrite && !e.HasSubNode) {
        CompileError(QStringLiteral("Assign to routine '%1' is not allowed").arg(e.Name), ScanningInputPos());
    } else if (e.ArgCount < r->ArgCount) {
        CompileError(QStringLiteral("Not enough actual parameters for subroutine '%1'. Expected %2 parameters")
                         .arg(e.Name)
                         .arg(r->ArgCount),
                     ScanningInputPos());
    } else if (e.ArgCount > r->ArgCount) {
        CompileError(
            QStringLiteral("Too many parameters for subroutine '%1'. Expected %2 parameters").arg(e.Name).arg(r->ArgCount),
            ScanningInputPos());
    } else if (CheckByRefArgs(e, r->ByRefArgMask, QStringLiteral("Subroutine '%1' expects variable reference"))) {
        FixByRefPushes(e);
        TSimplifiedCode *code = Emit(inCall);
        // The call refers to a label by name, so a routine declared forward can be called before
        // its body has been compiled.
        code->vInteger = ReferenceLabel(e.Name);
        code->vByte = std::uint8_t(e.ArgCount);
        code->vString = e.Name;
    }
    if (e.IdxCount > 0)
        CompileError(QStringLiteral("Call indexation as an array is not supported"), ScanningInputPos());
    if (e.HasSubNode || e.Operation == doRead)
        Emit(inPushOutput);
}

// Followed by a member, the class name emits no code and only sets the state in which that member
// is looked up. Read on its own, it pushes the class itself as a value.
void TdiDialectScript::EmitClassReference(TElement &e)
{
    if (e.HasSubNode) {
        FCurrentClass = Scripter()->Classes().Items(e.InstanceIndex);
        FIsClassReference = true;
        return;
    }
    TSimplifiedCode *code = Emit(inPushClass);
    code->vInteger = e.InstanceIndex;
    code->vString = e.Name;
}

void TdiDialectScript::EmitCast(TElement &e)
{
    // The argument's value stays as the element's value, typed by the class. Nothing consumes
    // indexes after it or a value assigned to it, and a statement of its own drops it.
    if (e.IdxCount > 0) {
        CompileError(QStringLiteral("Class cast indexation as an array is not supported"), ScanningInputPos());
    } else if (e.Operation == doWrite && !e.HasSubNode) {
        CompileError(QStringLiteral("Assign to class cast '%1' is not allowed").arg(e.Name), ScanningInputPos());
    } else if (e.Operation == doExec && !e.HasSubNode) {
        // A cast used as a statement leaves its argument on the stack with nobody to take it, so
        // it is dropped here.
        Emit(inDrop)->vInteger = 1;
    }
    // The cast changes only how later members are looked up; no instruction converts or checks the
    // value, whereas AsClassAfter emits inCastClass.
    FCurrentClass = Scripter()->Classes().Items(e.InstanceIndex);
}

// Handles a cast written after its operand. The operand must have left a class, if only the
// generic one, or there is no object to cast.
void TdiDialectScript::AsClassAfter(TNoTerminalNode *node)
{
    const QString name = node->InputToken();
    if (!FCurrentClass) {
        CompileError(QStringLiteral("Object required to cast to '%1'").arg(name), ScanningInputPos());
        return;
    }
    TdiClass *c = Scripter()->Classes().ClassByName(name);
    TSimplifiedCode *code = Emit(inCastClass);
    // A class unknown to the scripter is not an error at this point: the index becomes -1, the
    // name goes along in the instruction, and later members are bound by name.
    code->vInteger = c ? Scripter()->Classes().PositionOf(c) : -1;
    code->vString = name;
    FCurrentClass = c ? c : GenericVariantClass();
}
