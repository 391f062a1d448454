#pragma once
// The grammar-driven, backtracking syntax parser of the script engine.
//
// A grammar is plain text, one rule per line ("<name>flags:body"), loaded at run time. The
// parser matches a source against rule 0, builds a tree of TNoTerminalNode records (one per
// rule reference that matched) and then walks the tree, calling the scan handlers the dialect
// bound to each rule; all code generation happens in those handlers.
//
// Positions are 1-based and count UTF-16 units of the input. Case folding is ASCII-only.

#include "diBulkArena.h"
#include "diParser.Openings.h"

#include "System.Classes.h"
#include "System.SysUtils.h"

#include <QString>
#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <new>
#include <vector>

VD_DECLARE_EXCEPTION(EParserError, Exception)

// The source nests deeper than the parser's stack allows. Position is the 0-based input
// position of the construct the parser was reading when it gave up.
class ESourceNestedTooDeeply : public EParserError {
public:
    explicit ESourceNestedTooDeeply(int position)
        : EParserError(QStringLiteral("The source is nested too deeply to be parsed")), Position(position)
    {
    }
    const char *ClassName() const override { return "ESourceNestedTooDeeply"; }
    int Position = 0;
};

class TdiSyntaxParser;
class TNoTerminal;
class TNoTerminals;
class TNoTerminalNode;
class TNoTerminalNodes;
class TInclude;

namespace diparser {
struct Program; // a rule body compiled into elements (diParser.Notation.h)
struct Body;
struct BuiltGrammar; // a grammar compiled when the program is built (diParser.Built.h)
}

using TNodeScanProc = std::function<void(TNoTerminalNode *node)>;
using TAcceptNodeProc = std::function<bool(TNoTerminalNode *node)>;
using TAcceptCharProc = std::function<bool(TNoTerminalNode *node, int inputPos)>;
using TNodeStringChangeProc = std::function<QString(TNoTerminalNode *node)>;
using TNodeNotifyEvent = std::function<void(TNoTerminalNode *node)>;
using TExtractRemarkEvent = std::function<void(TdiSyntaxParser *parser, int startPos, int finalPos)>;
using TRefuseInputEvent = std::function<void(TInclude *include, int inputPos)>;
using TIncludeInputEvent =
    std::function<void(TdiSyntaxParser *parser, const QString &name, QString &text, TObject *&info)>;

// ---------------------------------------------------------------------------------------------
// Grammar

// One grammar rule.
class TNoTerminal {
public:
    TNoTerminal(TNoTerminals *owner, QString name, QString syntax);
    ~TNoTerminal();
    TNoTerminal(const TNoTerminal &) = delete;
    TNoTerminal &operator=(const TNoTerminal &) = delete;

    QString IdS;        // rule name, without angle brackets
    QString SyntaxText; // body as written
    TNodeScanProc OnBeforeNodeScan;
    TNodeScanProc OnAfterNodeScan;
    TAcceptNodeProc OnAcceptNode;
    TAcceptCharProc OnAcceptCharacter;
    TNodeStringChangeProc OnNodeStringChange;
    bool ReverseScanning = false;
    // A check that scans while it checks (TdiSyntaxParser::ScanWhileChecking) may scan the
    // children of this rule's nodes as soon as a repetition of its body has taken them, before
    // the rest of the node is matched, and give their nodes back: the node's generators read
    // nothing of it before its end but its start and none of its children after, and a child's
    // generators nothing outside the child. Only a node whose ancestors' rules all allow it is
    // scanned so.
    bool ScannedAsTaken = false;

    // Body in compiled form: rule references replaced by "<index>".
    const QString &Syntax() const { return m_syntax; }
    void SetSyntax(const QString &syntax);

    TNoTerminals *NoTerminals() const { return m_owner; }
    void AssignNodeScanningEvents(TNodeScanProc before, TNodeScanProc after);

    // The body compiled into elements, built on first use and kept until Syntax changes.
    const diparser::Program &Compiled() const
    {
        if (!m_program)
            Compile();
        return *m_program;
    }

private:
    friend class TNoTerminals;
    void Compile() const;
    TNoTerminals *m_owner;
    QString m_syntax;
    mutable std::shared_ptr<const diparser::Program> m_program; // shared by equal bodies
};

