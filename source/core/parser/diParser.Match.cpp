// Matching a source against the grammar: the backtracking matcher, remark skipping and the
// switch between the main input and included buffers.
//
// One MatchSyntax call matches one body (a rule body, a group's inner text, one alternative or
// a quoted literal) from a position. Nodes of refused branches are removed at once, so after a
// check the tree holds only accepted matches. Every call that ends other than with srCorrect
// competes for the furthest-failure record, which is what a syntax error reports.

#include "diParser.h"

#include "diBulkMemory.h"
#include "diParser.Built.h"
#include "diParser.Notation.h"
#include "diParser.Shared.h"

#include <algorithm>

using diparser::Element;
using diparser::Op;

struct TdiSyntaxParser::Match {
    TSyntaxResult result = srNotDefined;
    QChar suggestion;
    int inputPos = 0;
    int syntaxPos = 0;
};

namespace {

// Stack the matcher may use for one check. Matching recurses once per nested construct (a
// few hundred bytes a level), and the main thread's stack is 8 MB on every platform we run on.
constexpr std::uintptr_t kStackBudget = 6 * 1024 * 1024;

inline char16_t Up(char16_t c)
{
    return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
}

inline bool IsLineBreak(char16_t c)
{
    return c == u'\r' || c == u'\n';
}

// Whether a one-character element takes the ASCII character c.
inline bool CharFits(const Element &e, char16_t c)
{
    switch (e.op) {
    case Op::Char:
        return Up(c) == e.up;
    case Op::Digit:
        return c >= u'0' && c <= u'9';
    case Op::Letter: {
        const char16_t u = Up(c);
        return (u >= u'A' && u <= u'Z') || u == u'_';
    }
    default: // AnyChar
        return true;
    }
}

} // namespace

TParsingResults TdiSyntaxParser::CheckLanguage()
{
    m_effort = 0;
    m_maxInputPos = 0;
    m_maxNoTerminal = 0;
    m_lastResult = srNotDefined;
    Clear();
    m_commentText.clear();
    m_openerStart.fill(false);
    for (const TSyntaxComment &c : Comments.Items()) {
        m_commentText.emplace_back(UpperCase(c.OpenString), UpperCase(c.CloseString));
        const QString &open = m_commentText.back().first;
        if (!open.isEmpty() && open[0].unicode() < m_openerStart.size())
            m_openerStart[open[0].unicode()] = true;
    }
    // Replays need the grammar's openings, worked out when a match first asks: a check that
    // never gets to one skips them, and so does the check of a short text.
    m_shortcuts = !OnNewNode && !OnRefuseNode;
    m_replay = false;
    m_replayUndecided = m_shortcuts && m_endPos >= ReplayFromLength;
    m_root->NoTerminalIndex = 0;
    m_root->InputInitialPos = 1;
    PrepareEarlyScan();
    // A long text makes tree and code records by the megabyte: worth huge pages from the start.
    constexpr int kLargeText = 4096;
    if (m_endPos > kLargeText)
        dibulk::ExpectLargeWork();

    Match r;
    char stackProbe = 0;
    m_stackBase = reinterpret_cast<std::uintptr_t>(&stackProbe);
    m_parsing = true;
    try {
        if (m_noTerminals.Count() == 0) { // no start rule: only an empty input matches
            r.inputPos = 1;
            SkipRemarks(r.inputPos);
            r.result = Exhausted(r.inputPos, srNotDefined) ? srCorrect : srOverFlow;
        } else {
            MatchSyntax(&m_root->Nodes, m_noTerminals.GetItem(0), 0, 1, 0, r);
        }
    } catch (...) {
        m_parsing = false;
        m_processingRemarks = false;
        throw;
    }
    m_parsing = false;
    m_root->m_inputFinalPos = r.inputPos - 1;

    TParsingResults results;
    results.Result = r.result;
    results.Suggestion = r.suggestion;
    results.InputPos = r.inputPos;
    results.SyntaxPos = r.syntaxPos;
    results.NoTerminalIndex = m_maxNoTerminal;
    results.MaxInputPos = m_maxInputPos;
    results.LastResult = m_lastResult;
    return results;
}

// Whether pos is past the end of the input. At the end of an included buffer the input it was
// included from is resumed (only while the running match has not failed).
bool TdiSyntaxParser::ExhaustedAtEnd(int &pos, TSyntaxResult state)
{
    while (pos > m_endPos) {
        if (m_savedInputs.Count() == 0 || (state != srNotDefined && state != srCorrect))
            return true;
        TSavedInput saved = m_savedInputs.TakeLast();
        PushSwitch(BufferSwitch{false, saved, m_currentInclude, m_input, m_maxInputPos});
        m_currentInclude = saved.Include;
        pos = saved.InputPos;
        m_maxInputPos = saved.MaxInputPos;
        SetInputText(saved.Input);
        SkipRemarks(pos);
    }
    return false;
}

