/*
 * Turns filter text into a flat list of nodes and tests rows against it. Parse runs the recursive
 * descent parser, which appends comparison, AND and OR nodes to m_nodes and refers to them by
 * index, ending with the root index. Bind must then run against a data set, because it fills in
 * the field index, family and comparison value that Eval reads. Matches walks the tree from m_root
 * and fetches field values through a callback. Bad text raises EDatabaseError during parsing,
 * while bad fields or literals surface in Bind.
 */
#include "Data.Filter.h"

#include "System.SysUtils.h"
#include "System.SysUtils.Format.h"

#include <cmath>

namespace {

constexpr int kMaxFilterNesting = 64; // parentheses deep enough for any hand-written filter

[[noreturn]] void RaiseFilterError(const QString &what, qsizetype position)
{
    // Positions are kept zero-based inside the parser and reported one-based, so an error at the
    // first character reads "position 1".
    throw EDatabaseError(QStringLiteral("Filter expression: %1 at position %2").arg(what).arg(position + 1));
}

bool IsNameStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool IsNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.';
}

} // namespace

// Recursive descent over the text: or-expression, and-expression, comparison.
class TDataFilter::TParser {
public:
    TParser(const QString &text, TDataFilter &into) : m_text(text), m_into(into) {}

    int Expression(int depth)
    {
        // Depth counts open parentheses from 0, so 64 nested levels pass and the 65th is refused.
        // This bounds the recursion here and also in Eval, which follows the same nesting.
        if (depth > kMaxFilterNesting)
            RaiseFilterError(QStringLiteral("parentheses nested too deep"), m_at);
        const int first = Conjunction(depth);
        return Keyword(u"OR") ? Join(TOp::Or, first, [&] { return Conjunction(depth); }) : first;
    }

    // Expression stops at the first thing it can't continue with, so this check is what rejects
    // leftovers such as the ")" in "a = 1)".
    void End()
    {
        SkipBlanks();
        if (m_at < m_text.size())
            RaiseFilterError(QStringLiteral("unexpected '%1'").arg(m_text.at(m_at)), m_at);
    }

private:
    // Being called from Expression makes AND bind tighter than OR. "a=1 OR b=2 AND c=3" stores a,
    // b and c as nodes 0 to 2, the AND of {1, 2} as node 3 and the OR of {0, 3} as node 4, the
    // root.
    int Conjunction(int depth)
    {
        const int first = Factor(depth);
        return Keyword(u"AND") ? Join(TOp::And, first, [&] { return Factor(depth); }) : first;
    }

    int Factor(int depth)
    {
        SkipBlanks();
        if (Peek() == u'(') {
            ++m_at;
            const int inner = Expression(depth + 1);
            SkipBlanks();
            if (Peek() != u')')
                RaiseFilterError(QStringLiteral("')' expected"), m_at);
            ++m_at;
            // Parentheses leave no node of their own; the index of the inner expression simply
            // stands in for the group.
            return inner;
        }
        TNode node;
        node.FieldName = FieldName();
        node.Op = Operator();
        node.Literal = Literal();
        m_into.m_nodes.push_back(std::move(node));
        return int(m_into.m_nodes.size()) - 1;
    }

    // One node for a whole run of the operator (a OR b OR c): evaluating it goes no deeper
    // however long the run. The operator was just read after first.
    template <typename Operand>
    int Join(TOp op, int first, Operand &&operand)
    {
        std::vector<int> operands{first};
        do
            operands.push_back(operand());
        while (Keyword(op == TOp::Or ? u"OR" : u"AND"));
        TNode node;
        node.Op = op;
        node.Operands = std::move(operands);
        // Pushed after its operands, so a parent always has a higher index than its children and
        // the last node pushed is the root.
        m_into.m_nodes.push_back(std::move(node));
        return int(m_into.m_nodes.size()) - 1;
    }

    QString FieldName()
    {
        SkipBlanks();
        const qsizetype start = m_at;
        // Brackets allow names with blanks or names equal to a keyword, such as [Or]. The name
        // ends at the first "]", so it can't contain one.
        if (Peek() == u'[') {
            const qsizetype close = m_text.indexOf(u']', m_at + 1);
            if (close < 0)
                RaiseFilterError(QStringLiteral("']' expected"), m_text.size());
            const QString name = m_text.mid(m_at + 1, close - m_at - 1).trimmed();
            if (name.isEmpty())
                RaiseFilterError(QStringLiteral("field name expected"), start);
            m_at = close + 1;
            return name;
        }
        if (m_at >= m_text.size() || !IsNameStart(m_text.at(m_at)))
            RaiseFilterError(QStringLiteral("field name expected"), start);
        while (m_at < m_text.size() && IsNamePart(m_text.at(m_at)))
            ++m_at;
        const QString name = m_text.mid(start, m_at - start);
        if (IsKeyword(name))
            RaiseFilterError(QStringLiteral("field name expected"), start);
        return name;
    }

