// Grammar rules, the parse tree and the parser's set-up. Matching lives in
// diParser.Match.cpp, the tree walks in diParser.Tree.cpp.

#include "diParser.h"

#include "diParser.Built.h"
#include "diParser.Notation.h"
#include "diParser.Shared.h"

// ---------------------------------------------------------------------------------------------
// TNoTerminal

TNoTerminal::TNoTerminal(TNoTerminals *owner, QString name, QString syntax)
    : IdS(std::move(name)), m_owner(owner), m_syntax(std::move(syntax))
{
}

TNoTerminal::~TNoTerminal() = default;

// Dropping the program keeps a stale one from being matched against the new body; Compile fetches
// another for the current text. Moving the owner's version takes it away from the value LoadBuilt
// recorded in m_builtVersion, which marks the rules as no longer those of the built tables.
void TNoTerminal::SetSyntax(const QString &syntax)
{
    m_syntax = syntax;
    m_program.reset();
    if (m_owner)
        ++m_owner->m_version;
}

void TNoTerminal::AssignNodeScanningEvents(TNodeScanProc before, TNodeScanProc after)
{
    OnBeforeNodeScan = std::move(before);
    OnAfterNodeScan = std::move(after);
}

// The program comes from the process-wide cache keyed by the body's text, so rules with the same
// body, even in different parsers, hold the same program. It must be treated as read-only.
void TNoTerminal::Compile() const
{
    m_program = diparser::SharedProgram(m_syntax);
}

// ---------------------------------------------------------------------------------------------
// TNoTerminals

TNoTerminals::~TNoTerminals() = default;

void TNoTerminals::RuleDeleter::operator()(TNoTerminal *rule) const
{
    // Rules made by LoadBuilt are constructed side by side in m_block, so freeing one by itself
    // would hand the heap an address it never gave out. Only the destructor runs for those; rules
    // made by Add are ordinary heap objects.
    if (inBlock)
        rule->~TNoTerminal(); // the block goes with the grammar
    else
        delete rule;
}

TNoTerminal *TNoTerminals::Add(const QString &name, const QString &body)
{
    // The list holds pointers, so the returned rule keeps its address when the list grows. The
    // list still owns it: Delete and Clear end it.
    m_items.emplace_back(new TNoTerminal(this, name, body));
    ++m_version;
    return m_items.back().get();
}

void TNoTerminals::Delete(int index)
{
    // An index outside the list is ignored, and the version then stays as it was.
    if (index >= 0 && index < Count()) {
        m_items.erase(m_items.begin() + index);
        ++m_version;
    }
}

void TNoTerminals::Clear()
{
    // The order matters: the rules go first, because destroying them runs destructors inside
    // m_block and they point into m_builtPrograms. Freeing either of those earlier would leave the
    // rules on dead memory.
    m_items.clear();
    m_block.reset();
    m_built = nullptr;
    m_builtPrograms.reset();
    ++m_version;
}

// Returns the first rule of that name, ignoring case, or -1. The search is linear.
int TNoTerminals::IndexOf(const QString &name) const
{
    for (int i = 0; i < Count(); ++i) {
        const QString &id = m_items[std::size_t(i)]->IdS;
        if (id.size() == name.size() && SameText(id, name)) // most names differ in length
            return i;
    }
    return -1;
}

int TNoTerminals::IndexOf(QLatin1String name) const
{
    // Folds ASCII letters only, by the distance of 32 between the cases: 'a' (97) becomes 'A'
    // (65). Both sides are folded and compared in place, so no QString is built for the name
    // looked up.
    auto up = [](char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; };
    const char *want = name.data();
    const qsizetype n = name.size();
    for (int i = 0; i < Count(); ++i) {
        const QString &id = m_items[std::size_t(i)]->IdS;
        if (id.size() != n)
            continue;
        const char16_t *have = reinterpret_cast<const char16_t *>(id.constData());
        qsizetype k = 0;
        while (k < n && up(have[k]) == up(char16_t(static_cast<unsigned char>(want[k]))))
            ++k;
        if (k == n)
            return i;
    }
    return -1;
}