// Whether the upper-cased text stands at pos, wholly before the end of the input.
bool TdiSyntaxParser::TextAt(const QString &upperText, int pos) const
{
    const int n = int(upperText.size());
    if (pos < 1 || pos + n - 1 > m_endPos)
        return false;
    const QChar *want = upperText.constData();
    for (int k = 0; k < n; ++k)
        if (Up(m_in[pos - 1 + k].unicode()) != want[k].unicode())
            return false;
    return true;
}

void TdiSyntaxParser::SkipRemarksAt(int &pos)
{
    const auto &comments = Comments.Items();
    while (pos <= m_endPos) {
        const char16_t first = Up(m_in[pos - 1].unicode());
        if (first < m_openerStart.size() && !m_openerStart[first] && !m_continueOnRemarks)
            return;
        const TSyntaxComment *found = nullptr;
        std::size_t k = 0;
        const std::size_t kinds = std::min(m_commentText.size(), comments.size());
        const char16_t second = pos < m_endPos ? Up(m_in[pos].unicode()) : 0;
        for (; k < kinds; ++k) {
            const TSyntaxComment &c = comments[k];
            // Most characters that can open a remark open none here: the opener's first two
            // characters tell without a full comparison.
            const QString &open = m_commentText[k].first;
            if (!open.isEmpty() && (open[0].unicode() != first ||
                                    (open.size() > 1 && (pos >= m_endPos || open[1].unicode() != second))))
                continue;
            if (TextAt(open, pos) &&
                (c.PriorDelims.isEmpty() || pos == 1 || c.PriorDelims.contains(m_in[pos - 2]))) {
                found = &c;
                break;
            }
        }
        if (!found) {
            if (!m_continueOnRemarks)
                return;
            ++pos;
            continue;
        }
        const int start = pos;
        pos += int(m_commentText[k].first.size());
        // An unterminated remark runs to the end of the input.
        const QString &close = m_commentText[k].second;
        while (pos <= m_endPos) {
            if (TextAt(close, pos)) {
                pos += int(close.size());
                break;
            }
            ++pos;
        }
        if (OnExtractRemark) {
            m_processingRemarks = true;
            m_currentInputPos = pos;
            m_currentMaxInputPos = m_maxInputPos;
            m_pendingRemarkPos = pos - 1;
            OnExtractRemark(this, start, pos - 1);
            pos = m_currentInputPos;
            m_maxInputPos = m_currentMaxInputPos;
            m_processingRemarks = false;
        }
        // Look for a remark that follows at once, whether or not a handler is installed.
    }
}

void TdiSyntaxParser::DropNodes(TNoTerminalNodes *nodes, int keep)
{
    while (nodes->Count() > keep) {
        TNoTerminalNode *node = nodes->PopLast();
        if (node->Nodes.m_scanBegun) { // a node whose scan began, or one the scan was given
            WithdrawEarlyScan();
            if (node == m_givenNode.get()) {
                --nodes->m_given;
                continue;
            }
        }
        node->m_owner = nullptr;
        if (OnRefuseNode) {
            try {
                OnRefuseNode(node);
            } catch (...) {
                Recycle(node);
                throw;
            }
        }
        Recycle(node);
    }
}

void TdiSyntaxParser::RefuseRemarks(int elementStart)
{
    if (m_pendingRemarkPos > elementStart) {
        if (OnRefuseRemarks)
            OnRefuseRemarks(m_currentInclude, elementStart);
        m_pendingRemarkPos = 0;
    }
}

bool TdiSyntaxParser::DecideReplay()
{
    if (!m_replayUndecided)
        return false;
    m_replayUndecided = false;
    PrepareOpenings();
    // A replay skips the nodes of the walk, and the acceptance of rules that match nothing.
    m_replay = true;
    for (int i = 0; i < m_noTerminals.Count() && m_replay; ++i)
        if (m_openings.Of(i, 0).empty && m_noTerminals.GetItem(i)->OnAcceptNode)
            m_replay = false;
    return m_replay;
}

void TdiSyntaxParser::PrepareOpenings()
{
    const char16_t delimiter = StringDelimitter.unicode();
    if (!m_openingsKnown || m_openingsVersion != m_noTerminals.Version() || m_openingsDelimiter != delimiter) {
        const diparser::BuiltGrammar *built = m_noTerminals.Built();
        if (built && built->delimiter == delimiter) {
            m_foundOpenings.reset();
            m_openings = {built->ruleBase, built->openings, built->ruleCount, built->bodyCount};
        } else {
            m_foundOpenings = diparser::SharedOpenings(m_noTerminals, delimiter);
            m_openings = {m_foundOpenings->ruleBase.data(), m_foundOpenings->bodies.data(),
                          int(m_foundOpenings->ruleBase.size()), int(m_foundOpenings->bodies.size())};
        }
        m_misses.clear();
        m_misses.resize(std::size_t(m_openings.ruleCount));
        m_openingsKnown = true;
        m_openingsVersion = m_noTerminals.Version();
        m_openingsDelimiter = delimiter;
    }
}

