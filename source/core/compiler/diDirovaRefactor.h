#pragma once
// TdiDirovaRefactor: the editor of one script unit's own source text.
//
// Each dialect derives a class that writes its own words: the argument lists and headers an
// editor shows, the statement separator, and the three edits of a unit's source (declare a
// routine, add units to the uses clause, write the form directive). This base fixes the
// interface, the bracketing of edits and the case-insensitive search in the source; its texts
// are empty and its edits do nothing.

#include "System.SysUtils.h"

#include <QString>

class TdiDirova;
class TdiMethod;
class TdiProperty;
class TdiRoutineInfo;
class TdiVariableInfo;
class TStrings;

// Raised by a text the dialect does not define.
VD_DECLARE_EXCEPTION(EAbstractError, Exception)

class TdiDirovaRefactor {
public:
    explicit TdiDirovaRefactor(TdiDirova *script) : FScript(script) {}
    virtual ~TdiDirovaRefactor() = default;
    TdiDirovaRefactor(const TdiDirovaRefactor &) = delete;
    TdiDirovaRefactor &operator=(const TdiDirovaRefactor &) = delete;

    TdiDirova *Script() const { return FScript; }

    QString BuildMethodArgs(const TdiMethod &meth) const { return GetMethodArgs(meth); }
    QString BuildPropertyArgs(const TdiProperty &prop) const { return GetPropertyArgs(prop); }

    // Every edit runs between the two; the unit counts the nesting.
    void BeginRefactor();
    void EndRefactor();

    // Declares a procedure without arguments; the row the dialect answers (0 here).
    int DeclareRoutine(const QString &procName);

    // The unit's source changed: the upper-cased copy is rebuilt on its next use.
    void SetDirtySource() { FDirtySource = true; }

    // --- Texts and edits of the dialect -------------------------------------------------------
    // "procedure Name(args)" / "function Name(args)" of a registered method.
    virtual QString BuildMethodHeader(const TdiMethod &meth) const;
    // "property Name[Index]" of a registered property.
    virtual QString BuildPropertyDeclaration(const TdiProperty &prop) const;
    // Writes or replaces the directive that ties the unit to its form design.
    virtual void UpdateFormHeader(const QString &formClass, const QString &fileName) { (void)formClass, (void)fileName; }
    // Declares the routine unless the unit has one of that name; a 0-based source row in it.
    virtual int DeclareRoutine(const TdiRoutineInfo &info) { (void)info; return 0; }
    // Adds the names (comma text) the unit does not use yet to its uses clause.
    virtual void AddUsedUnit(const QString &unitNames) { (void)unitNames; }

    // --- What code insight asks while it scans and lists --------------------------------------
    // Argument texts without brackets.
    virtual QString GetMethodArgs(const TdiMethod &meth) const { (void)meth; return QString(); }
    virtual QString GetRoutineArgs(const TdiRoutineInfo &info) const { (void)info; return QString(); }
    // The index names of an indexed property: "Index", or "Index0;Index1;..."
    virtual QString GetPropertyArgs(const TdiProperty &prop) const;
    virtual QString GetVariableArgs(const TdiVariableInfo &variable) const { (void)variable; return QString(); }
    virtual bool IsStatementSeparator(QChar c) const = 0;
    // Letters, digits, '_' and '.': a member chain counts as one word.
    virtual bool IsIdentifierChar(QChar c) const;

protected:
    // The unit's source lines; nullptr without a unit.
    const TStrings *GetSourceCode() const;
    // The source text (lines joined by the strings' line break) with a to z made upper case.
    const QString &GetUpcaseSource();
    // 1-based position of subStr in the upper-cased source from start on; 0 when it is not
    // there or start is out of range. Callers pass upper-case patterns.
    int PosInSource(const QString &subStr, int start);

    // Compiles the unit silently when needed and expands its debug positions to rows.
    void EnsureCompiledForEdit();
    // Replaces the unit's whole source text.
    void StoreSourceText(const QString &text);

    // A scope that brackets one edit.
    class Edit {
    public:
        explicit Edit(TdiDirovaRefactor &r) : m_r(r) { m_r.BeginRefactor(); }
        ~Edit() { m_r.EndRefactor(); }
        Edit(const Edit &) = delete;
        Edit &operator=(const Edit &) = delete;

    private:
        TdiDirovaRefactor &m_r;
    };

private:
    TdiDirova *FScript;
    bool FDirtySource = true;
    QString FUpcaseSource;
};

// The 1-based row and column of a 1-based position in a text whose lines end in lineBreak.
void TextPosToRowCol(const QString &text, int pos, int &row, int &col);