// The rules of a grammar; rule i comes from line i, rule 0 is the start rule.
class TNoTerminals {
public:
    TNoTerminals() = default;
    ~TNoTerminals();
    TNoTerminals(const TNoTerminals &) = delete;
    TNoTerminals &operator=(const TNoTerminals &) = delete;

    TNoTerminal *Add(const QString &name, const QString &body);
    void Delete(int index); // ignored out of range
    void Clear();
    int Count() const { return int(m_items.size()); }
    // First rule with that name (ASCII case ignored), -1 when none.
    int IndexOf(const QString &name) const;
    int IndexOf(QLatin1String name) const;
    // Replaces every rule by the lines of a grammar text; raises EParserError when a body names
    // a rule the grammar does not have.
    void LoadFromStrings(const TStrings &lines);
    // Replaces every rule by those of a grammar compiled when the program was built; its
    // tables must outlive the rules (they are static data).
    void LoadBuilt(const diparser::BuiltGrammar &grammar);
    // The built grammar the rules are, while no rule was added, removed or changed since.
    const diparser::BuiltGrammar *Built() const { return m_version == m_builtVersion ? m_built : nullptr; }
    // Raises EListError out of range.
    TNoTerminal *GetItem(int index) const
    {
        if (index < 0 || index >= Count())
            RaiseIndexError(index);
        return m_items[std::size_t(index)].get();
    }
    TNoTerminal *operator[](int index) const { return GetItem(index); }
    // Changes whenever a rule is added or removed or a body changes: what the parser works
    // out from the rules is kept until then.
    unsigned Version() const { return m_version; }

private:
    friend class TNoTerminal;
    [[noreturn]] static void RaiseIndexError(int index);
    // A built grammar's rules are made side by side in one block (a unit's parser loads some
    // seventy); rules added later each have their own.
    struct RuleDeleter {
        bool inBlock = false;
        void operator()(TNoTerminal *rule) const;
    };
    std::unique_ptr<std::byte[]> m_block; // declared before m_items: outlives the rules in it
    std::vector<std::unique_ptr<TNoTerminal, RuleDeleter>> m_items;
    unsigned m_version = 0;
    const diparser::BuiltGrammar *m_built = nullptr;
    unsigned m_builtVersion = 0;
    std::unique_ptr<diparser::Program[]> m_builtPrograms; // the rules' views of m_built's tables
};

// ---------------------------------------------------------------------------------------------
// Parse tree

// The children of a node, in match order; owns them.
class TNoTerminalNodes {
public:
    explicit TNoTerminalNodes(TNoTerminalNode *owner) : Node(owner) {}
    ~TNoTerminalNodes();
    TNoTerminalNodes(const TNoTerminalNodes &) = delete;
    TNoTerminalNodes &operator=(const TNoTerminalNodes &) = delete;

    TNoTerminalNode *const Node; // the node that owns this collection

    // Appends a node sharing the owner's parser, with that rule index.
    TNoTerminalNode *Add(int noTerminalIndex);
    int Count() const { return m_count; }
    TNoTerminalNode *GetItem(int i) const;
    TNoTerminalNode *operator[](int i) const { return GetItem(i); }
    // First child with that rule index, -1 when none.
    int IndexOf(int noTerminalIndex) const;
    // First child produced by the named rule; nullptr when the name is no rule or no child has it.
    TNoTerminalNode *FindByNoTerminalName(const QString &name) const;
    void Clear();

    // Removes the last child from the collection and hands it over (used by backtracking).
    std::unique_ptr<TNoTerminalNode> TakeLast();

private:
    friend class TNoTerminalNode;
    friend class TdiSyntaxParser;
    void Push(TNoTerminalNode *node)
    {
        if (m_count == m_capacity)
            Grow();
        m_items[m_count++] = node;
    }
    TNoTerminalNode *PopLast() { return m_items[--m_count]; }
    void Grow();

    // Most nodes have a handful of children: those live inside the node. A longer list lives
    // in the tree's arena, or on the heap for a node outside any (m_onHeap).
    static constexpr int kInline = 4;
    TNoTerminalNode **m_items = m_inline;
    int m_count = 0;
    int m_capacity = kInline;
    bool m_onHeap = false;
    // While the check runs: the owner's scan has begun (its children are scanned as they are
    // taken), and how many children, the first ones, went to the scan (a stand-in keeps each
    // one's place).
    bool m_scanBegun = false;
    int m_given = 0;
    TNoTerminalNode *m_inline[kInline];
};