TdiSyntaxParser::MissRecord *TdiSyntaxParser::NewMissRecords(int ruleIndex)
{
    auto &records = m_misses[std::size_t(ruleIndex)];
    records = std::make_unique<MissRecord[]>(std::size_t(m_openings.BodiesOf(ruleIndex)) * 3);
    return records.get();
}

void TdiSyntaxParser::ReplayMiss(const MissRecord &miss, int pos, Match &r)
{
    m_effort += miss.effort;
    r.result = miss.result;
    r.inputPos = pos + miss.inputDelta;
    r.syntaxPos = miss.syntaxPos;
    r.suggestion = miss.suggestion;
    if (miss.clearsPending)
        m_pendingRemarkPos = 0;
    if (miss.recordSet) {
        m_maxInputPos = pos + miss.recordDelta;
        m_maxNoTerminal = miss.recordRule;
        m_lastResult = miss.recordResult;
    }
}

void TdiSyntaxParser::RecordMiss(MissRecord &miss, TNoTerminalNodes *nodes, const TNoTerminal *rule, int bodyId,
                                 int pos, int ruleIndex, Match &r)
{
    const int effort = m_effort;
    const int maxInputPos = m_maxInputPos;
    const int pending = m_pendingRemarkPos;
    const int nodeCount = nodes->Count();
    // No remark is pending beyond pos: a walk that gives one up clears the mark, seen as 0.
    constexpr int kUnseen = -1;
    m_pendingRemarkPos = kUnseen;
    try {
        MatchSyntax(nodes, rule, bodyId, pos, ruleIndex, r);
    } catch (...) {
        if (m_pendingRemarkPos == kUnseen)
            m_pendingRemarkPos = pending;
        throw;
    }
    const bool clears = m_pendingRemarkPos == 0;
    const bool plain = clears || m_pendingRemarkPos == kUnseen;
    if (!clears)
        m_pendingRemarkPos = pending;
    // Such a walk fails at pos (a blank that needs a line break reports the one before), or
    // succeeds there taking nothing.
    const bool failed = r.result == srIncorrect && r.inputPos >= pos - 1 && r.inputPos <= pos;
    const bool tookNothing = r.result == srOverFlow && r.inputPos == pos && nodes->Count() == nodeCount;
    if (!plain || !(failed || tookNothing) || m_maxInputPos < maxInputPos || m_maxInputPos > pos)
        return;
    miss.known = true;
    miss.clearsPending = clears;
    miss.recordSet = m_maxInputPos != maxInputPos;
    miss.result = r.result;
    miss.recordResult = m_lastResult;
    miss.suggestion = r.suggestion;
    miss.inputDelta = std::int8_t(r.inputPos - pos);
    miss.syntaxPos = r.syntaxPos;
    miss.effort = m_effort - effort;
    miss.recordDelta = m_maxInputPos - pos;
    miss.recordRule = m_maxNoTerminal;
}

inline void TdiSyntaxParser::TookChar(int pos, int syntaxPos, int ruleIndex, Match &r)
{
    r.result = srOverFlow; // the input goes on after the character
    r.inputPos = pos + 1;
    r.syntaxPos = syntaxPos;
    r.suggestion = QChar();
    if (pos + 1 > m_maxInputPos) {
        m_maxNoTerminal = ruleIndex;
        m_maxInputPos = pos + 1;
        m_lastResult = srOverFlow;
    }
}

inline void TdiSyntaxParser::RefusedChar(int pos, int syntaxPos, int ruleIndex, Match &r)
{
    r.result = srIncorrect;
    r.inputPos = pos;
    r.syntaxPos = syntaxPos;
    r.suggestion = QChar();
    if (pos > m_maxInputPos) {
        m_maxNoTerminal = ruleIndex;
        m_maxInputPos = pos;
        m_lastResult = srIncorrect;
    }
}

