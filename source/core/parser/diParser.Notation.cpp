// Cutting rule bodies into element programs (see diParser.Notation.h).

#include "diParser.Notation.h"

#include "System.SysUtils.h"

namespace diparser {

namespace {

// Index of the closer that ends the group opened at text[open]: openers and closers of the
// same kind nest, text between double quotes is skipped, other brackets are not counted.
// -1 when the text does not close it.
qsizetype FindCloser(const QString &text, qsizetype open, QChar opener, QChar closer)
{
    // The scan starts on the opener itself, so depth is 1 after the first step and reaches 0
    // exactly at the matching closer: for "(a(b))" opened at 0 it goes 1, 2, 1, 0 and returns 5.
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'"') {
            // A quote that never closes hides the rest of the text, so the search ends with -1.
            quoted = !quoted;
        } else if (!quoted) {
            if (c == opener) {
                ++depth;
            } else if (c == closer && --depth == 0) {
                return i;
            }
        }
    }
    return -1;
}

// Splits an alternatives group's inner text at every "|" outside quotes and at brace depth 0.
std::vector<QString> SplitAlternatives(const QString &inner)
{
    // "a|{b|c}|d" gives "a", "{b|c}" and "d"; the inner bar stays for the nested group, which is
    // split when its own body is compiled.
    std::vector<QString> parts;
    int depth = 0;
    bool quoted = false;
    qsizetype from = 0;
    for (qsizetype i = 0; i < inner.size(); ++i) {
        const QChar c = inner[i];
        if (c == u'"')
            quoted = !quoted;
        else if (quoted)
            continue;
        else if (c == u'{')
            ++depth;
        else if (c == u'}')
            --depth;
        else if (c == u'|' && depth == 0) {
            parts.push_back(inner.mid(from, i - from));
            from = i + 1;
        }
    }
    // The tail is added even when it is empty, so the result has at least one part and "a|" yields
    // "a" and "".
    parts.push_back(inner.mid(from));
    return parts;
}

// Recursive cutter: CompileBody calls Elements, which hands each bracket to Group, which calls
// CompileBody again on the inner text. All levels append to the vectors of the one program, and
// bodies refer to each other by id or index.
class Compiler {
public:
    explicit Compiler(CompiledProgram &program) : m_program(program) {}

    // Compiles text as a body and returns its id. Nested bodies get their ids first; the
    // body's own elements are appended last so that they stay contiguous.
    int CompileBody(const QString &text, bool literal)
    {
        const int id = int(m_program.ownBodies.size());
        // Taking the slot before the recursion fixes the id. For a"bc" the outer text is body 0
        // and the quoted one body 1, yet elements 0 and 1 belong to body 1, and body 0 starts at
        // 2.
        m_program.ownBodies.emplace_back();
        std::vector<Element> own = literal ? LiteralElements(text) : Elements(text);
        // Looked up only now, because nested calls grow ownBodies and may move its storage; a
        // reference taken earlier could dangle.
        Body &body = m_program.ownBodies[std::size_t(id)];
        body.first = int(m_program.ownElements.size());
        body.count = int(own.size());
        m_program.ownElements.insert(m_program.ownElements.end(), own.begin(), own.end());
        return id;
    }

private:
    static Element CharElement(QChar c, int start)
    {
        Element e{Op::Char};
        e.ch = c.unicode();
        e.up = UpCase(c).unicode();
        e.start = start;
        e.end = start + 1;
        return e;
    }

    // Every character becomes a Char element, so notation marks such as # or ( lose their meaning
    // between quotes. Offsets count from 1 within the quoted text, not within the enclosing body.
    static std::vector<Element> LiteralElements(const QString &text)
    {
        std::vector<Element> out;
        out.reserve(std::size_t(text.size()));
        for (qsizetype i = 0; i < text.size(); ++i)
            out.push_back(CharElement(text[i], int(i) + 1));
        return out;
    }