// One node of the parse tree: a rule reference that matched.
class TNoTerminalNode {
public:
    explicit TNoTerminalNode(TNoTerminalNodes *collection);
    ~TNoTerminalNode();
    // Nodes of a parser's tree live in its arena (see TBulkArena) and end with the tree; a
    // node deleted alone is only destroyed there. Nodes outside any tree (a parser's root)
    // come from the heap; nodes are made only by the parser and by Nodes.Add.
    static void *operator new(std::size_t size) = delete;
    static void operator delete(TNoTerminalNode *node, std::destroying_delete_t);
    TNoTerminalNode(const TNoTerminalNode &) = delete;
    TNoTerminalNode &operator=(const TNoTerminalNode &) = delete;

    int NoTerminalIndex = 0;
    int InputInitialPos = -1;
    TNoTerminalNodes Nodes;
    TdiSyntaxParser *diSyntaxParser = nullptr;
    TInclude *Include = nullptr; // nullptr: the parser's main input

    int InputFinalPos() const { return m_inputFinalPos; }
    // Raises when the parser is reading another buffer than the one the node began in.
    void SetInputFinalPos(int pos);

    TNoTerminalNodes *OwnerNodes() const { return m_owner; }
    TNoTerminalNode *ParentNode() const { return m_owner ? m_owner->Node : nullptr; }
    TNoTerminal *NoTerminal() const;
    TNoTerminalNode *GetItem(int i) const { return Nodes.GetItem(i); }

    // The node's text in its buffer.
    QString InputToken() const;
    // InputToken cut before the first remark opener in it.
    QString StrToken() const;
    // InputToken's text in place, without a copy; valid while the buffer is unchanged.
    QStringView InputTokenView() const;
    // The character at InputInitialPos + i of the node's buffer (i = 0: the first one).
    QChar GetInputChar(int i) const;

    // Positions relative to the parent's InputInitialPos (absolute for the root).
    int InitialPos() const;
    void SetInitialPos(int pos);
    int FinalPos() const;
    void SetFinalPos(int pos);
    int TokenLenght() const { return m_inputFinalPos - InputInitialPos + 1; }
    void SetTokenLenght(int length) { SetInputFinalPos(InputInitialPos + length - 1); }

    // Replaces the node's text in the parser's input by s, freeing its children and shifting the
    // positions of the other nodes.
    void ChangeNodeString(const QString &s);

private:
    friend class TNoTerminalNodes;
    friend class TdiSyntaxParser;
    const QString &Buffer() const;
    static TNoTerminalNode *NewOffTree(TNoTerminalNodes *collection);

    TNoTerminalNodes *m_owner;
    int m_inputFinalPos = -1;
    TBulkArena *m_arena = nullptr;          // where the node lives; nullptr: the heap
    TNoTerminalNode *m_nextSpare = nullptr; // while kept for reuse
};

// ---------------------------------------------------------------------------------------------
// Remarks, included buffers, saved inputs

struct TSyntaxComment {
    QString OpenString;
    QString CloseString;
    QString PriorDelims; // the opener counts only at position 1 or after one of these; empty: anywhere
};

class TSyntaxComments {
public:
    TSyntaxComment &Add(const QString &open, const QString &close);
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    TSyntaxComment &GetItem(int i) { return m_items.at(std::size_t(i)); }
    const TSyntaxComment &GetItem(int i) const { return m_items.at(std::size_t(i)); }
    const std::vector<TSyntaxComment> &Items() const { return m_items; }

private:
    std::vector<TSyntaxComment> m_items;
};

class TInclude {
public:
    QString Name;
    TObject *InfoObject = nullptr; // not owned
    QString InputBuffer;
};

class TIncludes {
public:
    TInclude *Add();
    int IndexOf(const QString &name) const;
    TInclude *FindByName(const QString &name) const;
    TInclude *GetItems(int i) const { return m_items.at(std::size_t(i)).get(); }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TInclude>> m_items;
};