    TOp Operator()
    {
        SkipBlanks();
        const qsizetype start = m_at;
        const QChar c = Peek();
        const QChar next = m_at + 1 < m_text.size() ? m_text.at(m_at + 1) : QChar();
        if (c == u'=') {
            m_at += 1;
            return TOp::Eq;
        }
        if (c == u'<') {
            // Two characters are consumed only for "<>" and "<="; at the end of the text next is a
            // null QChar and "<" stands alone.
            m_at += next == u'>' || next == u'=' ? 2 : 1;
            return next == u'>' ? TOp::Ne : next == u'=' ? TOp::Le : TOp::Lt;
        }
        if (c == u'>') {
            m_at += next == u'=' ? 2 : 1;
            return next == u'=' ? TOp::Ge : TOp::Gt;
        }
        RaiseFilterError(QStringLiteral("comparison operator expected"), start);
    }

    // Yields a QString, a double or a bool. Bind looks at that type, so a quoted '5' and a bare 5
    // take different paths there.
    QVariant Literal()
    {
        SkipBlanks();
        const qsizetype start = m_at;
        const QChar c = Peek();
        if (c == u'\'' || c == u'"') {
            QString text;
            ++m_at;
            for (;;) {
                if (m_at >= m_text.size())
                    RaiseFilterError(QStringLiteral("unterminated text"), start);
                const QChar ch = m_text.at(m_at++);
                if (ch == c) {
                    // A quote followed by the same quote is one literal quote: 'it''s' gives it's.
                    // The other quote kind needs no doubling.
                    if (Peek() != c)
                        break;
                    ++m_at; // a doubled quote
                }
                text += ch;
            }
            return text;
        }
        if (c.isDigit() || c == u'-' || c == u'+' || c == u'.') {
            qsizetype end = m_at + 1;
            while (end < m_text.size() &&
                   (m_text.at(end).isDigit() || m_text.at(end) == u'.' || m_text.at(end) == u'e' ||
                    m_text.at(end) == u'E' ||
                    ((m_text.at(end) == u'-' || m_text.at(end) == u'+') &&
                     (m_text.at(end - 1) == u'e' || m_text.at(end - 1) == u'E'))))
                ++end;
            bool ok = false;
            const double number = m_text.mid(m_at, end - m_at).toDouble(&ok);
            if (!ok || !std::isfinite(number))
                RaiseFilterError(QStringLiteral("number expected"), start);
            m_at = end;
            return number;
        }
        if (IsNameStart(c)) {
            qsizetype end = m_at;
            while (end < m_text.size() && IsNamePart(m_text.at(end)))
                ++end;
            const QString word = m_text.mid(m_at, end - m_at);
            if (SameText(word, QStringLiteral("True")) || SameText(word, QStringLiteral("False"))) {
                m_at = end;
                return SameText(word, QStringLiteral("True"));
            }
        }
        RaiseFilterError(QStringLiteral("a quoted text or a number expected"), start);
    }

    static bool IsKeyword(const QString &word)
    {
        return SameText(word, QStringLiteral("AND")) || SameText(word, QStringLiteral("OR"));
    }

    // Consumes the word only on a full match; otherwise just blanks are skipped, so the caller can
    // try something else.
    bool Keyword(const char16_t *word)
    {
        SkipBlanks();
        const QString w = QString::fromUtf16(word);
        const qsizetype end = m_at + w.size();
        if (end > m_text.size() || QStringView(m_text).mid(m_at, w.size()).compare(w, Qt::CaseInsensitive) != 0)
            return false;
        // Without this check the start of a longer name such as "ORDER" would be taken for OR.
        if (end < m_text.size() && IsNamePart(m_text.at(end)))
            return false;
        m_at = end;
        return true;
    }

    void SkipBlanks()
    {
        while (m_at < m_text.size() && m_text.at(m_at).isSpace())
            ++m_at;
    }

    QChar Peek() const { return m_at < m_text.size() ? m_text.at(m_at) : QChar(); }

    const QString &m_text;
    TDataFilter &m_into;
    qsizetype m_at = 0;
};