void TNoTerminals::RaiseIndexError(int index)
{
    throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TNoTerminals::LoadFromStrings(const TStrings &lines)
{
    // The old rules go before the new text is read, so when SharedGrammar raises over an unknown
    // rule the list is left empty, not holding the previous grammar.
    Clear();
    // The dialects load the same few grammars for every unit: each text is read once.
    const std::shared_ptr<const diparser::LoadedGrammar> grammar = diparser::SharedGrammar(lines);
    m_items.reserve(grammar->size());
    // There is one loaded rule for each line, added in line order. Bodies refer to rules as
    // "<index>" with that line number, so skipping or reordering a rule here would make the
    // references point at others.
    for (const diparser::LoadedRule &loaded : *grammar) {
        TNoTerminal *rule = Add(loaded.name, loaded.syntax);
        rule->SyntaxText = loaded.text;
        rule->ReverseScanning = loaded.reverse;
    }
}

void TNoTerminals::LoadBuilt(const diparser::BuiltGrammar &grammar)
{
    Clear();
    // The texts refer to the tables' characters; a rule changed later gets its own.
    auto text = [&grammar](int at, int length) { return QString::fromRawData(reinterpret_cast<const QChar *>(grammar.chars + at), length); };
    const std::size_t count = std::size_t(grammar.ruleCount);
    // Both arrays get their full size at once and are never resized, since each rule keeps a raw
    // pointer to its entry in m_builtPrograms and lives at a fixed place in m_block. Rule r sits
    // sizeof(TNoTerminal) * r bytes into the block.
    m_builtPrograms = std::make_unique<diparser::Program[]>(count);
    m_block.reset(new std::byte[sizeof(TNoTerminal) * count]);
    m_items.reserve(count);
    for (int r = 0; r < grammar.ruleCount; ++r) {
        const diparser::BuiltRule &built = grammar.rules[r];
        void *place = m_block.get() + sizeof(TNoTerminal) * std::size_t(r);
        m_items.emplace_back(::new (place) TNoTerminal(this, text(built.name, built.nameLength),
                                                       text(built.syntax, built.syntaxLength)),
                             RuleDeleter{true});
        ++m_version;
        TNoTerminal *rule = m_items.back().get();
        rule->SyntaxText = text(built.text, built.textLength);
        rule->ReverseScanning = built.reverse;
        m_builtPrograms[std::size_t(r)] = diparser::ProgramOf(grammar, r);
        // No owner to share: the views live as long as these rules, and the tables for ever.
        rule->m_program = std::shared_ptr<const diparser::Program>(std::shared_ptr<const void>(), &m_builtPrograms[std::size_t(r)]);
    }
    // Recorded last, after Clear has reset m_built and the loop has moved the version once for
    // each rule. Any later Add, Delete, Clear or SetSyntax moves m_version past m_builtVersion,
    // which is how a changed grammar can be told from the built one.
    m_built = &grammar;
    m_builtVersion = m_version;
}

// ---------------------------------------------------------------------------------------------
// TNoTerminalNodes

TNoTerminalNodes::~TNoTerminalNodes()
{
    Clear();
    if (m_onHeap)
        delete[] m_items;
}

void TNoTerminalNodes::Grow()
{
    // The array moves to one of twice the size, so the capacity must start above zero. A node in
    // an arena takes the new array from there too, and the old one is simply left behind; this is
    // what lets ReleaseNodes drop a whole tree without running destructors. Only an array from the
    // heap is deleted, hence m_onHeap is read before it is updated.
    const int capacity = m_capacity * 2;
    TBulkArena *arena = Node ? Node->m_arena : nullptr;
    auto **items = arena ? static_cast<TNoTerminalNode **>(arena->Allocate(sizeof(TNoTerminalNode *) * std::size_t(capacity)))
                         : new TNoTerminalNode *[std::size_t(capacity)];
    std::copy(m_items, m_items + m_count, items);
    if (m_onHeap)
        delete[] m_items;
    m_items = items;
    m_capacity = capacity;
    m_onHeap = !arena;
}

TNoTerminalNode *TNoTerminalNodes::Add(int noTerminalIndex)
{
    // A node of a parser's tree lives in its arena, like the nodes the parser makes itself.
    if (TdiSyntaxParser *parser = Node ? Node->diSyntaxParser : nullptr)
        return parser->NewNode(this, noTerminalIndex);
    TNoTerminalNode *node = TNoTerminalNode::NewOffTree(this);
    node->NoTerminalIndex = noTerminalIndex;
    Push(node);
    return node;
}

TNoTerminalNode *TNoTerminalNodes::GetItem(int i) const
{
    if (i < 0 || i >= Count())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(i));
    return m_items[std::size_t(i)];
}