// What to resume when an included buffer ends.
struct TSavedInput {
    TInclude *Include = nullptr;
    int InputPos = 0;
    int MaxInputPos = 0;
    QString Input;
};

class TSavedInputs {
public:
    TSavedInput &Add() { return m_items.emplace_back(); }
    TSavedInput &GetItems(int i) { return m_items.at(std::size_t(i)); }
    int Count() const { return int(m_items.size()); }
    void Clear() { m_items.clear(); }
    const TSavedInput &First() const { return m_items.front(); }
    TSavedInput TakeLast();

private:
    std::vector<TSavedInput> m_items;
};

// ---------------------------------------------------------------------------------------------
// The parser

enum TSyntaxResult { srNotDefined = 0, srCorrect, srIncomplete, srOverFlow, srIncorrect };

struct TParsingResults {
    TSyntaxResult Result = srNotDefined;
    QChar Suggestion;     // what the grammar expected where the input ended; #0 when none
    int InputPos = 0;     // position reached, or the position of the failure
    int SyntaxPos = 0;    // position in the syntax text reached or failed at
    // Furthest failure: the largest position at which any match ended other than with srCorrect,
    // the rule being matched there, and that match's result.
    int NoTerminalIndex = 0;
    int MaxInputPos = 0;
    TSyntaxResult LastResult = srNotDefined;
};

class TdiSyntaxParser : public TObject {
public:
    explicit TdiSyntaxParser(TObject *owner = nullptr);
    ~TdiSyntaxParser() override;

    QString ClassName() const override { return QStringLiteral("TdiSyntaxParser"); }

    // -- grammar
    const TStringList &Grammar() const;
    void SetGrammar(const TStrings &lines);   // reloads the rules
    void SetGrammarText(const QString &text); // the same from one text
    // The same from a grammar compiled when the program was built: its rules, programs and
    // openings come from its tables, or from its text when they are stale.
    void SetBuiltGrammar(const diparser::BuiltGrammar &grammar);
    TNoTerminals &NoTerminals() { return m_noTerminals; }
    const TNoTerminals &NoTerminals() const { return m_noTerminals; }

    // -- input
    const QString &Input() const { return m_input; }
    void SetInput(const QString &input); // only while remarks are processed
    // The lines of the input; a text given whole is cut into them on first request.
    const TStringList &Strings() const;
    void SetStrings(const TStrings &lines);   // Input := the lines, each followed by a line feed
    void SetStringsText(const QString &text); // the same from one text
    // PosToRowCol over Strings(), without cutting the lines of a text given whole.
    void RowColOf(int offset, int &row, int &col) const;

    QChar StringDelimitter = QLatin1Char('\'');
    TSyntaxComments Comments;
    bool AllowUnicodeIds = false;
    int TargetPos = 0; // > 0: stop there; a match cut short by the end of input counts as a match
    // A text shorter than this is matched without recording the misses that a longer one
    // replays: on a few lines the records cost more than the replays save. 0: every text.
    int ReplayFromLength = 100;
    QString GetCustomLexeme(int index) const;
    void SetCustomLexeme(int index, const QString &text);

    // -- events
    TNodeNotifyEvent OnNewNode;
    TNodeNotifyEvent OnRefuseNode;
    TExtractRemarkEvent OnExtractRemark;
    TRefuseInputEvent OnRefuseRemarks;
    TIncludeInputEvent OnIncludeInput;

    // -- checking
    void Clear();
    // Drops the children of the root (the tree of the last check), keeping the input and the
    // positions; their nodes serve the thread's next check. The misses the check recorded go
    // too.
    void ReleaseTree();
    TParsingResults CheckLanguage();
    bool Parsing() const { return m_parsing; }
    int Effort() const { return m_effort; }
    TNoTerminalNode *Node() const { return m_root.get(); }

    // A check may hand the constructs of the start rule's repetitions (a unit's routines) to
    // the scan as soon as the repetition has moved past them, and give their nodes back for the
    // rest of the check: the tree of a large unit then holds one routine at a time instead of
    // all of them. The same goes for the children a repetition of a rule marked ScannedAsTaken
    // took (the statements of a main block), the scan of the node itself begun before them.
    // The scan runs in the order ScanSyntaxTree would run it, and ScanSyntaxTree scans what is
    // left. A failure of the scan ends the early scans and is held: a syntax error of the check
    // still comes first, and ScanSyntaxTree raises the held failure. Only a check with no node
    // watchers, no target position and no included buffer scans early. Set before
    // CheckLanguage; nothing may read the tree but the scan.
    bool ScanWhileChecking = false;