    std::vector<Element> Elements(const QString &text)
    {
        std::vector<Element> out;
        const qsizetype n = text.size();
        qsizetype i = 0;
        while (i < n) {
            const QChar c = text[i];
            Element e{Op::Char};
            e.start = int(i) + 1;
            qsizetype next = i + 1;
            switch (c.unicode()) {
            case u' ':
                e.op = Op::Blank;
                // The two-character forms need a character after the mark.
                if (i + 2 < n && text[i + 1] == u'\\') {
                    // " \x" becomes BlankBreak over offsets 1 to 3, then x; " \" at the very end
                    // of the text stays a Blank followed by the plain character "\".
                    e.op = Op::BlankBreak;
                    next = i + 2;
                } else if (i + 2 < n && text[i + 1] == u'^') {
                    e.op = Op::BlankNoBreak;
                    next = i + 2;
                }
                break;
            case u'"': {
                const qsizetype close = text.indexOf(u'"', i + 1);
                if (close < 0) {
                    e.op = Op::Malformed;
                    e.fault = Fault::LiteralNotTerminated;
                    // Swallows the rest of the text, which makes the Malformed element the last
                    // one of this body.
                    next = n;
                } else {
                    e.op = Op::Literal;
                    // An empty pair of quotes is accepted and gets a body with no elements, unlike
                    // an empty bracket group, which is Malformed.
                    e.arg = CompileBody(text.mid(i + 1, close - i - 1), true);
                    next = close + 1;
                }
                break;
            }
            case u'#': e.op = Op::Digit; break;
            case u'@': e.op = Op::Letter; break;
            case u'$': e.op = Op::StringToken; break;
            case u'%': e.op = Op::AnyChar; break;
            case u'~': e.op = Op::WordEnd; break;
            case u'&':
                // isDigit also accepts digits of other scripts; the upper bound keeps only 0 to 9,
                // so arg is a single decimal digit. "&12" is lexeme 1 followed by the character 2.
                if (i + 1 < n && text[i + 1].isDigit() && text[i + 1].unicode() <= u'9') {
                    e.op = Op::Lexeme;
                    e.arg = text[i + 1].unicode() - u'0';
                    next = i + 2;
                } else {
                    e.op = Op::AcceptChar;
                }
                break;
            // Group sets op, fault, arg and count, while start and end are kept by this loop. In
            // "#(ab)" the group has start 2 and end 6.
            case u'(': next = Group(text, i, u'(', u')', Op::Repeat, e); break;
            case u'[': next = Group(text, i, u'[', u']', Op::Optional, e); break;
            case u'{': next = Group(text, i, u'{', u'}', Op::Alternatives, e); break;
            case u'<': next = Group(text, i, u'<', u'>', Op::RuleRef, e); break;
            // Closers and bars met outside a group land here too and match as ordinary characters.
            default: e = CharElement(c, int(i) + 1); break;
            }
            e.end = int(next) + 1;
            out.push_back(e);
            // next is always beyond i, whichever branch set it, so the loop ends even on malformed
            // text.
            i = next;
        }
        return out;
    }

    // Fills e for the group opened at text[open]; returns the index past its closer.
    qsizetype Group(const QString &text, qsizetype open, QChar opener, QChar closer, Op op, Element &e)
    {
        const qsizetype close = FindCloser(text, open, opener, closer);
        if (close < 0) {
            e.op = Op::Malformed;
            e.fault = Fault::GroupNotTerminated;
            // Without a closer there is no telling where the group stops, so nothing after it is
            // cut. An empty group, below, has a known end and cutting resumes behind it.
            return text.size();
        }
        const QString inner = text.mid(open + 1, close - open - 1);
        if (inner.isEmpty()) {
            e.op = Op::Malformed;
            e.fault = Fault::GroupEmpty;
            return close + 1;
        }
        e.op = op;
        switch (op) {
        case Op::RuleRef: {
            bool ok = false;
            // Only the number format is checked here; whether a rule with that index exists is
            // left to the users of the element.
            e.arg = inner.toInt(&ok);
            if (!ok) {
                e.op = Op::Malformed;
                e.fault = Fault::BadReference;
            }
            break;
        }
        case Op::Alternatives: {
            const std::vector<QString> parts = SplitAlternatives(inner);
            // The ids are gathered first and inserted together, since compiling a part may add
            // entries for its own alternatives. For {a|{b|c}} the inner group stores 3, 4 at entry
            // 0, then the outer one stores 1, 2 at entry 2.
            std::vector<int> ids;
            ids.reserve(parts.size());
            for (const QString &part : parts)
                ids.push_back(CompileBody(part, false));
            e.arg = int(m_program.ownAlternatives.size());
            e.count = int(ids.size());
            m_program.ownAlternatives.insert(m_program.ownAlternatives.end(), ids.begin(), ids.end());
            break;
        }
        default:
            // Repeat and Optional differ only in op; both point to a single body. The inner text
            // is shorter than the group by its two brackets, so the recursion ends.
            e.arg = CompileBody(inner, false);
            break;
        }
        return close + 1;
    }