// Identifiers, numbers and keywords are matched a character at a time through bodies like
// "{@|#|_}", one or two nested matches a character. When neither that character nor the next
// can begin a remark and the input goes on after it, such a match takes no other road than
// the character's test: its outcome, the effort and the furthest-failure record it leaves are
// told here as the walk would leave them. A parser that watches its nodes walks every match.
[[gnu::always_inline]] inline bool TdiSyntaxParser::MatchCharBody(const diparser::Program &program,
                                                                  const diparser::Body &body, int pos,
                                                                  int ruleIndex, Match &r)
{
    if (!m_shortcuts || pos >= m_endPos || m_continueOnRemarks)
        return false;
    const char16_t c = m_in[pos - 1].unicode();
    const char16_t after = m_in[pos].unicode();
    if (c >= 128 || after >= 128 || m_openerStart[Up(c)] || m_openerStart[Up(after)])
        return false;
    const Element &e = program.elements[std::size_t(body.first)];
    ++m_effort;
    if (body.shape == diparser::Body::Shape::CharStep) {
        if (CharFits(e, c))
            TookChar(pos, e.end, ruleIndex, r);
        else
            RefusedChar(pos, e.end - 1, ruleIndex, r);
        return true;
    }
    // A choice: each alternative is one nested match; each refused one gives up a pending
    // remark and competes for the record at pos.
    int firstEnd = 0;
    for (int k = 0; k < e.count; ++k) {
        const int alternative = program.alternatives[std::size_t(e.arg + k)];
        const Element &a = program.elements[std::size_t(program.bodies[std::size_t(alternative)].first)];
        ++m_effort;
        if (CharFits(a, c)) {
            if (k > 0)
                RefuseRemarks(pos);
            m_pendingRemarkPos = 0;
            TookChar(pos, e.end, ruleIndex, r);
            return true;
        }
        if (k == 0)
            firstEnd = a.end;
        if (pos > m_maxInputPos) {
            m_maxNoTerminal = ruleIndex;
            m_maxInputPos = pos;
            m_lastResult = srIncorrect;
        }
    }
    RefuseRemarks(pos);
    // Failed alternatives combine to a position in the choice only when there is one.
    RefusedChar(pos, e.start + (e.count == 1 ? firstEnd - 1 : 0), ruleIndex, r);
    return true;
}

// Optional parts such as " as <class>", " ;" or " , <id>" open with a blank run and a
// character, and are tried after every name and value: the run is taken, and a mismatch on the
// character after it ends the match there, whatever the run's length. When neither the run nor
// that character nor the next can begin a remark and the input goes on after it, that failure
// is told here as the walk would leave it.
[[gnu::always_inline]] inline bool TdiSyntaxParser::MissAfterBlanks(const diparser::Body &body, int pos,
                                                                    int ruleIndex, Match &r)
{
    if (!m_shortcuts || m_continueOnRemarks)
        return false;
    int at = pos;
    for (; at < m_endPos; ++at) {
        const char16_t c = m_in[at - 1].unicode();
        if (c > 32)
            break;
        if (m_openerStart[c])
            return false;
    }
    if (at >= m_endPos || at == pos) // the input ends there, or no run: the plain road
        return false;
    const char16_t c = Up(m_in[at - 1].unicode());
    const char16_t after = Up(m_in[at].unicode());
    if (c >= 128 || after >= 128 || c == body.blankOpeningUp || m_openerStart[c] || m_openerStart[after])
        return false;
    m_effort += body.blankMissAttempts;
    RefusedChar(at, body.blankMissSyntaxPos, ruleIndex, r);
    return true;
}

// Most alternatives open with a character or a quoted word, and most attempts at them fail on
// that first character. Such a failure is told here without matching the body: it ends with
// srIncorrect at pos, touching nothing but the effort count and the furthest-failure record.
// Anything that could call out (a remark at pos or after the character, the end of a buffer)
// is left to the full match. The shortcuts are taken in the matcher's own frame; only a match
// that needs the walk (or its record) pays for a call.
[[gnu::always_inline]] inline void TdiSyntaxParser::MatchGroup(TNoTerminalNodes *nodes, const TNoTerminal *rule,
                                                               const diparser::Program &program, int bodyId,
                                                               int pos, int ruleIndex, Match &r)
{
    const diparser::Body &body = program.bodies[std::size_t(bodyId)];
    if (body.shape != diparser::Body::Shape::General && MatchCharBody(program, body, pos, ruleIndex, r))
        return;
    if (body.blankOpeningUp && MissAfterBlanks(body, pos, ruleIndex, r))
        return;
    if (body.openingUp && pos < m_endPos && !m_continueOnRemarks) {
        const char16_t c = Up(m_in[pos - 1].unicode());
        const char16_t after = Up(m_in[pos].unicode());
        if (c != body.openingUp && c < m_openerStart.size() && !m_openerStart[c] &&
            after < m_openerStart.size() && !m_openerStart[after]) {
            m_effort += body.missAttempts;
            r.result = srIncorrect;
            r.inputPos = pos;
            r.syntaxPos = body.missSyntaxPos;
            r.suggestion = QChar();
            if (pos > m_maxInputPos) {
                m_maxNoTerminal = ruleIndex;
                m_maxInputPos = pos;
                m_lastResult = srIncorrect;
            }
            return;
        }
    }
    MatchGroupWalk(nodes, rule, bodyId, pos, ruleIndex, r);
}