int TNoTerminalNodes::IndexOf(int noTerminalIndex) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_items[std::size_t(i)]->NoTerminalIndex == noTerminalIndex)
            return i;
    return -1;
}

// Finds the first child made by the rule of that name. Null covers three cases: the list belongs
// to no parser, the grammar has no such rule, or no child came from it.
TNoTerminalNode *TNoTerminalNodes::FindByNoTerminalName(const QString &name) const
{
    const TdiSyntaxParser *parser = Node ? Node->diSyntaxParser : nullptr;
    if (!parser)
        return nullptr;
    const int rule = parser->NoTerminals().IndexOf(name);
    if (rule < 0)
        return nullptr;
    const int i = IndexOf(rule);
    return i < 0 ? nullptr : m_items[std::size_t(i)];
}

// Takes each node off the list before ending it, so a node being destroyed is never still
// reachable through its parent.
void TNoTerminalNodes::Clear()
{
    while (m_count > 0)
        TakeLast().reset();
}

// The list must not be empty. The caller becomes the owner, and this works for arena nodes as
// well, because deleting a node goes through TNoTerminalNode's own operator delete, which leaves
// arena memory alone.
std::unique_ptr<TNoTerminalNode> TNoTerminalNodes::TakeLast()
{
    TNoTerminalNode *node = PopLast();
    node->m_owner = nullptr;
    return std::unique_ptr<TNoTerminalNode>(node);
}

// ---------------------------------------------------------------------------------------------
// TNoTerminalNode

TNoTerminalNode::TNoTerminalNode(TNoTerminalNodes *collection) : Nodes(this), m_owner(collection) {}

TNoTerminalNode *TNoTerminalNode::NewOffTree(TNoTerminalNodes *collection)
{
    // A parser's root, or a node added to a list outside any parser: a few, from the heap.
    return ::new (::operator new(sizeof(TNoTerminalNode))) TNoTerminalNode(collection);
}

void TNoTerminalNode::operator delete(TNoTerminalNode *node, std::destroying_delete_t)
{
    // Read before the destructor runs, since the node's fields may not be looked at afterwards. As
    // a destroying delete, this operator must call the destructor itself. Memory of an arena node
    // is given back only when the arena is released.
    const bool inArena = node->m_arena != nullptr;
    node->~TNoTerminalNode();
    if (!inArena)
        ::operator delete(node);
}

TNoTerminalNode::~TNoTerminalNode()
{
    // While RebuildFromNodes runs, m_tempNodes lists the nodes whose positions ShiftNodes moves.
    // ChangeNodeString ends a node's children in the middle of that work, so each one takes itself
    // off the list; otherwise the next shift would write to a dead node.
    if (diSyntaxParser && diSyntaxParser->m_tempNodes) {
        auto &list = *diSyntaxParser->m_tempNodes;
        std::erase(list, this);
    }
    // Nodes' destructor frees the children, last first.
}

void TNoTerminalNode::SetInputFinalPos(int pos)
{
    // A node's start and end are positions in one buffer, so the end can be set only while the
    // parser is reading the buffer the node belongs to. Code that assigns m_inputFinalPos
    // directly, such as ShiftNodes, goes round this check.
    if (diSyntaxParser && diSyntaxParser->CurrentInclude() != Include)
        throw Exception(QStringLiteral("Invalid included input buffer. Each nodes must begin and end "
                                       "on the same input buffer"));
    m_inputFinalPos = pos;
}

TNoTerminal *TNoTerminalNode::NoTerminal() const
{
    return diSyntaxParser ? diSyntaxParser->NoTerminals().GetItem(NoTerminalIndex) : nullptr;
}

// The text the node's positions count in: its include's buffer, or the main input even while the
// parser is inside an include. A node without a parser gets an empty string.
const QString &TNoTerminalNode::Buffer() const
{
    static const QString none;
    if (Include)
        return Include->InputBuffer;
    return diSyntaxParser ? diSyntaxParser->MainInput() : none;
}