    // -- walking the tree
    // Calls the scan handlers over the tree of the last check. False, scanning nothing, when
    // that check scanned early and then took back a construct it had handed to the scan (the
    // text matched another way): the scan so far was premature, and only a new check that does
    // not scan while checking makes the right one.
    bool ScanSyntaxTree();
    void ScanNode(TNoTerminalNode *node);
    int ScanningInputPos() const { return m_scanningInputPos; }
    bool DisableBranching = false;

    QString RebuildFromNodes();
    TNoTerminalNode *FindNodeByPosition(int pos) const;
    bool TestInputString(int pos, const QString &text, bool caseSensitive) const;

    // -- remark-time state (usable only inside OnExtractRemark)
    bool ProcessingRemarks() const { return m_processingRemarks; }
    int CurrentInputPos() const { return m_currentInputPos; }
    void SetCurrentInputPos(int pos);
    int CurrentMaxInputPos() const { return m_currentMaxInputPos; }
    void SetCurrentMaxInputPos(int pos);
    bool ContinueOnRemarks() const { return m_continueOnRemarks; }
    void SetContinueOnRemarks(bool value);
    void IncludeInput(const QString &name);
    TInclude *CurrentInclude() const { return m_currentInclude; }
    TIncludes &Includes() { return m_includes; }

private:
    friend class TNoTerminalNode;
    friend class TNoTerminalNodes;
    struct Match; // result of one match attempt

    void SetInputText(const QString &text);
    QString JoinedLines() const;
    const QString &MainInput() const; // the source, also while an included buffer is read
    void RemarkGuard(const char *operation) const;
    void RefreshEndPos();

    bool MatchSyntax(TNoTerminalNodes *nodes, const TNoTerminal *rule, int body, int startPos,
                     int ruleIndex, Match &r);
    // The hot tests are inline; the rare cases go out of line.
    bool Accepted(TSyntaxResult result) const
    {
        return result == srCorrect || result == srOverFlow || (result == srIncomplete && TargetPos > 0);
    }
    bool Exhausted(int &pos, TSyntaxResult state) { return pos > m_endPos && ExhaustedAtEnd(pos, state); }
    bool ExhaustedAtEnd(int &pos, TSyntaxResult state);
    void SkipRemarks(int &pos)
    {
        if (pos > m_endPos)
            return;
        const char16_t c = m_in[pos - 1].unicode();
        const char16_t up = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        if (up < m_openerStart.size() && !m_openerStart[up] && !m_continueOnRemarks)
            return;
        SkipRemarksAt(pos);
    }
    void SkipRemarksAt(int &pos);
    bool TextAt(const QString &upperText, int pos) const;
    void MatchGroup(TNoTerminalNodes *nodes, const TNoTerminal *rule, const diparser::Program &program,
                    int bodyId, int pos, int ruleIndex, Match &r);
    void MatchGroupWalk(TNoTerminalNodes *nodes, const TNoTerminal *rule, int bodyId, int pos, int ruleIndex,
                        Match &r);
    void DropNodes(TNoTerminalNodes *nodes, int keep);
    bool MatchCharBody(const diparser::Program &program, const diparser::Body &body, int pos, int ruleIndex,
                       Match &r);
    void TookChar(int pos, int syntaxPos, int ruleIndex, Match &r);
    bool MissAfterBlanks(const diparser::Body &body, int pos, int ruleIndex, Match &r);
    void RefusedChar(int pos, int syntaxPos, int ruleIndex, Match &r);

