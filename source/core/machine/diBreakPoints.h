#pragma once
// Instruction breakpoints of one virtual machine.
//
// A breakpoint patches its instruction in place into a break instruction whose successor is a
// saved copy of the original. The break handler pauses the machine; the machine then runs the
// original from the copy and goes on with the original's successor, so nothing else in the
// instruction list changes. Removing the breakpoint copies the original back.
//
// The execution loop runs some groups of instructions in one step (Fused); inserting clears the
// groups that include the patched instruction, restoring binds them again.

#include "diCode.h"

#include <memory>
#include <vector>

class TdiVirtualMachine;
class TdiDirovaBreakPoint;
class TdiDirovaBreakPoints;

// Whoever placed a breakpoint (a source-line break) hears when it goes.
class IdiBreakPointOwner {
public:
    virtual ~IdiBreakPointOwner() = default;
    virtual void BreakPointDestroyed(TdiDirovaBreakPoint *breakPoint) = 0;
};

class TdiDirovaBreakPoint {
public:
    explicit TdiDirovaBreakPoint(TdiDirovaBreakPoints *collection);
    // Restores the instruction and tells the owner.
    ~TdiDirovaBreakPoint();
    TdiDirovaBreakPoint(const TdiDirovaBreakPoint &) = delete;
    TdiDirovaBreakPoint &operator=(const TdiDirovaBreakPoint &) = delete;

    // The instruction as it was before the patch (valid while inserted).
    const TSimplifiedCode &OriginalInst() const { return *FOriginalInst; }
    // The patched instruction; nil while not inserted.
    pSimplifiedCode BreakInst() const { return FBreakInst; }
    int PassCount() const { return FPassCount; }
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value) { FEnabled = value; }
    bool AutoDestroy() const { return FAutoDestroy; }
    void SetAutoDestroy(bool value) { FAutoDestroy = value; }
    IdiBreakPointOwner *NotifyBreak() const { return FNotifyBreak; }
    void SetNotifyBreak(IdiBreakPointOwner *owner) { FNotifyBreak = owner; }
    TdiVirtualMachine *Machine() const;

    void Insert(pSimplifiedCode instruction);
    void Restore();
    // What the break instruction calls with the machine (BreakNotify unless changed).
    void SetNotification(TGenericProc proc);

    // Counts the hit, pauses the machine and tells the scripter.
    void BreakNotify(TdiVirtualMachine *machine);
    // A one-shot break: pauses, restores, makes the original run next and frees the breakpoint.
    void TempBreakNotify(TdiVirtualMachine *machine);

private:
    friend class TdiDirovaBreakPoints;
    TdiDirovaBreakPoints *FCollection;
    // Kept apart from the breakpoint: the machine may still be running the copy when the
    // breakpoint goes, so a copy that may still be in use outlives it (see Retire).
    std::unique_ptr<TSimplifiedCode> FOriginalInst;
    pSimplifiedCode FBreakInst = nullptr;
    int FPassCount = 0;
    bool FEnabled = true;
    bool FAutoDestroy = false;
    IdiBreakPointOwner *FNotifyBreak = nullptr;
};

class TdiDirovaBreakPoints {
public:
    explicit TdiDirovaBreakPoints(TdiVirtualMachine *machine) : FMachine(machine) {}
    ~TdiDirovaBreakPoints();
    TdiDirovaBreakPoints(const TdiDirovaBreakPoints &) = delete;
    TdiDirovaBreakPoints &operator=(const TdiDirovaBreakPoints &) = delete;

    TdiVirtualMachine *Machine() const { return FMachine; }
    int Count() const { return int(FItems.size()); }
    TdiDirovaBreakPoint *Items(int index) const { return FItems.at(std::size_t(index)).get(); }
    TdiDirovaBreakPoint *Add();
    // Frees the breakpoint (which restores its instruction); false when it is none of ours.
    bool Delete(TdiDirovaBreakPoint *breakPoint);
    // Frees every breakpoint, and the copies kept for instructions that may still have been running.
    void Clear();

    // A breakpoint on the instruction. An entry instruction (inPrepare) passes it on to the
    // next instruction when that lies on the same line, else none is made (nil).
    TdiDirovaBreakPoint *InsertNormalBreak(pSimplifiedCode instruction);
    // The same, as a one-shot break (TempBreakNotify).
    TdiDirovaBreakPoint *InsertTempBreak(pSimplifiedCode instruction);
    // Removes the breakpoint on the instruction (same entry rule); false when there is none.
    bool RemoveBreakPoint(pSimplifiedCode instruction);
    // The first breakpoint whose original instruction lies on the line.
    TdiDirovaBreakPoint *BreakPointByLine(int line) const;
    // The breakpoint whose break instruction this is, if any of ours.
    TdiDirovaBreakPoint *BreakPointOf(const TSimplifiedCode *instruction) const;

private:
    friend class TdiDirovaBreakPoint;
    static pSimplifiedCode BreakTarget(pSimplifiedCode instruction);
    void Retire(std::unique_ptr<TSimplifiedCode> copy);

    TdiVirtualMachine *FMachine;
    std::vector<std::unique_ptr<TdiDirovaBreakPoint>> FItems;
    std::vector<std::unique_ptr<TSimplifiedCode>> FRetired;
    bool FClearing = false;
};