QString TNoTerminalNode::InputToken() const
{
    const QString &buffer = Buffer();
    // Positions start at 1 and include the last character: 3 to 5 gives mid(2, 3), three
    // characters. The ends are clamped to the buffer, and a node still at -1 and -1 gives from 1,
    // to -1, and so an empty token.
    const int from = qMax(InputInitialPos, 1);
    const int to = qMin(m_inputFinalPos, int(buffer.size()));
    return to >= from ? buffer.mid(from - 1, to - from + 1) : QString();
}

// Same range as InputToken without the copy. The view points into the buffer, so it must not be
// kept past a change of the input or the end of the include.
QStringView TNoTerminalNode::InputTokenView() const
{
    const QString &buffer = Buffer();
    const int from = qMax(InputInitialPos, 1);
    const int to = qMin(m_inputFinalPos, int(buffer.size()));
    return to >= from ? QStringView(buffer).mid(from - 1, to - from + 1) : QStringView();
}

QChar TNoTerminalNode::GetInputChar(int i) const
{
    // Index 0 is the node's first character. The index is bounded by the buffer and not by the
    // node's end, so characters after the node, or before it with a negative index, can be read;
    // outside the buffer the result is a null character.
    const QString &buffer = Buffer();
    const int pos = InputInitialPos + i;
    return (pos >= 1 && pos <= buffer.size()) ? buffer[pos - 1] : QChar();
}

// The token cut at the first remark opening, compared without regard to case. With the default
// "{", the token "x := 1 {note}" gives "x := 1 ", the blank before the remark included. Without a
// parser there are no remark marks to look for, and the whole token is returned.
QString TNoTerminalNode::StrToken() const
{
    const QString token = InputToken();
    if (!diSyntaxParser)
        return token;
    const auto &comments = diSyntaxParser->Comments.Items();
    for (qsizetype p = 0; p < token.size(); ++p) {
        for (const TSyntaxComment &c : comments) {
            const QString &open = c.OpenString;
            if (open.isEmpty() || p + open.size() > token.size())
                continue;
            bool same = true;
            for (qsizetype k = 0; k < open.size() && same; ++k)
                same = UpCase(token[p + k]) == UpCase(open[k]);
            if (!same)
                continue;
            // An opening with PriorDelims counts only at the start of the token or right after one
            // of those characters. Otherwise it is passed over, and the other remark kinds are
            // still tried at the same place.
            if (c.PriorDelims.isEmpty() || p == 0 || c.PriorDelims.contains(token[p - 1]))
                return token.left(p);
        }
    }
    return token;
}

// Position relative to the parent, counted from 1: a node at 14 in a parent starting at 10 is at
// 14 - 10 + 1 = 5, and SetInitialPos(5) gives 5 + 10 - 1 = 14 back. Without a parent it is the
// input position itself.
int TNoTerminalNode::InitialPos() const
{
    const TNoTerminalNode *parent = ParentNode();
    return parent ? InputInitialPos - parent->InputInitialPos + 1 : InputInitialPos;
}

void TNoTerminalNode::SetInitialPos(int pos)
{
    const TNoTerminalNode *parent = ParentNode();
    InputInitialPos = parent ? pos + parent->InputInitialPos - 1 : pos;
}

int TNoTerminalNode::FinalPos() const
{
    const TNoTerminalNode *parent = ParentNode();
    return parent ? m_inputFinalPos - parent->InputInitialPos + 1 : m_inputFinalPos;
}

void TNoTerminalNode::SetFinalPos(int pos)
{
    const TNoTerminalNode *parent = ParentNode();
    SetInputFinalPos(parent ? pos + parent->InputInitialPos - 1 : pos);
}

// ---------------------------------------------------------------------------------------------
// Remarks, includes, saved inputs

TSyntaxComment &TSyntaxComments::Add(const QString &open, const QString &close)
{
    return m_items.emplace_back(TSyntaxComment{open, close, QString()});
}

TInclude *TIncludes::Add()
{
    // Each include is allocated separately, so the pointers kept in nodes, saved inputs and
    // m_currentInclude stay good when the list grows.
    m_items.push_back(std::make_unique<TInclude>());
    return m_items.back().get();
}

int TIncludes::IndexOf(const QString &name) const
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(m_items[std::size_t(i)]->Name, name))
            return i;
    return -1;
}

TInclude *TIncludes::FindByName(const QString &name) const
{
    const int i = IndexOf(name);
    return i < 0 ? nullptr : m_items[std::size_t(i)].get();
}

