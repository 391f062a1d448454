#pragma once
// TScripterCodeInsight: what an embedded editor asks of a unit at a position of its text —
// the names that may be written there (code completion) and the routine whose argument list
// the position is in (parameter hints).
//
// The unit is recompiled silently on an edited copy of the text so that its symbol tables
// reflect what the user typed; a dotted identifier path is then resolved through those tables
// and the class registry. The dialect's refactor object writes the argument texts.

#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

class TdiClass;
class TdiDirova;
class TdiRoutineInfo;

struct TCodeCompletionEntry {
    QString Token; // the type path under which a list was built
    QString Value; // the entry the user picked there
};

// The host's history of picked entries, shared by the insight objects it makes.
struct TCodeInsightContext {
    std::vector<TCodeCompletionEntry> LastEntries;
    QString LastUsedToken;
};

// What an entry of a completion list stands for.
enum TCompletionKind : int {
    ckProperty = 0,
    ckProcedure = 1,
    ckFunction = 2,
    ckEvent = 3,
    ckDefaultInstanceMember = 16, // added to one of the four above
    ckScriptVariable = 16,
    ckScriptProcedure = 17,
    ckScriptFunction = 18,
};

struct TCompletionEntry {
    QString Text;          // name, argument text and type
    const void *Record;    // the TdiProperty, TdiMethod, TdiRoutineInfo or TdiVariableInfo
    enum { Property, Method, Routine, Variable } RecordKind;
    bool OfDefaultInstance = false;
    int Kind = 0; // after CreateCodeCompletionList
};

class TScripterCodeInsight {
public:
    TScripterCodeInsight(TdiDirova *script, const QString &source);

    // The entries for a 1-based position of the text, sorted without regard to case;
    // defaultIndex receives the entry to preselect, or -1.
    std::vector<TCompletionEntry> GetCodeCompletion(int inputPos, int &defaultIndex);
    // The same with each entry's kind set.
    std::vector<TCompletionEntry> CreateCodeCompletionList(int inputPos, int &defaultIndex);

    // True when inputPos lies in an open argument or index list: token receives the path of
    // what is called or indexed and parIndex the 0-based argument at the position.
    bool GetParameterHintInfo(int inputPos, QString &token, int &parIndex);
    // The argument text of the single entry that token names; "<no parameters expected>" for
    // one without arguments; empty unless exactly one entry matches.
    QString GetParameterHint(const QString &token, int inputPos);

    TCodeInsightContext *Context() const { return FContext; }
    void SetContext(TCodeInsightContext *context) { FContext = context; }
    bool AvoidRecompilation() const { return FAvoidRecompilation; }
    void SetAvoidRecompilation(bool value) { FAvoidRecompilation = value; }

    // The dotted path around position p (1-based) with its bracketed parts left out.
    QString GetIdentifierPath(const QString &s, int p);
    // The routine whose entry is the nearest above the position's row; nullptr when none.
    TdiRoutineInfo *RoutineAtPosition(int inputPos) const;

private:
    using TPair = std::pair<QChar, QChar>;
    void SetIgnorePairs(std::vector<TPair> pairs);
    // The pair whose group c opens (walking backwards: closes), or -1.
    int PairOpenedBy(QChar c, bool backwards) const;
    QChar NextChar(const QString &s, int &p, bool skip);
    QChar PrevChar(const QString &s, int &p);

    std::vector<TCompletionEntry> BuildCompletionList(const QString &path, bool exact, int inputPos, int &defaultIndex);
    TdiClass *ResolvePathPart(TdiClass *c, const QString &name, const TdiRoutineInfo *routine) const;
    void FillEntries(std::vector<TCompletionEntry> &list, TdiClass *c, const QString &prefix,
                     const TdiRoutineInfo *routine) const;
    void FormatEntries(std::vector<TCompletionEntry> &list) const;
    int DefaultEntryIndex(const std::vector<TCompletionEntry> &list, const QString &typePath, const QString &prefix);

    TdiDirova *FIntScript; // not owned
    std::vector<int> FIgnoreLevel;
    std::vector<TPair> FIgnorePairs;
    TCodeInsightContext *FContext = nullptr; // not owned
    QString FSource;
    bool FAvoidRecompilation = false;
};