void TdiSyntaxParser::MatchGroupWalk(TNoTerminalNodes *nodes, const TNoTerminal *rule, int bodyId, int pos,
                                     int ruleIndex, Match &r)
{
    MissRecord *miss = MissSlot(ruleIndex, bodyId, pos);
    if (!miss)
        MatchSyntax(nodes, rule, bodyId, pos, ruleIndex, r);
    else if (miss->known)
        ReplayMiss(*miss, pos, r);
    else
        RecordMiss(*miss, nodes, rule, bodyId, pos, ruleIndex, r);
}

bool TdiSyntaxParser::MatchSyntax(TNoTerminalNodes *nodes, const TNoTerminal *rule, int bodyId,
                                  int startPos, int ruleIndex, Match &r)
{
    ++m_effort;
    char stackProbe = 0;
    const auto here = reinterpret_cast<std::uintptr_t>(&stackProbe);
    if (here < m_stackBase && m_stackBase - here > kStackBudget)
        throw ESourceNestedTooDeeply(startPos);
    const diparser::Program &program = rule->Compiled();
    const diparser::Body &body = program.bodies[std::size_t(bodyId)];
    const Element *elements = program.elements.data() + body.first;

    int pos = startPos;
    int bodyIndex = 1;
    TSyntaxResult state = srNotDefined;
    QChar suggestion;
    bool suggest = true;
    bool endOfInput = false;
    int failRule = ruleIndex; // the rule a failure of this match is recorded for
    SkipRemarks(pos);

    int next = 0;
    while (state == srNotDefined) {
        if (next == body.count) {
            if (Exhausted(pos, state))
                endOfInput = true;
            state = endOfInput ? srCorrect : srOverFlow;
            break;
        }
        const Element &e = elements[next++];
        const int elementStart = pos;
        const int mark = Mark();
        bodyIndex = e.end;

        // Outcomes shared by the elements.
        auto incomplete = [&] {
            state = srIncomplete;
            bodyIndex = e.end - 1;
        };
        auto failRequired = [&](const Match &sub) {
            if (suggest)
                suggestion = sub.suggestion;
            state = sub.result;
            bodyIndex = e.start + sub.syntaxPos;
            pos = sub.inputPos;
        };

        // Consuming elements take one character first (except the multi-character ones).
        int taken = 0; // position of the character taken, 0 when the input was exhausted
        char16_t c = 0;
        switch (e.op) {
        case Op::Digit:
        case Op::Letter:
        case Op::AnyChar:
        case Op::WordEnd:
        case Op::Char:
        case Op::StringToken:
        case Op::Lexeme:
        case Op::AcceptChar:
            if (Exhausted(pos, state)) {
                endOfInput = true;
            } else {
                taken = pos;
                c = m_in[pos - 1].unicode();
                ++pos;
                if (e.op != Op::StringToken && e.op != Op::Lexeme && e.op != Op::AcceptChar)
                    SkipRemarks(pos);
            }
            if (!taken) {
                if (e.op == Op::Char && suggest)
                    suggestion = QChar(e.ch);
                if (e.op == Op::StringToken)
                    suggestion = QChar();
                incomplete();
                continue;
            }
            break;
        default:
            break;
        }
        // A mismatch gives the character back; the failure is reported at it.
        auto mismatch = [&] {
            state = srIncorrect;
            Restore(mark);
            pos = taken;
            bodyIndex = e.end - 1;
        };

        switch (e.op) {
        case Op::Char:
            if (Up(c) == e.up)
                suggest = true;
            else
                mismatch();
            break;

        case Op::Digit:
            if (c >= u'0' && c <= u'9')
                suggest = true;
            else
                mismatch();
            break;

        case Op::Letter: {
            const char16_t u = Up(c);
            if ((u >= u'A' && u <= u'Z') || u == u'_' || (AllowUnicodeIds && QChar(c).isLetter()))
                suggest = true;
            else
                mismatch();
            break;
        }

        case Op::AnyChar:
            suggest = false;
            break;

        case Op::WordEnd:
            if (c < 33)
                suggest = true;
            else if (c == u'(' || c == u';') {
                Restore(mark);
                pos = taken; // left for the next element
            } else {
                mismatch();
            }
            break;

        case Op::Lexeme:
            if (m_customLexemes[std::size_t(e.arg)].contains(QChar(c)))
                suggest = true;
            else
                mismatch();
            break;

        case Op::AcceptChar:
            if (rule->OnAcceptCharacter && rule->OnAcceptCharacter(nodes->Node, taken))
                suggest = true;
            else
                mismatch();
            break;

        case Op::StringToken: {
            const char16_t delimiter = StringDelimitter.unicode();
            if (c != delimiter) {
                mismatch();
                break;
            }
            // A doubled delimiter stands for one; remarks are not looked for inside.
            for (;;) {
                if (pos > m_endPos) {
                    endOfInput = true;
                    suggestion = QChar();
                    incomplete();
                    break;
                }
                const char16_t d = m_in[pos - 1].unicode();
                ++pos;
                if (d == delimiter) {
                    if (pos <= m_endPos && m_in[pos - 1].unicode() == delimiter)
                        ++pos;
                    else
                        break;
                }
            }
            break;
        }

        case Op::Blank:
            suggest = false;
            for (;;) {
                if (Exhausted(pos, state)) {
                    endOfInput = true;
                    break;
                }
                if (m_in[pos - 1].unicode() > 32)
                    break;
                ++pos;
                SkipRemarks(pos);
            }
            break;

        case Op::BlankBreak:
        case Op::BlankNoBreak: {
            const bool wantBreak = e.op == Op::BlankBreak;
            if (endOfInput) {
                incomplete();
                break;
            }
            bool fail = false;
            if (Exhausted(pos, state)) {
                // Nothing left to take: a line break cannot be found; a blank run is cut short.
                if (wantBreak) {
                    fail = true;
                } else {
                    endOfInput = true;
                    incomplete();
                    break;
                }
            } else if (m_in[pos - 1].unicode() > 32 ||
                       (!wantBreak && IsLineBreak(m_in[pos - 1].unicode()))) {
                fail = true;
            } else {
                bool sawBreak = false;
                for (;;) {
                    sawBreak = sawBreak || IsLineBreak(m_in[pos - 1].unicode());
                    ++pos;
                    SkipRemarks(pos);
                    if (Exhausted(pos, state)) {
                        endOfInput = true;
                        break;
                    }
                    if (m_in[pos - 1].unicode() > 32)
                        break;
                }
                fail = sawBreak != wantBreak;
            }
            if (fail) {
                Restore(mark);
                state = srIncorrect;
                bodyIndex = e.end - 1;
                pos = elementStart - 1;
            }
            break;
        }

        case Op::Literal: {
            Match sub;
            MatchGroup(nodes, rule, program, e.arg, pos, ruleIndex, sub);
            if (sub.result == srCorrect || sub.result == srOverFlow) {
                pos = sub.inputPos;
                suggest = true;
                m_pendingRemarkPos = 0;
            } else {
                Restore(mark);
                failRequired(sub);
            }
            break;
        }

        case Op::Optional: {
            const int keep = nodes->Count();
            Match sub;
            MatchGroup(nodes, rule, program, e.arg, pos, ruleIndex, sub);
            if (Accepted(sub.result)) {
                pos = sub.inputPos;
                suggest = true;
                m_pendingRemarkPos = 0;
            } else {
                Restore(mark);
                RefuseRemarks(elementStart);
                DropNodes(nodes, keep);
                suggest = false;
            }
            break;
        }

        case Op::Repeat: {
            for (bool first = true;; first = false) {
                const int keep = nodes->Count();
                const int iterationMark = Mark();
                Match sub;
                MatchGroup(nodes, rule, program, e.arg, pos, ruleIndex, sub);
                if (!Accepted(sub.result)) {
                    Restore(iterationMark);
                    RefuseRemarks(elementStart);
                    DropNodes(nodes, keep);
                    if (first)
                        failRequired(sub);
                    break;
                }
                m_pendingRemarkPos = 0;
                suggest = false;
                // An iteration that took nothing would take nothing for ever: the repetition ends.
                const bool progressed = sub.inputPos != pos || Mark() != iterationMark;
                pos = sub.inputPos;
                if (m_earlyScan && EarlyScanAt(rule, e.arg, nodes))
                    ScanEarly(nodes);
                if (!progressed || (TargetPos > 0 && Exhausted(pos, state)))
                    break;
            }
            break;
        }

        case Op::Alternatives: {
            Match combined;
            bool accepted = false;
            for (int k = 0; k < e.count; ++k) {
                const int keep = nodes->Count();
                Match sub;
                const int alternative = program.alternatives[std::size_t(e.arg + k)];
                MatchGroup(nodes, rule, program, alternative, pos, ruleIndex, sub);
                if (Accepted(sub.result)) {
                    pos = sub.inputPos;
                    suggest = true;
                    m_pendingRemarkPos = 0;
                    accepted = true;
                    break;
                }
                Restore(mark);
                RefuseRemarks(elementStart);
                DropNodes(nodes, keep);
                if (k == 0) {
                    combined = sub;
                } else if (sub.result != combined.result || sub.result == srIncorrect) {
                    combined.result = srIncorrect;
                    combined.suggestion = QChar();
                    combined.syntaxPos = 0;
                    if (sub.inputPos != combined.inputPos)
                        combined.inputPos = elementStart;
                } else if (sub.suggestion != combined.suggestion) {
                    combined.suggestion = QChar();
                }
            }
            if (!accepted)
                failRequired(combined);
            break;
        }

        case Op::RuleRef: {
            const TNoTerminal *target = m_noTerminals.GetItem(e.arg);
            MissRecord *miss = MissSlot(e.arg, 0, pos);
            if (miss && miss->known && miss->result != srOverFlow) { // the walk below, without
                                                                      // the node it makes and drops
                Match sub;
                ReplayMiss(*miss, pos, sub);
                Restore(mark);
                RefuseRemarks(elementStart);
                failRequired(sub);
                bodyIndex = e.start;
                failRule = e.arg;
                break;
            }
            const int keep = nodes->Count();
            TNoTerminalNode *node = NewNode(nodes, e.arg);
            node->InputInitialPos = pos;
            node->Include = m_currentInclude;
            if (OnNewNode)
                OnNewNode(node);
            Match sub;
            if (miss && miss->known)
                ReplayMiss(*miss, pos, sub); // a rule matched empty, the node kept
            else if (miss)
                RecordMiss(*miss, &node->Nodes, target, 0, pos, e.arg, sub);
            else
                MatchSyntax(&node->Nodes, target, 0, pos, e.arg, sub);
            node->SetInputFinalPos(sub.inputPos - 1);
            bool accepted = Accepted(sub.result);
            if (accepted && target->OnAcceptNode && !target->OnAcceptNode(node)) {
                sub.result = srIncorrect;
                accepted = false;
            }
            if (accepted) {
                pos = sub.inputPos;
                suggest = true;
                m_pendingRemarkPos = 0;
            } else {
                Restore(mark);
                RefuseRemarks(elementStart);
                DropNodes(nodes, keep);
                failRequired(sub);
                bodyIndex = e.start;
                failRule = e.arg;
            }
            break;
        }

        case Op::Malformed:
            throw EParserError(diparser::FaultMessage(e.fault, rule->IdS));
        }
    }

    r.result = state;
    r.inputPos = pos;
    r.syntaxPos = bodyIndex;
    r.suggestion = suggestion;
    if (state != srCorrect && pos > m_maxInputPos) {
        m_maxNoTerminal = failRule;
        m_maxInputPos = pos;
        m_lastResult = state;
    }
    return state == srCorrect;
}