TDataFilter TDataFilter::Parse(const QString &text)
{
    TDataFilter filter;
    // Blank text gives a filter without nodes and leaves m_root as constructed; Matches accepts
    // every row when m_root is negative.
    if (text.trimmed().isEmpty())
        return filter;
    TParser parser(text, filter);
    filter.m_root = parser.Expression(0);
    parser.End();
    return filter;
}

// Literal is read but not changed, so the filter can be bound again with other options or another
// data set. If a node throws, the nodes before it are already rebound.
void TDataFilter::Bind(const TDataSet &dataSet, TFilterOptions options)
{
    m_caseless = options.testFlag(TFilterOption::foCaseInsensitive);
    const bool partial = !options.testFlag(TFilterOption::foNoPartialCompare);
    for (TNode &node : m_nodes) {
        if (node.Op == TOp::And || node.Op == TOp::Or)
            continue;
        const TField *field = dataSet.FieldByName(node.FieldName);
        node.Field = field->Index();
        node.Family = field->Family();
        node.Prefix = false;
        switch (node.Family) {
        case TFieldFamily::Bytes:
            throw EDatabaseError(QStringLiteral("Field '%1' cannot be filtered").arg(field->FieldName()));
        case TFieldFamily::Integer:
        case TFieldFamily::Float: {
            // Compared as written: 2.5 against an integer field is not rounded.
            bool ok = node.Literal.typeId() == QMetaType::Double;
            // Quoted text is accepted if it reads as a number, so '12' works on an integer field.
            // True and False are neither double nor text and raise the conversion error.
            double number = ok ? node.Literal.toDouble() : 0;
            if (!ok && node.Literal.typeId() == QMetaType::QString)
                number = node.Literal.toString().trimmed().toDouble(&ok);
            if (!ok)
                throw EConvertError(QStringLiteral("Filter expression: '%1' is not a number for field '%2'")
                                        .arg(node.Literal.toString(), field->FieldName()));
            node.Value = number;
            break;
        }
        case TFieldFamily::Text: {
            QString text = field->Coerce(node.Literal).toString();
            // Only = and <> treat a trailing * as a wildcard: 'Ab*' becomes the prefix "Ab". With
            // < or >= the star stays an ordinary character.
            if (partial && (node.Op == TOp::Eq || node.Op == TOp::Ne) && text.endsWith(u'*')) {
                text.chop(1);
                node.Prefix = true;
            }
            // Folding the literal once here means the prefix test in Eval has to fold only the
            // row's value.
            node.Value = m_caseless ? text.toCaseFolded() : text;
            break;
        }
        default:
            node.Value = field->Coerce(node.Literal);
            break;
        }
    }
}

bool TDataFilter::Matches(const std::function<const QVariant &(int)> &valueOf) const
{
    return m_root < 0 || Eval(m_root, valueOf);
}

// Operands are tried left to right and stop at the first that decides the result, so valueOf may
// not be called for every field in the filter.
bool TDataFilter::Eval(int index, const std::function<const QVariant &(int)> &valueOf) const
{
    const TNode &node = m_nodes[std::size_t(index)];
    if (node.Op == TOp::And) {
        for (int operand : node.Operands)
            if (!Eval(operand, valueOf))
                return false;
        return true;
    }
    if (node.Op == TOp::Or) {
        for (int operand : node.Operands)
            if (Eval(operand, valueOf))
                return true;
        return false;
    }
    const QVariant &value = valueOf(node.Field);
    // A null value fails every comparison, <> included, so "a <> 1" does not select rows where a
    // is null.
    if (value.isNull() || !value.isValid())
        return false;
    // Bind stores the family before it throws for Bytes, so a filter kept after that failure can
    // still hold such a node; it matches nothing.
    if (node.Family == TFieldFamily::Bytes)
        return false;
    if (node.Family == TFieldFamily::Text && node.Prefix) {
        const QString text = m_caseless ? value.toString().toCaseFolded() : value.toString();
        const bool starts = text.startsWith(node.Value.toString());
        return node.Op == TOp::Eq ? starts : !starts;
    }
    // Numbers as written: 2.5 against an integer field is not rounded (the value is a double).
    const int order = CompareFieldValues(node.Family, value, node.Value, m_caseless);
    switch (node.Op) {
    case TOp::Eq: return order == 0;
    case TOp::Ne: return order != 0;
    case TOp::Lt: return order < 0;
    case TOp::Gt: return order > 0;
    case TOp::Le: return order <= 0;
    case TOp::Ge: return order >= 0;
    default: return false;
    }
}
