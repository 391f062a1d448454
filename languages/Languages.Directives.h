#pragma once
// TdiDirectiveScript: a dialect whose comments can carry the form and class directives of a
// unit ("{$FORM TMainForm, MainForm}", "{$CLASS TCustomer}" in Pascal; "#FORM ..." and
// "#CLASS ..." in Basic). The dialect's remark handler finds a directive and its argument text;
// this class applies it to the unit.
//
// The class directive makes the unit a class script: its symbol table names the class, the
// scripter registers a class of that name whose base script is this unit, and the unit's own
// internal class gets a read-only "Self". Script forms do not exist yet, so the form directive
// only records the class and file names and marks the unit as a form unit.

#include "Languages.Base.h"

class TdiDirectiveScript : public TdiDialectScript {
public:
    using TdiDialectScript::TdiDialectScript;

    virtual void ApplyClassDirective(const QString &className);
    virtual void ApplyFormDirective(const QString &className, const QString &fileName);

    // The names the last form directive gave (empty when the unit has none).
    const QString &FormClassName() const { return FFormClassName; }
    const QString &FormFileName() const { return FFormFileName; }

    void Clear() override;

protected:
    // A form directive's argument text "CLASSNAME, FILENAME": applied, or the syntax message at
    // the position when either name is missing.
    void ApplyFormArgs(const QString &args, int pos, const QString &syntaxMessage);
    // A class directive's class name: applied, or the syntax message when it is empty.
    void ApplyClassName(const QString &className, int pos, const QString &syntaxMessage);
    // The text of a comment the parser reports, positions 1-based and inclusive.
    static QString RemarkText(const TdiSyntaxParser *parser, int startPos, int finalPos);

private:
    QString FFormClassName;
    QString FFormFileName;
};

// Whether the text of an <id> node is one of a dialect's reserved words (lower-case ASCII,
// none longer than `longest`). The parser asks this for every identifier it tries, also while
// backtracking, so it allocates nothing.
bool IsReservedWord(const TNoTerminalNode *node, const char *const *words, int count, int longest);
// An <id> that names a member after a dot: the element rules nest inside themselves there.
bool IsMemberName(const TNoTerminalNode *node);