// ---------------------------------------------------------------------------------------------
// Scanning while checking

void TdiSyntaxParser::PrepareEarlyScan()
{
    m_earlyScan = false;
    m_earlyRule = nullptr;
    m_earlyBodies.clear();
    m_scanBegun.clear();
    m_scanFailure = nullptr;
    m_scanWithdrawn = false;
    m_root->Nodes.m_scanBegun = false;
    m_root->Nodes.m_given = 0;
    if (!ScanWhileChecking || OnNewNode || OnRefuseNode || TargetPos > 0 || m_noTerminals.Count() == 0)
        return;
    const TNoTerminal *start = m_noTerminals.GetItem(0);
    if (start->ReverseScanning)
        return;
    if (!m_givenNode) {
        m_givenNode.reset(TNoTerminalNode::NewOffTree(nullptr));
        m_givenNode->Nodes.m_scanBegun = true; // DropNodes tells it so
    }
    // An element of the start rule's own sequence is never matched again once the sequence has
    // gone past it: only a failure of the whole rule (a syntax error) would drop what it took.
    // The iterations a repetition there accepted are so final, and so are those of a repetition
    // that is an optional part's only element (the part fails only when no iteration is taken).
    const diparser::Program &program = start->Compiled();
    const diparser::Body &top = program.bodies[0];
    for (int i = 0; i < top.count; ++i) {
        const Element &e = program.elements[std::size_t(top.first + i)];
        if (e.op == Op::Repeat) {
            m_earlyBodies.push_back(e.arg);
        } else if (e.op == Op::Optional) {
            const diparser::Body &inner = program.bodies[std::size_t(e.arg)];
            if (inner.count == 1 && program.elements[std::size_t(inner.first)].op == Op::Repeat)
                m_earlyBodies.push_back(program.elements[std::size_t(inner.first)].arg);
        }
    }
    m_earlyRule = start;
    // The children of the rules marked ScannedAsTaken are not final when taken: a later
    // failure may still drop them, and the check watches for that (WithdrawEarlyScan).
    bool marked = false;
    for (int i = 1; i < m_noTerminals.Count() && !marked; ++i)
        marked = m_noTerminals.GetItem(i)->ScannedAsTaken;
    m_earlyScan = !m_earlyBodies.empty() || marked;
}