TSavedInput TSavedInputs::TakeLast()
{
    // There must be a saved input: back() on an empty list is undefined.
    TSavedInput last = std::move(m_items.back());
    m_items.pop_back();
    return last;
}

// ---------------------------------------------------------------------------------------------
// TdiSyntaxParser: set-up

TdiSyntaxParser::TdiSyntaxParser(TObject *)
{
    m_root = std::unique_ptr<TNoTerminalNode>(NewRoot());
    Comments.Add(QStringLiteral("{"), QStringLiteral("}"));
    m_in = m_input.constData();
}

TdiSyntaxParser::~TdiSyntaxParser()
{
    // The order matters: with m_tempNodes null, node destructors leave the list alone, and
    // ReleaseNodes empties the root's child list before the root is destroyed, so that its
    // destructor does not walk into the released arena.
    m_tempNodes = nullptr;
    ReleaseNodes();
    m_root.reset();
}

TNoTerminalNode *TdiSyntaxParser::NewNode(TNoTerminalNodes *nodes, int noTerminalIndex)
{
    // Nodes given up by Recycle are used before the arena grows. Recycle has already emptied the
    // child list of a spare, so only the owner, positions and include are reset here; a field
    // added to the node needs resetting here or in Recycle, or it will carry over from its former
    // use.
    TNoTerminalNode *node = m_spareNodes;
    if (!node) {
        node = ::new (m_nodes.Allocate(sizeof(TNoTerminalNode))) TNoTerminalNode(nodes);
        node->m_arena = &m_nodes;
    } else {
        m_spareNodes = node->m_nextSpare;
        node->m_owner = nodes;
        node->InputInitialPos = -1;
        node->m_inputFinalPos = -1;
        node->Include = nullptr;
    }
    node->diSyntaxParser = this;
    node->NoTerminalIndex = noTerminalIndex;
    nodes->Push(node);
    return node;
}

void TdiSyntaxParser::Recycle(TNoTerminalNode *node)
{
    if (node->m_arena != &m_nodes) { // not one of the tree's: ends the normal way
        delete node;
        return;
    }
    TNoTerminalNodes &children = node->Nodes;
    // Only children from m_given on are still this node's to recycle. They go last first and
    // recursively, so a whole failed branch ends up on the spare list. No destructor runs, and
    // each node keeps its grown child array for its next use.
    while (children.m_count > children.m_given)
        Recycle(children.PopLast());
    children.m_count = 0; // and the stand-ins of those given to the scan
    children.m_scanBegun = false;
    children.m_given = 0;
    node->m_owner = nullptr;
    node->diSyntaxParser = nullptr;
    node->m_nextSpare = m_spareNodes;
    m_spareNodes = node;
}

void TdiSyntaxParser::ReleaseNodes()
{
    // Every pointer into the arena must be dropped before Release: the scans begun, the root's
    // children and the spare list. The root itself and its child array come from the heap, so both
    // can be used again afterwards.
    m_scanBegun.clear();
    if (m_root) {
        m_root->Nodes.m_count = 0; // the nodes end with the arena, unvisited
        m_root->Nodes.m_scanBegun = false;
        m_root->Nodes.m_given = 0;
    }
    m_spareNodes = nullptr;
    m_nodes.Release();
}

TNoTerminalNode *TdiSyntaxParser::NewRoot()
{
    TNoTerminalNode *root = TNoTerminalNode::NewOffTree(nullptr);
    root->diSyntaxParser = this;
    return root;
}

const TStringList &TdiSyntaxParser::Grammar() const
{
    if (!m_grammar)
        m_grammar = std::make_unique<TStringList>();
    // SetBuiltGrammar only notes where the text is; it is cut into lines here, the first time they
    // are asked for. Clearing the mark keeps later calls from cutting it again.
    if (m_grammarUncut) {
        m_grammar->SetText(QString::fromLatin1(m_grammarUncut->text, m_grammarUncut->textLength));
        m_grammarUncut = nullptr;
    }
    return *m_grammar;
}

void TdiSyntaxParser::SetGrammar(const TStrings &lines)
{
    m_grammarUncut = nullptr;
    if (!m_grammar)
        m_grammar = std::make_unique<TStringList>();
    m_grammar->Assign(lines);
    m_noTerminals.LoadFromStrings(*m_grammar);
}

