// Walking the parse tree: the scan that drives code generation, rebuilding the input from the
// nodes, and finding the node at a position.

#include "diParser.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

bool TdiSyntaxParser::ScanSyntaxTree()
{
    if (m_scanWithdrawn) {
        // What the scan was given while the check ran is not what the check found at its end.
        m_scanWithdrawn = false;
        m_scanFailure = nullptr;
        m_scanBegun.clear();
        return false;
    }
    if (m_scanFailure) {
        m_scanBegun.clear();
        std::rethrow_exception(std::exchange(m_scanFailure, nullptr));
    }
    if (m_scanBegun.empty()) {
        ScanNode(m_root.get());
        return true;
    }
    // The check began the scan (ScanWhileChecking): the rest of it.
    struct Done {
        std::vector<ScanBegun> &begun;
        ~Done() { begun.clear(); }
    } done{m_scanBegun};
    ContinueScan(0);
    return true;
}

// The rest of the scan of the node whose scan began at depth: its children still in the tree
// (the one whose scan began too continued likewise) and its after-handler.
void TdiSyntaxParser::ContinueScan(std::size_t depth)
{
    const ScanBegun begun = m_scanBegun[depth];
    TNoTerminalNode *node = begun.node;
    if (begun.branching) {
        for (int i = node->Nodes.m_given; i < node->Nodes.Count(); ++i) {
            TNoTerminalNode *child = node->Nodes.GetItem(i);
            if (depth + 1 < m_scanBegun.size() && m_scanBegun[depth + 1].node == child)
                ContinueScan(depth + 1);
            else
                ScanNode(child);
        }
    }
    const TNoTerminal *rule = m_noTerminals.GetItem(node->NoTerminalIndex);
    if (rule->OnAfterNodeScan) {
        m_scanningInputPos = node->InputFinalPos();
        rule->OnAfterNodeScan(node);
    }
}

void TdiSyntaxParser::ScanNode(TNoTerminalNode *node)
{
    DisableBranching = false;
    const TNoTerminal *rule = m_noTerminals.GetItem(node->NoTerminalIndex);
    if (rule->OnBeforeNodeScan) {
        m_scanningInputPos = node->InputInitialPos;
        rule->OnBeforeNodeScan(node);
    }
    if (!DisableBranching) {
        if (rule->ReverseScanning) {
            for (int i = node->Nodes.Count() - 1; i >= 0; --i)
                ScanNode(node->Nodes.GetItem(i));
        } else {
            for (int i = 0; i < node->Nodes.Count(); ++i)
                ScanNode(node->Nodes.GetItem(i));
        }
    }
    if (rule->OnAfterNodeScan) {
        m_scanningInputPos = node->InputFinalPos();
        rule->OnAfterNodeScan(node);
    }
}

TNoTerminalNode *TdiSyntaxParser::FindNodeByPosition(int pos) const
{
    TNoTerminalNode *node = m_root.get();
    if (pos < node->InputInitialPos || pos > node->InputFinalPos())
        throw Exception(QStringLiteral("Tentativa de acessar uma posição inexistente no fonte"));
    for (;;) {
        TNoTerminalNode *inner = nullptr;
        for (int i = 0; i < node->Nodes.Count() && !inner; ++i) {
            TNoTerminalNode *child = node->Nodes.GetItem(i);
            if (child->InputInitialPos <= pos && pos <= child->InputFinalPos())
                inner = child;
        }
        if (!inner)
            return node;
        node = inner;
    }
}

namespace {

void PreOrder(TNoTerminalNode *node, std::vector<TNoTerminalNode *> &out)
{
    out.push_back(node);
    for (int i = 0; i < node->Nodes.Count(); ++i)
        PreOrder(node->Nodes.GetItem(i), out);
}

void PostOrderChange(TNoTerminalNode *node)
{
    for (int i = 0; i < node->Nodes.Count(); ++i)
        PostOrderChange(node->Nodes.GetItem(i));
    const TNoTerminal *rule = node->NoTerminal();
    if (rule && rule->OnNodeStringChange)
        node->ChangeNodeString(rule->OnNodeStringChange(node));
}

} // namespace

QString TdiSyntaxParser::RebuildFromNodes()
{
    std::vector<TNoTerminalNode *> nodes;
    PreOrder(m_root.get(), nodes);
    std::stable_sort(nodes.begin(), nodes.end(), [](const TNoTerminalNode *a, const TNoTerminalNode *b) {
        return a->InputFinalPos() > b->InputFinalPos();
    });
    m_tempNodes = &nodes;
    try {
        PostOrderChange(m_root.get());
    } catch (...) {
        m_tempNodes = nullptr;
        throw;
    }
    m_tempNodes = nullptr;
    return m_input;
}

void TNoTerminalNode::ChangeNodeString(const QString &s)
{
    Nodes.Clear();
    TdiSyntaxParser *parser = diSyntaxParser;
    if (!parser)
        return;
    const int oldFinal = m_inputFinalPos;
    const int length = TokenLenght();
    const int delta = int(s.size()) - length;
    QString input = parser->m_input;
    input.replace(InputInitialPos - 1, qMax(length, 0), s);
    parser->SetInputText(input);
    if (delta != 0)
        parser->ShiftNodes(this, oldFinal, delta);
    m_inputFinalPos = oldFinal + delta;
}

// Moves the positions of the nodes around a node whose text changed length by delta: the
// nodes that contain it (its ancestors) grow at their end, the nodes after it move.
void TdiSyntaxParser::ShiftNodes(TNoTerminalNode *changed, int oldFinal, int delta)
{
    std::unordered_set<const TNoTerminalNode *> ancestors;
    for (TNoTerminalNode *p = changed->ParentNode(); p; p = p->ParentNode())
        ancestors.insert(p);
    auto shift = [&](TNoTerminalNode *n) {
        if (n == changed)
            return;
        if (ancestors.count(n)) {
            n->m_inputFinalPos += delta;
        } else if (n->InputInitialPos > oldFinal) {
            n->InputInitialPos += delta;
            n->m_inputFinalPos += delta;
        }
    };
    if (m_tempNodes) {
        for (TNoTerminalNode *n : *m_tempNodes)
            shift(n);
    } else {
        std::vector<TNoTerminalNode *> all;
        PreOrder(m_root.get(), all);
        for (TNoTerminalNode *n : all)
            shift(n);
    }
}