// A repetition accepted an iteration in a list that may be scanned as taken (the root's, or
// that of a node whose rule and whose ancestors' rules are marked ScannedAsTaken). The scan
// goes down the path from the root to the list's node, as ScanSyntaxTree would: at each node
// the children before the next one on the path (all of the list's node's) are scanned and
// their nodes serve the rest of the check; the next node's scan is begun (its before-handler).
// A node whose scan had begun and that the check has left since is finished first.
void TdiSyntaxParser::ScanEarly(const TNoTerminalNodes *nodes)
{
    if (m_savedInputs.Count() > 0 || m_includes.Count() > 0)
        return; // an included buffer: the scan waits for the whole tree
    std::vector<TNoTerminalNode *> &path = m_scanPath;
    path.clear();
    TNoTerminalNode *root = m_root.get();
    for (TNoTerminalNode *n = nodes->Node; n != root; n = n->ParentNode()) {
        const TNoTerminal *rule = n ? m_noTerminals.GetItem(n->NoTerminalIndex) : nullptr;
        if (!rule || !rule->ScannedAsTaken || rule->ReverseScanning)
            return;
        path.push_back(n);
    }
    path.push_back(root);
    std::reverse(path.begin(), path.end());

    const int scanningInputPos = m_scanningInputPos;
    if (m_scanBegun.empty())
        BeginEarlyScan(root, true);
    for (std::size_t level = 0; level < path.size(); ++level) {
        TNoTerminalNodes &children = path[level]->Nodes;
        // The next node on the path is being matched: it is its parent's last child.
        TNoTerminalNode *next = level + 1 < path.size() ? path[level + 1] : nullptr;
        const int done = children.Count() - (next ? 1 : 0);
        for (int i = children.m_given; i < done; ++i)
            ScanEarlyChild(children.m_items[i], level);
        GiveBack(children, done);
        if (next && (m_scanBegun.size() <= level + 1 || m_scanBegun[level + 1].node != next)) {
            m_scanBegun.resize(level + 1);
            BeginEarlyScan(next, m_scanBegun[level].branching);
        }
    }
    m_scanningInputPos = scanningInputPos;
}