    CompiledProgram &m_program;
};

} // namespace

namespace {

// Whether the elements of a body from `from` open with a character, itself or inside quoted
// words (one nested match each): that character upper-cased, the syntax position a mismatch on
// it reports, and the matches it takes to get there.
bool OpeningChar(const Program &program, const Body &body, int from, char16_t &up, int &syntaxPos, int &attempts)
{
    // The body itself counts as the first match, and each quoted word entered adds one.
    int depth = 1;
    int offset = 0; // the offsets of the enclosing quoted words, added up
    const Body *at = &body;
    for (int index = from; index < at->count;) {
        const Element &e = program.elements[std::size_t(at->first + index)];
        if (e.op == Op::Char) {
            up = e.up;
            // end - 1 is the character's own 1-based offset. For "ab" in quotes the literal starts
            // at 1 and a ends at 2, so the position is 1 + 2 - 1 = 2, with 2 attempts.
            syntaxPos = offset + e.end - 1;
            attempts = depth;
            return true;
        }
        if (e.op != Op::Literal)
            return false;
        offset += e.start;
        ++depth;
        at = &program.bodies[std::size_t(e.arg)];
        // There is no increment in the loop: it goes round again only after stepping into a quoted
        // word. If that word is empty the loop ends with false, and the elements behind it are not
        // considered.
        index = 0;
    }
    return false;
}

void FindOpeningChar(const Program &program, Body &body)
{
    // The result can be ignored because the outputs are written only on success; otherwise the
    // fields keep their zeros.
    OpeningChar(program, body, 0, body.openingUp, body.missSyntaxPos, body.missAttempts);
    // Only a plain Blank counts, not the two forms with a line break condition, and something must
    // follow it.
    if (body.count > 1 && program.elements[std::size_t(body.first)].op == Op::Blank)
        OpeningChar(program, body, 1, body.blankOpeningUp, body.blankMissSyntaxPos, body.blankMissAttempts);
}

// Lexeme and AcceptChar are not in this list, so a body made of one of them keeps the General
// shape.
bool TakesOneChar(Op op)
{
    return op == Op::Char || op == Op::Letter || op == Op::Digit || op == Op::AnyChar;
}

void FindShape(const Program &program, Body &body)
{
    if (body.count != 1)
        return;
    const Element &e = program.elements[std::size_t(body.first)];
    if (TakesOneChar(e.op)) {
        body.shape = Body::Shape::CharStep;
        return;
    }
    if (e.op != Op::Alternatives)
        return;
    for (int k = 0; k < e.count; ++k) {
        const Body &alternative = program.bodies[std::size_t(program.alternatives[std::size_t(e.arg + k)])];
        // The count is tested first because an empty alternative has no first element to read.
        // "{a|#}" becomes CharChoice, while "{a|bc}", "{a|}" and a choice nested in a choice stay
        // General. Only elements are read, never another body's shape, so the order of the bodies
        // does not matter.
        if (alternative.count != 1 || !TakesOneChar(program.elements[std::size_t(alternative.first)].op))
            return;
    }
    body.shape = Body::Shape::CharChoice;
}

} // namespace

CompiledProgram::CompiledProgram(const QString &syntax)
{
    Compiler(*this).CompileBody(syntax, false);
    // CompileBody reserves body 0 first, so the rule body is body 0.
    elements = ownElements;
    bodies = ownBodies;
    alternatives = ownAlternatives;
    for (Body &body : ownBodies) {
        FindOpeningChar(*this, body);
        FindShape(*this, body);
    }
}

QString FaultMessage(Fault fault, const QString &ruleName)
{
    switch (fault) {
    case Fault::LiteralNotTerminated:
        return QStringLiteral("Incorrect grammar. Literal string not terminated on '%1'").arg(ruleName);
    case Fault::GroupNotTerminated:
        return QStringLiteral("Incorrect grammar. Subexpression not terminated on '%1'").arg(ruleName);
    case Fault::GroupEmpty:
        return QStringLiteral("Incorrect grammar. Subexpression is empty on '%1'").arg(ruleName);
    case Fault::BadReference:
        // Leaves the switch for the final return, which also covers a value outside the
        // enumeration.
        break;
    }
    return QStringLiteral("Incorrect grammar. Invalid rule reference on '%1'").arg(ruleName);
}

} // namespace diparser