void TdiSyntaxParser::SetGrammarText(const QString &text)
{
    m_grammarUncut = nullptr;
    if (!m_grammar)
        m_grammar = std::make_unique<TStringList>();
    m_grammar->SetText(text);
    m_noTerminals.LoadFromStrings(*m_grammar);
}

void TdiSyntaxParser::SetBuiltGrammar(const diparser::BuiltGrammar &grammar)
{
    // When IsCurrent turns the tables down, the grammar is loaded from the text that comes with
    // them, at the cost of cutting and compiling the rules.
    if (!diparser::IsCurrent(grammar)) {
        SetGrammarText(QString::fromLatin1(grammar.text, grammar.textLength));
        return;
    }
    if (m_grammar)
        m_grammar->Clear();
    m_grammarUncut = &grammar;
    m_noTerminals.LoadBuilt(grammar);
}

TStringList &TdiSyntaxParser::Lines() const
{
    if (!m_strings)
        m_strings = std::make_unique<TStringList>();
    return *m_strings;
}

const TStringList &TdiSyntaxParser::Strings() const
{
    // Cuts the lines SetStringsText put off, once, then lets go of the text. From then on RowColOf
    // works from the lines.
    if (m_linesUncut) {
        Lines().SetText(m_uncutText);
        m_uncutText = QString();
        m_linesUncut = false;
    }
    return Lines();
}

void TdiSyntaxParser::SetStrings(const TStrings &lines)
{
    m_uncutText = QString();
    m_linesUncut = false;
    TStringList &strings = Lines();
    // Given its own list, the parser skips the copy, since clearing the target would empty the
    // source too. The input is rebuilt from the lines either way.
    if (&lines != &strings) {
        // Assign's steps, with room made for the lines at once.
        strings.BeginUpdate();
        strings.Clear();
        strings.SetCapacity(lines.Count());
        strings.Delimiter = lines.Delimiter;
        strings.QuoteChar = lines.QuoteChar;
        strings.NameValueSeparator = lines.NameValueSeparator;
        strings.StrictDelimiter = lines.StrictDelimiter;
        strings.AddStrings(lines);
        strings.EndUpdate();
    }
    SetInputText(JoinedLines());
}

namespace {

// The lines TStrings::SetText cuts from text, each followed by one line feed.
QString JoinedLinesOf(const QString &text)
{
    QString joined;
    joined.reserve(text.size() + 1);
    const QChar *p = text.constData();
    const qsizetype n = text.size();
    qsizetype from = 0; // start of the characters not copied yet
    for (qsizetype i = 0; i < n; ++i) {
        // Copies whole runs between carriage returns; a lone line feed stays inside its run. For
        // "a\r\nb\rc", the runs "a", "b" and "c" are copied with a line feed for "\r\n" and for
        // "\r", and the end adds the last one: "a\nb\nc\n". An empty text stays empty.
        if (p[i].unicode() != u'\r')
            continue;
        joined.append(p + from, i - from);
        joined += QLatin1Char('\n');
        if (i + 1 < n && p[i + 1].unicode() == u'\n')
            ++i;
        from = i + 1;
    }
    joined.append(p + from, n - from);
    if (!joined.isEmpty() && !joined.endsWith(u'\n'))
        joined += QLatin1Char('\n');
    return joined;
}

} // namespace

void TdiSyntaxParser::SetStringsText(const QString &text)
{
    // The input is the text's lines, each followed by a line feed: a text of whole lines ended
    // by line feeds is that already and is shared. The lines are cut from it when someone asks
    // for them; most compiles never do.
    if (m_strings)
        m_strings->Clear();
    m_uncutText = text.endsWith(u'\n') && !text.contains(u'\r') ? text : JoinedLinesOf(text);
    m_linesUncut = true;
    SetInputText(m_uncutText);
}