// Runs the node's before-handler (unless the scan above it does not branch, or failed) and
// records that its scan has begun.
void TdiSyntaxParser::BeginEarlyScan(TNoTerminalNode *node, bool scanning)
{
    bool branching = false;
    if (scanning && !m_scanFailure) {
        try {
            DisableBranching = false;
            const TNoTerminal *rule = m_noTerminals.GetItem(node->NoTerminalIndex);
            if (rule->OnBeforeNodeScan) {
                m_scanningInputPos = node->InputInitialPos;
                rule->OnBeforeNodeScan(node);
            }
            branching = !DisableBranching;
        } catch (...) {
            // Raised by ScanSyntaxTree, after the check's own verdict: a syntax error anywhere
            // in the text comes first, as it did when the scan began after the check.
            m_scanFailure = std::current_exception();
        }
    }
    m_scanBegun.push_back({node, branching});
    node->Nodes.m_scanBegun = true;
}

// Scans a child of the node whose scan began at level: whole, or the rest of it when its own
// scan had begun (the check has left it since).
void TdiSyntaxParser::ScanEarlyChild(TNoTerminalNode *node, std::size_t level)
{
    const bool begun = level + 1 < m_scanBegun.size() && m_scanBegun[level + 1].node == node;
    if (m_scanBegun[level].branching && !m_scanFailure) {
        try {
            if (begun)
                ContinueScan(level + 1);
            else
                ScanNode(node);
        } catch (...) {
            m_scanFailure = std::current_exception();
        }
    }
    if (begun)
        m_scanBegun.resize(level + 1);
}

// The children the scan took, the first count of the list, serve the rest of the check; a
// stand-in keeps the place of each in the list, so that the matcher's counts of the list stay
// true, and tells DropNodes that the scan was given it.
void TdiSyntaxParser::GiveBack(TNoTerminalNodes &nodes, int count)
{
    for (int i = nodes.m_given; i < count; ++i) {
        TNoTerminalNode *node = nodes.m_items[i];
        node->m_owner = nullptr;
        Recycle(node);
        nodes.m_items[i] = m_givenNode.get();
    }
    nodes.m_given = std::max(nodes.m_given, count);
}

// The check dropped a node whose scan had begun, or children the scan had been given: the
// text matched another way than the scan saw it. The early scans end, and ScanSyntaxTree
// tells the caller to check and scan again.
void TdiSyntaxParser::WithdrawEarlyScan()
{
    m_scanWithdrawn = true;
    m_earlyScan = false;
}
