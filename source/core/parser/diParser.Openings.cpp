// Opening characters of grammar bodies (see diParser.Openings.h).

#include "diParser.Openings.h"

#include "diParser.Notation.h"
#include "diParser.h"

namespace diparser {

namespace {

// Computes, for every body of every rule, the characters it can open with and whether it can match
// without taking any. Run lays out the table and repeats Sweep; Sweep combines the answers of
// OfElement, which reads the table built so far.
class Solver {
public:
    Solver(const TNoTerminals &rules, char16_t delimiter, Openings &out)
        : m_rules(rules), m_delimiter(delimiter), m_out(out)
    {
    }

    // Rules refer to each other (and to themselves): the sets only grow, so sweeping every
    // body until a sweep changes nothing gives the least sets that satisfy them all.
    void Run()
    {
        const int count = m_rules.Count();
        m_out.ruleBase.assign(std::size_t(count), 0);
        std::size_t total = 0;
        for (int r = 0; r < count; ++r) {
            // The bodies of all rules share one flat list: rules with 3 and 2 bodies get bases 0
            // and 3, and total is 5.
            m_out.ruleBase[std::size_t(r)] = int(total);
            total += m_rules.GetItem(r)->Compiled().bodies.size();
        }
        m_out.bodies.assign(total, {});
        // With rule 0 as "<1>x" and rule 1 as "a", the first sweep fills rule 1, the second
        // carries its characters to rule 0, and the third finds nothing new.
        for (bool changed = true; changed;) {
            changed = false;
            for (int r = 0; r < count; ++r) {
                const Program &program = m_rules.GetItem(r)->Compiled();
                for (std::size_t b = 0; b < program.bodies.size(); ++b)
                    changed |= Sweep(r, program, int(b));
            }
        }
    }

private:
    bool Sweep(int rule, const Program &program, int bodyId)
    {
        const Body &body = program.bodies[std::size_t(bodyId)];
        BodyOpening next;
        // A body with no elements keeps this value. Otherwise the loop goes on while everything
        // before may be empty: " [a]#" collects 0 to 32, A, a and the digits, and stops there as
        // not empty.
        next.empty = true;
        for (int i = 0; i < body.count && next.empty; ++i) {
            const BodyOpening e = OfElement(rule, program, program.elements[std::size_t(body.first + i)]);
            next.first.Merge(e.first);
            next.empty = e.empty;
        }
        BodyOpening &now = m_out.Of(rule, bodyId);
        // Results are only added, never taken back; this is what makes the sweeping end.
        bool changed = now.first.Merge(next.first);
        if (next.empty && !now.empty) {
            now.empty = true;
            changed = true;
        }
        return changed;
    }

    const BodyOpening &Of(int rule, int bodyId) const { return m_out.Of(rule, bodyId); }

    BodyOpening OfElement(int rule, const Program &program, const Element &e) const
    {
        BodyOpening o;
        switch (e.op) {
        case Op::Blank:
            o.first.AddRange(0, 32);
            o.empty = true;
            break;
        case Op::BlankBreak:
        case Op::BlankNoBreak:
            // A run that must meet a condition on line breaks is not marked empty, unlike Blank.
            o.first.AddRange(0, 32);
            break;
        case Op::WordEnd: // also gives "(" and ";" back without taking them
            o.first.AddRange(0, 32);
            o.first.Add(u'(');
            o.first.Add(u';');
            break;
        case Op::Digit:
            o.first.AddRange(u'0', u'9');
            break;
        case Op::Letter:
            o.first.AddRange(u'A', u'Z');
            o.first.AddRange(u'a', u'z');
            o.first.Add(u'_');
            break;
        case Op::StringToken:
            o.first.Add(m_delimiter);
            break;
        case Op::Char:
            o.first.Add(e.up);
            // The stored character is upper-cased, so the lower-case form is added back: A (65)
            // also adds a (97), while a sign such as + adds only itself.
            if (e.up >= u'A' && e.up <= u'Z')
                o.first.Add(char16_t(e.up + 32));
            break;
        case Op::Literal:
        case Op::Repeat:
            // A repetition runs its body at least once, so it opens like the body and is empty
            // only if the body can be.
            o = Of(rule, e.arg);
            break;
        case Op::Optional:
            o.first = Of(rule, e.arg).first;
            o.empty = true;
            break;
        case Op::Alternatives:
            for (int k = 0; k < e.count; ++k) {
                const BodyOpening &alt = Of(rule, program.alternatives[std::size_t(e.arg + k)]);
                o.first.Merge(alt.first);
                // One alternative that can be empty is enough to let the following element open
                // the body as well.
                o.empty = o.empty || alt.empty;
            }
            break;
        case Op::RuleRef:
            // A reference is answered by body 0 of its rule; an index out of range admits every
            // character, so nothing is ruled out on its account.
            if (e.arg >= 0 && e.arg < m_rules.Count())
                o = Of(e.arg, 0);
            else
                o.first.AddAll();
            break;
        case Op::AnyChar:
        case Op::Lexeme:
        case Op::AcceptChar:
        case Op::Malformed:
            // The notation alone does not narrow these down. Malformed belongs here because its
            // error is raised when matching reaches it, so no character may exclude it.
            o.first.AddAll();
            break;
        }
        return o;
    }

    const TNoTerminals &m_rules;
    char16_t m_delimiter;
    Openings &m_out;
};

} // namespace

Openings FindOpenings(const TNoTerminals &rules, char16_t delimiter)
{
    Openings out;
    Solver(rules, delimiter, out).Run();
    return out;
}

} // namespace diparser