void TdiSyntaxParser::RowColOf(int offset, int &row, int &col) const
{
    if (!m_linesUncut) {
        if (m_strings) {
            PosToRowCol(*m_strings, offset, row, col);
        } else { // no text yet
            row = 1;
            col = 1;
        }
        return;
    }
    // The uncut text is its lines, each ended by a line feed.
    const QString &text = m_uncutText;
    qsizetype lineStart = 0;
    int line = 0;
    while (lineStart < text.size()) {
        // Offsets count from 0, rows and columns from 1. In "ab\ncd\n", offset 4 is past the first
        // line (4 < 3 fails), so lineStart becomes 3 and the answer is row 2, column 2. Offset 2,
        // the line feed, is held to the last column of row 1. This must agree with PosToRowCol,
        // which answers once the lines are cut.
        qsizetype feed = text.indexOf(u'\n', lineStart);
        if (feed < 0)
            feed = text.size();
        const int length = int(feed - lineStart);
        if (offset < lineStart + length + 1) {
            row = line + 1;
            col = qMin(offset - int(lineStart) + 1, length);
            return;
        }
        lineStart = feed + 1;
        ++line;
    }
    row = line + 1;
    col = 1;
}

// The text of m_strings (each line followed by a line feed), built in one allocation: a large
// source would otherwise be copied again at every doubling of the text.
QString TdiSyntaxParser::JoinedLines() const
{
    const TStringList &strings = Lines();
    qsizetype length = 0;
    for (int i = 0; i < strings.Count(); ++i)
        length += strings.Get(i).size() + 1;
    QString text;
    text.reserve(length);
    for (int i = 0; i < strings.Count(); ++i) {
        text += strings.Get(i);
        text += QLatin1Char('\n');
    }
    return text;
}

void TdiSyntaxParser::SetInputText(const QString &text)
{
    m_input = text;
    // m_in points at the characters of m_input, and m_endPos depends on its length, so both are
    // refreshed with every new text. Assigning m_input elsewhere without this would leave m_in
    // pointing at the old characters.
    m_in = m_input.constData();
    RefreshEndPos();
}

void TdiSyntaxParser::RefreshEndPos()
{
    // TargetPos counts only in the main input, and zero or less means no target. With a text of
    // 120 characters, a target of 50 ends it at 50 and a target of 500 at 120; an included buffer
    // is read to its end.
    const int length = int(m_input.size());
    // A target beyond the text would read past it: the text's end bounds it.
    m_endPos = (!m_currentInclude && TargetPos > 0) ? qMin(TargetPos, length) : length;
}

const QString &TdiSyntaxParser::MainInput() const
{
    // The first saved input is the one that was current when the outermost include was entered, so
    // it is the main input however deep the includes go.
    return m_savedInputs.Count() > 0 ? m_savedInputs.First().Input : m_input;
}

void TdiSyntaxParser::RemarkGuard(const char *operation) const
{
    if (!m_processingRemarks)
        throw Exception(QString::fromLatin1(operation) +
                        QStringLiteral(" should only be called when processing input remarks"));
}

void TdiSyntaxParser::SetInput(const QString &input)
{
    RemarkGuard("SetInput");
    SetInputText(input);
}

void TdiSyntaxParser::SetCurrentInputPos(int pos)
{
    RemarkGuard("SetCurrentInputPos");
    m_currentInputPos = pos;
}

void TdiSyntaxParser::SetCurrentMaxInputPos(int pos)
{
    RemarkGuard("SetCurrentMaxInputPos");
    m_currentMaxInputPos = pos;
}

void TdiSyntaxParser::SetContinueOnRemarks(bool value)
{
    RemarkGuard("SetContinueOnRemarks");
    m_continueOnRemarks = value;
}

