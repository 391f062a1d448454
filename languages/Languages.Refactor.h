#pragma once
// The refactor classes of the dialects: the texts an editor shows and the edits of a unit's
// source, in each dialect's own words.
//
//   TdiDialectRefactor   what the three share, driven by a table of the dialect's words
//   TriDiruzeRefactor    Mirovan: void/function headers, bodies in braces
//   TdiMRVPascalRefactor Pascal: procedure/function headers, begin ... end; bodies
//   TdiBasicRefactor     Basic: SUB/FUNCTION ... END SUB/END FUNCTION, "#FORM" directives
//
// Every edit compiles the unit silently first when it must (to know its routines and its uses
// clause), rewrites the source once and runs between BeginRefactor and EndRefactor. Each
// refactored source compiles again in its own dialect: Mirovan and Pascal have no brace
// comment, so their form directive is written inside a line comment.

#include "diDirovaRefactor.h"

#include <QStringList>

#include <functional>

// The words of one dialect.
struct TRefactorWords {
    QStringView ArgSeparator;     // between arguments of a displayed list
    QStringView ByRefWord;        // before a by-reference argument of a displayed list
    QStringView TypePrefix;       // before an argument's type
    QStringView FormMarker;       // what finds an existing form directive (upper case)
    QStringView ClassMarker;      // what finds an existing class directive (upper case)
    QStringView FormDirective;    // the directive written in place of an old one: %1 class, %2 file
    QStringView NewFormLine;      // the line written when the unit has none
    bool DirectiveEndsAtLineEnd;  // else at its own closing brace
    QStringView UsesClauseEnd;    // after the unit list of a new uses clause
    int RowOffset;                // from a routine's header row to the first line of its body
};

class TdiDialectRefactor : public TdiDirovaRefactor {
public:
    TdiDialectRefactor(TdiDirova *script, const TRefactorWords &words) : TdiDirovaRefactor(script), m_words(words) {}

    QString GetMethodArgs(const TdiMethod &meth) const override;
    QString GetRoutineArgs(const TdiRoutineInfo &info) const override;
    void UpdateFormHeader(const QString &formClass, const QString &fileName) override;
    using TdiDirovaRefactor::DeclareRoutine;
    int DeclareRoutine(const TdiRoutineInfo &info) override;
    void AddUsedUnit(const QString &unitNames) override;

    // The names of the comma text the unit does not use yet, each once, as comma text.
    QString FilterNewUnits(const QString &unitNames) const;
    // The names laid out from startCol on, wrapping before a name that would pass column 60.
    static QString FormatUnitList(const QString &unitNames, int startCol);

protected:
    // The lines a new routine is written as: its header first.
    virtual QStringList RoutineLines(const TdiRoutineInfo &info) const = 0;

private:
    struct TArgText {
        QString Name, Type, Default;
        bool ByRef = false;
    };
    QString ArgList(int count, const std::function<TArgText(int)> &argAt) const;
    // Inserts the routine before the main block at 0-based row and col; the header's row.
    int InsertRoutine(const TdiRoutineInfo &info, int row, int col);

    const TRefactorWords &m_words;
};

// Mirovan and Pascal share their texts except the routine's words.
class TdiPascalLikeRefactor : public TdiDialectRefactor {
public:
    TdiPascalLikeRefactor(TdiDirova *script, const TRefactorWords &words, QStringView procedureWord,
                          QStringView routineEnd, QStringView bodyOpen, QStringView bodyClose)
        : TdiDialectRefactor(script, words), m_procedureWord(procedureWord), m_routineEnd(routineEnd),
          m_bodyOpen(bodyOpen), m_bodyClose(bodyClose)
    {
    }

    bool IsStatementSeparator(QChar c) const override { return c == u';'; }
    QString BuildMethodHeader(const TdiMethod &meth) const override;
    QString BuildPropertyDeclaration(const TdiProperty &prop) const override;

    // "procedure Name(a, b: Integer; var c: Integer);" in the dialect's words.
    QString RoutineHeader(const TdiRoutineInfo &info) const;

protected:
    QStringList RoutineLines(const TdiRoutineInfo &info) const override;

private:
    QStringView m_procedureWord, m_routineEnd, m_bodyOpen, m_bodyClose;
};

class TriDiruzeRefactor : public TdiPascalLikeRefactor {
public:
    explicit TriDiruzeRefactor(TdiDirova *script);
};

class TdiMRVPascalRefactor : public TdiPascalLikeRefactor {
public:
    explicit TdiMRVPascalRefactor(TdiDirova *script);
};

class TdiBasicRefactor : public TdiDialectRefactor {
public:
    explicit TdiBasicRefactor(TdiDirova *script);

    bool IsStatementSeparator(QChar c) const override { return c == u':' || c == u'\r' || c == u'\n'; }
    // "SUB Name(BYREF a AS Integer, b)" or "FUNCTION Name(...) AS Type".
    QString RoutineHeader(const TdiRoutineInfo &info) const;

protected:
    QStringList RoutineLines(const TdiRoutineInfo &info) const override;
};