    // A match at a character its body cannot open with takes the same road for every such
    // character: it fails, or (for a body that may be empty) succeeds without taking any. The
    // first walk is recorded and later ones are replayed. What a replay must reproduce is the
    // match's result, the effort it counts, whether it gives up a pending remark, and the
    // furthest-failure record, which depends only on where that record stood against the
    // position (before the character before, at it, or beyond). A success is recorded only
    // when it leaves no node: the rules it matched empty would need theirs.
    // Packed into 24 bytes: a parser keeps three per body of the rules it reaches.
    struct MissRecord {
        bool known = false;
        bool clearsPending = false;
        bool recordSet = false;
        TSyntaxResult result : 8 = srNotDefined;
        TSyntaxResult recordResult : 8 = srNotDefined;
        std::int8_t inputDelta = 0; // -1 or 0: such a walk ends at the position or the one before
        QChar suggestion;
        int syntaxPos = 0;
        int effort = 0;
        int recordDelta = 0;
        int recordRule = 0;
    };
    void PrepareOpenings();
    bool DecideReplay(); // false when the running check does not replay
    // The record slot of a match of the body at pos, or null when the match must be walked:
    // the body may open with the character there, a remark may begin at it or after it (that
    // calls out), or the input ends there.
    MissRecord *MissSlot(int ruleIndex, int bodyId, int pos)
    {
        if (pos >= m_endPos || (!m_replay && !DecideReplay()))
            return nullptr;
        const char16_t c = m_in[pos - 1].unicode();
        const diparser::BodyOpening &opening = m_openings.Of(ruleIndex, bodyId);
        if (c >= 128 || opening.first.Has(c))
            return nullptr;
        const char16_t after = m_in[pos].unicode();
        const char16_t upC = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        const char16_t upAfter = (after >= u'a' && after <= u'z') ? char16_t(after - 32) : after;
        if (after >= 128 || m_openerStart[upC] || m_openerStart[upAfter] || m_continueOnRemarks ||
            m_pendingRemarkPos > pos)
            return nullptr;
        const int slot = m_maxInputPos < pos - 1 ? 0 : (m_maxInputPos == pos - 1 ? 1 : 2);
        MissRecord *records = m_misses[std::size_t(ruleIndex)].get();
        if (!records)
            records = NewMissRecords(ruleIndex);
        return &records[bodyId * 3 + slot];
    }
    MissRecord *NewMissRecords(int ruleIndex);
    void ReplayMiss(const MissRecord &miss, int pos, Match &r);
    // MatchSyntax, recording the failure in miss when it is one.
    void RecordMiss(MissRecord &miss, TNoTerminalNodes *nodes, const TNoTerminal *rule, int bodyId, int pos,
                    int ruleIndex, Match &r);
    diparser::OpeningsView m_openings;                        // a built grammar's, or m_foundOpenings
    std::shared_ptr<const diparser::Openings> m_foundOpenings; // shared by parsers of the same grammar
    bool m_openingsKnown = false;
    unsigned m_openingsVersion = 0;
    char16_t m_openingsDelimiter = 0;
    bool m_shortcuts = false;       // the running check may take shortcuts: it watches no node
    bool m_replay = false;          // the running check replays
    bool m_replayUndecided = false; // whether it may is decided when first asked
    // Three per body of m_openings, by rule; a rule's are made when it first misses: a short
    // source reaches few rules.
    std::vector<std::unique_ptr<MissRecord[]>> m_misses;
    void RefuseRemarks(int elementStart);

    // Scanning while checking (see ScanWhileChecking): the bodies of the start rule whose
    // accepted iterations are final once taken (a repetition in its top sequence, alone or as
    // an optional part's only element), whether the running check scans early, the nodes
    // whose scan has begun (the root first, each the child of the one before; branching: the
    // before-handler ran and left the children to be scanned), the failure the early scan
    // held, and whether the check took back something the scan had been given.
    void PrepareEarlyScan();
    bool EarlyScanAt(const TNoTerminal *rule, int bodyId, const TNoTerminalNodes *nodes) const
    {
        if (nodes != &m_root->Nodes)
            return rule->ScannedAsTaken;
        return rule == m_earlyRule && std::find(m_earlyBodies.begin(), m_earlyBodies.end(), bodyId) != m_earlyBodies.end();
    }
    void ScanEarly(const TNoTerminalNodes *nodes);
    void BeginEarlyScan(TNoTerminalNode *node, bool scanning);
    void ScanEarlyChild(TNoTerminalNode *node, std::size_t level);
    void ContinueScan(std::size_t depth);
    void GiveBack(TNoTerminalNodes &nodes, int count);
    void WithdrawEarlyScan();
    struct ScanBegun {
        TNoTerminalNode *node;
        bool branching;
    };
    bool m_earlyScan = false;
    const TNoTerminal *m_earlyRule = nullptr;
    std::vector<int> m_earlyBodies;
    std::vector<ScanBegun> m_scanBegun;
    std::vector<TNoTerminalNode *> m_scanPath; // kept for the next early scan
    std::unique_ptr<TNoTerminalNode> m_givenNode; // the stand-in of the children given to the scan
    std::exception_ptr m_scanFailure;
    bool m_scanWithdrawn = false;