QString TdiSyntaxParser::GetCustomLexeme(int index) const
{
    if (index < 0 || index >= int(m_customLexemes.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    return m_customLexemes[std::size_t(index)];
}

void TdiSyntaxParser::SetCustomLexeme(int index, const QString &text)
{
    if (index < 0 || index >= int(m_customLexemes.size()))
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(index));
    m_customLexemes[std::size_t(index)] = text;
}

void TdiSyntaxParser::Clear()
{
    if (m_parsing)
        throw Exception(QStringLiteral("Cannot clear parser when parsing"));
    if (m_tempNodes) { // never while the input is rebuilt; free normally then
        m_root = std::unique_ptr<TNoTerminalNode>(NewRoot());
    } else {
        // The root is kept and put back to the state of a new one. The nodes go before m_includes
        // is cleared below, since they point at the includes.
        ReleaseNodes();
        m_root->NoTerminalIndex = 0;
        m_root->InputInitialPos = -1;
        m_root->m_inputFinalPos = -1;
    }
    m_scanningInputPos = 0;
    // A check that ended inside an included buffer leaves that buffer as the input: the
    // main input comes back first.
    if (m_savedInputs.Count() > 0)
        SetInputText(m_savedInputs.First().Input);
    m_savedInputs.Clear();
    m_switches.clear();
    m_switchCount = 0;
    m_includes.Clear();
    m_currentInclude = nullptr;
    m_continueOnRemarks = false;
    // Needed again although the input may have been set above: that happened with m_currentInclude
    // still in place, when TargetPos does not count.
    RefreshEndPos();
}

void TdiSyntaxParser::ReleaseTree()
{
    if (m_parsing)
        throw Exception(QStringLiteral("Cannot clear parser when parsing"));
    if (!m_tempNodes)
        ReleaseNodes();
    // The recorded misses serve the check that made them; a unit is seldom checked twice, and
    // a project keeps a parser for each of its units.
    for (auto &records : m_misses)
        records.reset();
}

bool TdiSyntaxParser::TestInputString(int pos, const QString &text, bool caseSensitive) const
{
    // pos counts from 1. Text running past either end of the input does not match, while an empty
    // text matches anywhere. The whole input is looked at, not just the part up to m_endPos.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype at = pos - 1 + i;
        if (at < 0 || at >= m_input.size())
            return false;
        const QChar a = m_input[at], b = text[i];
        if (caseSensitive ? a != b : LoCase(a) != LoCase(b))
            return false;
    }
    return true;
}

void TdiSyntaxParser::IncludeInput(const QString &name)
{
    RemarkGuard("IncludeInput");
    // The state is saved before anything changes, so that RestoreSwitches can bring back the
    // including buffer, its include and its furthest position.
    TSavedInput &saved = m_savedInputs.Add();
    saved.Include = m_currentInclude;
    saved.InputPos = m_currentInputPos;
    saved.MaxInputPos = m_currentMaxInputPos;
    saved.Input = m_input;
    m_currentInputPos = 1;
    m_currentMaxInputPos = 0;
    // A name met before reuses its buffer, and OnIncludeInput is not asked again until Clear
    // empties the list. Without a handler the include is an empty text, which is remembered in the
    // same way.
    TInclude *include = m_includes.FindByName(name);
    if (!include) {
        QString text;
        TObject *info = nullptr;
        if (OnIncludeInput)
            OnIncludeInput(this, name, text, info);
        include = m_includes.Add();
        include->Name = name;
        include->InfoObject = info;
        include->InputBuffer = text;
    }
    // Set before SetInputText, whose end position depends on whether an include is current.
    m_currentInclude = include;
    SetInputText(include->InputBuffer);
    PushSwitch(BufferSwitch{true, {}, nullptr, {}, 0});
}

void TdiSyntaxParser::RestoreSwitches(int mark)
{
    // Undoes buffer switches newest first until mark of them are left: with three made and a mark
    // of 1, the third and then the second. Each undo relies on the state the later ones have
    // restored, so the order cannot change.
    while (Mark() > mark) {
        BufferSwitch undo = std::move(m_switches.back());
        m_switches.pop_back();
        --m_switchCount;
        // Entering an include is undone by taking back the input saved on entry. Leaving one is
        // undone the other way: the saved input that was resumed goes back on the list, and the
        // buffer that was left becomes current again.
        if (undo.entered) {
            const TSavedInput saved = m_savedInputs.TakeLast();
            m_currentInclude = saved.Include;
            m_maxInputPos = saved.MaxInputPos;
            SetInputText(saved.Input);
        } else {
            m_savedInputs.Add() = std::move(undo.resumed);
            m_currentInclude = undo.leftInclude;
            m_maxInputPos = undo.leftMaxInputPos;
            SetInputText(undo.leftInput);
        }
    }
}

// ---------------------------------------------------------------------------------------------

void PosToRowCol(const TStrings &lines, int offset, int &row, int &col)
{
    // Walks the lines adding each length plus one for its line feed. An offset past the last line
    // gives the row after it, column 1; with no lines that is row 1, column 1.
    int lineStart = 0;
    for (int i = 0; i < lines.Count(); ++i) {
        const int length = int(lines.Get(i).size());
        if (offset < lineStart + length + 1) { // the line covers its characters and its line feed
            row = i + 1;
            col = qMin(offset - lineStart + 1, length);
            return;
        }
        lineStart += length + 1;
    }
    row = lines.Count() + 1;
    col = 1;
}