    TNoTerminalNode *NewRoot();
    // The tree's nodes come from m_nodes; nodes refused by backtracking are kept for reuse by
    // the running check: a check makes and drops many.
    TNoTerminalNode *NewNode(TNoTerminalNodes *nodes, int noTerminalIndex);
    void Recycle(TNoTerminalNode *node);
    // Ends the tree below the root at once: its nodes and their lists live in m_nodes.
    void ReleaseNodes();
    void ShiftNodes(TNoTerminalNode *changed, int oldFinal, int delta);

    bool m_parsing = false;
    int m_effort = 0;
    TBulkArena m_nodes; // declared before m_root: the root's list refers to nodes in it
    TNoTerminalNode *m_spareNodes = nullptr;
    std::unique_ptr<TNoTerminalNode> m_root;
    TNoTerminals m_noTerminals;
    // The grammar's lines, made when first asked for (a list is a QObject, and a parser made for
    // a compile never needs one); those of a built grammar are cut from its text then.
    mutable std::unique_ptr<TStringList> m_grammar;
    mutable const diparser::BuiltGrammar *m_grammarUncut = nullptr;
    QString m_input;
    const QChar *m_in = nullptr; // m_input's characters, kept in step with it
    mutable std::unique_ptr<TStringList> m_strings; // made when first needed, then kept
    TStringList &Lines() const;
    // A text set whole whose lines are not cut yet: most compiles never ask for them.
    mutable QString m_uncutText;
    mutable bool m_linesUncut = false;
    int m_scanningInputPos = 0;
    std::array<QString, 10> m_customLexemes;
    int m_currentInputPos = 0;
    int m_currentMaxInputPos = 0;
    int m_endPos = 0;
    TSavedInputs m_savedInputs;
    TInclude *m_currentInclude = nullptr;
    bool m_processingRemarks = false;
    bool m_continueOnRemarks = false;
    TIncludes m_includes;
    int m_pendingRemarkPos = 0;
    std::vector<TNoTerminalNode *> *m_tempNodes = nullptr; // while the input is rebuilt

    // Where the running check began on the stack: a source nested deeper than the stack
    // allows is refused instead of overflowing it.
    std::uintptr_t m_stackBase = 0;

    // furthest-failure record of the running check
    int m_maxInputPos = 0;
    int m_maxNoTerminal = 0;
    TSyntaxResult m_lastResult = srNotDefined;

    // upper-cased comment openers and closers, rebuilt at the start of every check
    std::vector<std::pair<QString, QString>> m_commentText;
    // whether a character can begin an opener (ASCII upper-cased; other characters are checked)
    std::array<bool, 128> m_openerStart{};

    // Switches between the main input and included buffers made by the running check, so
    // that backtracking over a remark that entered (or a buffer end that left) an included
    // buffer also returns to the buffer it started in.
    struct BufferSwitch {
        bool entered;       // an included buffer was entered (else one ended and was left)
        TSavedInput resumed; // left: the saved input that was resumed
        TInclude *leftInclude = nullptr;
        QString leftInput;
        int leftMaxInputPos = 0;
    };
    std::vector<BufferSwitch> m_switches;
    int m_switchCount = 0; // m_switches.size(), asked for at every element
    int Mark() const { return m_switchCount; }
    void PushSwitch(BufferSwitch &&change)
    {
        m_switches.push_back(std::move(change));
        ++m_switchCount;
    }
    void Restore(int mark)
    {
        if (Mark() > mark)
            RestoreSwitches(mark);
    }
    void RestoreSwitches(int mark);
};

// Converts a 0-based offset into the text of a string list (lines joined by one line feed
// each) into a 1-based row and column.
void PosToRowCol(const TStrings &lines, int offset, int &row, int &col);
