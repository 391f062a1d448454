// The program generator, its three printers, its reference evaluator and its reducer.

#include "ProgramGenerator.h"

#include <algorithm>
#include <map>
#include <random>
#include <set>

namespace gen {

namespace {

// --- Generating -----------------------------------------------------------------------------------

constexpr int kArraySize = 5;

// What a statement being generated may see and do.
struct Scope {
    int routine = -1;           // -1: the main block
    bool inFunction = false;
    std::vector<Stmt::Kind> loops; // enclosing loops, innermost last (a routine call starts afresh)
    std::vector<std::string> ints, strs, bools; // readable variables by type
    std::vector<std::string> assignable;        // of the three lists, those a statement may set
    std::vector<std::string> indexes;           // loop variables known to lie in 0 .. kArraySize - 1
    bool inFinally = false; // no exit: control does not leave a finally part by a jump
    int jumpFloor = 0;      // break and continue need a loop above this many (those of a finally part)
    int tries = 0;          // enclosing try bodies: a raise mostly goes where one catches it
    bool recursive = false; // the routine may call itself, guarded by a0 > 0 with a0 - 1
    bool integersOnly = false; // see Routine::integersOnly
    // Nesting of statements so far. MakeStatement copies the scope and adds one, so parts of a
    // statement see a deeper value and compound statements stop at 3.
    int depth = 0;
};

// Draws one program from a seeded random engine. Run makes the routines in index order and then
// the main block. MakeRoutine and Run each set m_budget and m_locals before they let
// MakeStatements recurse, because both are shared by every nested part. The Scope is passed by
// value instead, so what an inner part may see or do never leaks back out.
class Generator {
public:
    explicit Generator(std::uint64_t seed) : m_rng(seed) {}

    // Meant for one call per object: the finished program is moved out at the end. Routines come
    // first because the main block may call any of them, and CallOf needs their parameter lists.
    Program Run()
    {
        m_program.usesContinue = Chance(50);
        const int routines = Below(5);
        for (int r = 0; r < routines; ++r)
            m_program.routines.push_back(MakeRoutine(r));
        // The globals, set first in the main block.
        Scope main;
        // The array is not among the readable variables. It is reached only as arr[...], since the
        // evaluator refuses a bare read of it.
        main.ints = {"g0", "g1"};
        main.strs = {"s0"};
        main.bools = {"b0"};
        main.assignable = {"g0", "g1", "s0", "b0"};
        // MakeRoutine leaves m_locals pointing into a routine it has already popped. It must be
        // aimed at the globals before MakeStatements declares loop variables of the main block.
        m_locals = &m_program.globals;
        m_program.globals = {"g0", "g1", "s0", "b0", "arr"};
        // Statements left for the whole main block, nested ones included: 14 to 27. The
        // assignments below are pushed directly and cost nothing.
        m_budget = 14 + Below(14);
        Block &body = m_program.main;
        body.push_back(AssignOf("g0", IntLit(Below(10))));
        body.push_back(AssignOf("g1", IntLit(Below(10))));
        body.push_back(AssignOf("s0", StrLit("s")));
        body.push_back(AssignOf("b0", BoolLit(Chance(50))));
        // The array starts as 0, 1, 2, 3, 4. Without this assignment every element read or write
        // would count as invalid in the evaluator.
        Expr vector;
        vector.kind = Expr::Vector;
        for (int i = 0; i < kArraySize; ++i)
            vector.args.push_back(IntLit(i));
        body.push_back(AssignOf("arr", vector));
        MakeStatements(main, body, 3 + Below(6));
        return std::move(m_program);
    }

private:
    std::mt19937_64 m_rng;
    Program m_program;
    std::vector<std::string> *m_locals = nullptr;
    int m_budget = 0;
    // Numbers the raise statements across the whole program, so the messages e1, e2 and so on tell
    // which raise was reached.
    int m_raised = 0;

    // A number in 0 .. n - 1. For n of 1 or less it answers 0 and draws nothing from the engine.
    // Pick relies on it and therefore needs a list that is not empty, as Below(0) would still lead
    // to element 0.
    int Below(int n) { return n <= 1 ? 0 : int(m_rng() % std::uint64_t(n)); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <typename T> const T &Pick(const std::vector<T> &v) { return v[std::size_t(Below(int(v.size())))]; }

    static Expr IntLit(std::int64_t v) { Expr e; e.kind = Expr::IntLit; e.type = Type::Int; e.value = v; return e; }
    static Expr StrLit(std::string s) { Expr e; e.kind = Expr::StrLit; e.type = Type::Str; e.text = std::move(s); return e; }
    static Expr BoolLit(bool b) { Expr e; e.kind = Expr::BoolLit; e.type = Type::Bool; e.value = b; return e; }
    static Expr VarOf(const std::string &name, Type type) { Expr e; e.kind = Expr::Var; e.type = type; e.text = name; return e; }
    static Expr Node(Expr::Kind kind, Type type, std::vector<Expr> args, std::string text = {})
    {
        Expr e;
        e.kind = kind;
        e.type = type;
        e.args = std::move(args);
        e.text = std::move(text);
        return e;
    }
    static Stmt AssignOf(const std::string &name, Expr e) { Stmt s; s.kind = Stmt::Assign; s.name = name; s.e = std::move(e); return s; }

    // Loop variables are named by loop nesting, so two loops side by side share a name such as i0.
    // The search keeps that name from being declared twice.
    void Declare(const std::string &name)
    {
        if (std::find(m_locals->begin(), m_locals->end(), name) == m_locals->end())
            m_locals->push_back(name);
    }

    // Builds the fixed opening of the body first, then puts the unfinished routine into
    // m_program.routines, so that a recursive call can look up its own name and parameters there.
    // It is popped again at the end, and Run appends the returned copy at the same index.
    Routine MakeRoutine(int index)
    {
        Routine r;
        r.isFunction = Chance(60);
        r.integersOnly = r.isFunction && Chance(35);
        r.name = (r.isFunction ? "F" : "P") + std::to_string(index);
        Scope s;
        s.routine = index;
        s.inFunction = r.isFunction;
        s.integersOnly = r.integersOnly;
        const int params = Below(3);
        for (int i = 0; i < params; ++i) {
            const Type t = Chance(70) || r.integersOnly ? Type::Int : Type::Str;
            // A by-reference parameter is only given to routines that are not limited to integers.
            // CallOf depends on this: a scope limited to integers has no text variable to pass.
            r.params.push_back({"a" + std::to_string(i), t, Chance(30) && !r.integersOnly});
            (t == Type::Int ? s.ints : s.strs).push_back(r.params.back().name);
            s.assignable.push_back(r.params.back().name);
        }
        // A recursive routine counts down its first parameter, which it never sets.
        s.recursive = params > 0 && r.params[0].type == Type::Int && !r.params[0].byRef && Chance(35);
        // The first entry is a0, because the parameters were pushed before the locals. Taking it
        // off the list keeps it from being assigned and also from being passed by reference, so a0
        // - 1 really is smaller at each level of the recursion.
        if (s.recursive)
            s.assignable.erase(s.assignable.begin());
        r.locals = {"x0"};
        s.ints.push_back("x0");
        s.assignable.push_back("x0");
        if (!r.integersOnly) {
            r.locals.insert(r.locals.end(), {"t0", "c0"});
            s.strs.push_back("t0");
            s.bools.push_back("c0");
            s.assignable.insert(s.assignable.end(), {"t0", "c0"});
        }
        m_budget = 4 + Below(8);
        // Every local gets a value before any random statement, because the evaluator treats a
        // read of an unset variable as an invalid program. The result of a function is set early
        // for the same reason, so an early exit still returns something.
        r.body.push_back(AssignOf("x0", IntLit(Below(10))));
        if (!r.integersOnly) {
            r.body.push_back(AssignOf("t0", StrLit("t")));
            r.body.push_back(AssignOf("c0", BoolLit(Chance(50))));
        }
        if (r.isFunction) {
            Stmt result;
            result.kind = Stmt::SetResult;
            result.e = IntLit(Below(10));
            r.body.push_back(result);
        }
        m_program.routines.push_back(r); // seen by the calls being generated: earlier routines only
        // This reference holds only as long as the routine list does not grow. Nothing called from
        // MakeStatements adds a routine, and m_locals points into the same element.
        Routine &made = m_program.routines.back();
        m_locals = &made.locals;
        // The body is taken out, extended on its own and put back, while the element in the list
        // serves for lookups of name, parameters and locals.
        Block body = std::move(made.body);
        MakeStatements(s, body, 1 + Below(5));
        made.body = std::move(body);
        Routine done = std::move(made);
        m_program.routines.pop_back();
        return done;
    }

    // The routines a scope may call: those before its own.
    int Callable(const Scope &s) const { return s.routine < 0 ? int(m_program.routines.size()) : s.routine; }
    // The routines a call statement of the scope may name: a function of integers alone calls
    // only such functions (and itself through the recursion's own statement).
    std::vector<int> CallableBy(const Scope &s) const
    {
        // Calls go only to lower indexes, so the call graph has no cycle except a routine calling
        // itself. That one case is built in MakeStatement with its own guard, and CallableBy never
        // offers it.
        std::vector<int> routines;
        for (int r = 0; r < Callable(s); ++r)
            if (!s.integersOnly || m_program.routines[std::size_t(r)].integersOnly)
                routines.push_back(r);
        return routines;
    }

    // Builds the arguments to fit the parameters of the routine. The type is Int even for a
    // procedure, which is harmless because IntExpr picks functions only and a procedure appears
    // only as a call statement.
    Expr CallOf(const Scope &s, int routine)
    {
        Expr e;
        e.kind = Expr::Call;
        e.routine = routine;
        e.type = Type::Int;
        for (const Param &p : m_program.routines[std::size_t(routine)].params) {
            if (p.byRef) {
                // A by-reference argument must be a variable the scope may set, of the same type.
                // The list is never empty: the main block has g0 and s0, and a routine has x0 and,
                // unless it is limited to integers, t0. The same variable may be picked for two
                // parameters, which then alias each other.
                std::vector<std::string> candidates;
                for (const std::string &name : s.assignable)
                    if (TypeOf(s, name) == p.type)
                        candidates.push_back(name);
                e.args.push_back(VarOf(Pick(candidates), p.type));
            } else {
                e.args.push_back(p.type == Type::Int ? IntExpr(s, 1, true) : StrExpr(s, 1, true));
            }
        }
        return e;
    }

    // Draws an integer expression by thresholds. A roll whose condition fails drops to the next
    // test: with no function to call, 60 to 69 becomes a negation, or a binary operation in a
    // scope limited to integers. With calls false, no call appears at any level below either.
    Expr IntExpr(const Scope &s, int depth, bool calls)
    {
        std::vector<int> functions;
        if (calls)
            for (int r : CallableBy(s))
                if (m_program.routines[std::size_t(r)].isFunction)
                    functions.push_back(r);
        const int roll = Below(100);
        // The depth limit ends the recursion, so an expression started at depth 0 has at most
        // three levels above its literals.
        if (depth >= 3 || roll < 25)
            return IntLit(Below(21));
        // In a scope limited to integers the share of array reads goes to variables, because the
        // array is a global outside the routine's own integers.
        if (roll < 50 || (s.integersOnly && roll < 60))
            return VarOf(Pick(s.ints), Type::Int);
        if (roll < 60)
            return Node(Expr::Elem, Type::Int,
                        {!s.indexes.empty() && Chance(50) ? VarOf(Pick(s.indexes), Type::Int) : IntLit(Below(kArraySize))});
        if (roll < 70 && !functions.empty())
            return CallOf(s, Pick(functions));
        if (roll < 75 && !s.integersOnly)
            return Node(Expr::Neg, Type::Int, {IntExpr(s, depth + 1, calls)});
        static const std::vector<std::string> ops = {"+", "-", "*", "div", "mod"};
        const std::string &op = Pick(ops);
        Expr left = IntExpr(s, depth + 1, calls);
        // The right side is restricted by operator. A divisor is a literal from 1 to 7, so
        // division by zero cannot arise, and a factor is a literal from 0 to 3, so nested products
        // stay far from kLimit in ordinary cases.
        Expr right = op == "div" || op == "mod" ? IntLit(1 + Below(7))
                     : op == "*"                 ? IntLit(Below(4))
                                                 : IntExpr(s, depth + 1, calls);
        return Node(Expr::Binary, Type::Int, {std::move(left), std::move(right)}, op);
    }

    Expr StrExpr(const Scope &s, int depth, bool calls)
    {
        // The texts hold both kinds of quote, so that the doubling in Quote is exercised in each
        // dialect: it's for the single quote, say "hi" for the double one.
        static const std::vector<std::string> texts = {"a", "bc", "x", "yz", "", "it's", "say \"hi\""};
        const int roll = Below(100);
        if (depth >= 3 || roll < 30)
            return StrLit(Pick(texts));
        if (roll < 60)
            return VarOf(Pick(s.strs), Type::Str);
        if (roll < 75)
            return Node(Expr::IntToStr, Type::Str, {IntExpr(s, depth + 1, calls)});
        Expr left = StrExpr(s, depth + 1, calls);
        return Node(Expr::Binary, Type::Str, {std::move(left), StrExpr(s, depth + 1, calls)}, "+");
    }

    // Operands of and, or and not call nothing: whether both sides are evaluated is then unseen.
    Expr BoolExpr(const Scope &s, int depth, bool calls)
    {
        // Such a scope has no boolean variables, so this branch must come before the Pick from
        // s.bools below, which needs a list with entries.
        if (s.integersOnly) { // comparisons of integers alone
            static const std::vector<std::string> ops = {"=", "<>", "<", ">", "<=", ">="};
            Expr e = Node(Expr::Binary, Type::Bool, {IntExpr(s, depth + 1, calls), IntExpr(s, depth + 1, calls)}, Pick(ops));
            return e;
        }
        const int roll = Below(100);
        if (depth >= 3 || roll < 10)
            return BoolLit(Chance(50));
        if (roll < 25)
            return VarOf(Pick(s.bools), Type::Bool);
        Expr e;
        e.kind = Expr::Binary;
        e.type = Type::Bool;
        if (roll < 60) {
            static const std::vector<std::string> ops = {"=", "<>", "<", ">", "<=", ">="};
            e.text = Pick(ops);
            e.args.push_back(IntExpr(s, depth + 1, calls));
            e.args.push_back(IntExpr(s, depth + 1, calls));
        } else if (roll < 70) {
            // Texts are compared only for equality. The evaluator defines no order on them and
            // would call such a program invalid.
            e.text = Chance(50) ? "=" : "<>";
            e.args.push_back(StrExpr(s, depth + 1, calls));
            e.args.push_back(StrExpr(s, depth + 1, calls));
        } else if (roll < 85) {
            e.text = Chance(50) ? "and" : "or";
            e.args.push_back(BoolExpr(s, depth + 1, false));
            e.args.push_back(BoolExpr(s, depth + 1, false));
        } else {
            e.kind = Expr::Not;
            e.args.push_back(BoolExpr(s, depth + 1, false));
        }
        return e;
    }

    Expr ExprOf(const Scope &s, Type t)
    {
        switch (t) {
        case Type::Int: return IntExpr(s, 0, true);
        case Type::Str: return StrExpr(s, 0, true);
        case Type::Bool: return BoolExpr(s, 0, true);
        }
        return IntLit(0);
    }

    // A name found in neither the text nor the boolean list is taken as an integer, so an unknown
    // name is not reported here.
    Type TypeOf(const Scope &s, const std::string &name) const
    {
        if (std::find(s.strs.begin(), s.strs.end(), name) != s.strs.end())
            return Type::Str;
        if (std::find(s.bools.begin(), s.bools.end(), name) != s.bools.end())
            return Type::Bool;
        return Type::Int;
    }

    // Without a routine given, the caller must have checked that CallableBy is not empty. The name
    // is stored beside the index: the printer writes a call statement from the name, while the
    // evaluator follows the index.
    Stmt CallStatement(const Scope &s, int routine = -1)
    {
        Stmt st;
        st.kind = Stmt::CallStmt;
        const Expr call = CallOf(s, routine >= 0 ? routine : Pick(CallableBy(s)));
        st.name = m_program.routines[std::size_t(call.routine)].name;
        st.e = call;
        return st;
    }

    // The count is an upper bound, as the shared budget may run out first. The closing call is not
    // charged to the budget, so a list may get one statement more than count, and may hold a call
    // even when the budget is at zero.
    void MakeStatements(const Scope &s, Block &into, int count)
    {
        for (int i = 0; i < count && m_budget > 0; ++i)
            into.push_back(MakeStatement(s));
        // Calls as the last statement of a part are what this generator looks for most.
        if (!CallableBy(s).empty() && Chance(45))
            into.push_back(CallStatement(s));
    }

    Block Nested(const Scope &s, int count)
    {
        Block b;
        MakeStatements(s, b, count);
        return b;
    }

    // Rolls until one kind of statement is allowed here. The bands are upper thresholds, not exact
    // shares: a roll of 45 in the main block fails the result test and ends as a print. The loop
    // finishes because a roll below 30 is an assignment, which every scope permits.
    Stmt MakeStatement(const Scope &outer)
    {
        --m_budget;
        Scope s = outer;
        Stmt st;
        // Compound statements are allowed at depths 0, 1 and 2. At depth 3 only simple ones
        // remain, and a roll that reaches the compound bands is drawn again.
        const bool compound = s.depth < 3;
        ++s.depth;
        for (;;) {
            const int roll = Below(200);
            // A function of integers alone keeps to its integers (see Routine::integersOnly).
            if (s.integersOnly && ((roll >= 30 && roll < 40) || (roll >= 48 && roll < 75) ||
                                   (roll >= 100 && roll < 104) || (roll >= 122 && roll < 132) || roll >= 174))
                continue;
            if (roll < 30) {
                st.kind = Stmt::Assign;
                st.name = Pick(s.assignable);
                st.e = ExprOf(s, TypeOf(s, st.name));
                return st;
            }
            if (roll < 40) {
                st.kind = Stmt::SetElem;
                st.args.push_back(IntLit(Below(kArraySize)));
                // Only variables from s.indexes may stand as an index, since their loops were
                // built to stay within the array. Any other integer could be out of range and make
                // the program invalid.
                if (!s.indexes.empty() && Chance(50))
                    st.args[0] = VarOf(Pick(s.indexes), Type::Int);
                st.e = IntExpr(s, 0, true);
                return st;
            }
            if (roll < 48 && s.inFunction) {
                st.kind = Stmt::SetResult;
                st.e = IntExpr(s, 0, true);
                return st;
            }
            if (roll < 75) {
                st.kind = Stmt::Print;
                // Only integers and texts are shown, because the evaluator refuses to print a
                // boolean.
                st.e = ExprOf(s, Chance(50) ? Type::Int : Type::Str);
                return st;
            }
            if (roll < 90 && !CallableBy(s).empty())
                return CallStatement(s);
            // In a finally part jumpFloor equals the number of loops around it. With one loop
            // outside, 1 > 1 fails and no break is made; a loop opened inside the part gives 2 >
            // 1, and a break may leave that inner loop.
            if (roll < 96 && int(s.loops.size()) > s.jumpFloor) {
                st.kind = m_program.usesContinue && Chance(40) ? Stmt::Continue : Stmt::Break;
                // The kind of the innermost loop is recorded for Basic, whose break has to name it
                // as Exit For or Exit Do.
                st.loop = s.loops.back();
                return st;
            }
            // In a routine limited to integers this catches every roll below 100 that found no
            // earlier use. No try statement is made there, so inFinally stays false, and such a
            // roll cannot slide on into a raise.
            if (roll < 100 && s.routine >= 0 && !s.inFinally) {
                st.kind = Stmt::Exit;
                st.inFunction = s.inFunction;
                return st;
            }
            // Inside a try body the raise is always taken. Elsewhere it passes in 30 of 100 cases
            // in a routine and 5 of 100 in the main block, as an uncaught raise ends the whole
            // run.
            if (roll < 104 && (s.tries > 0 || Chance(s.routine >= 0 ? 30 : 5))) {
                st.kind = Stmt::Raise;
                st.e = StrLit("e" + std::to_string(++m_raised));
                // The literal stays in front of the computed number, for example e3 followed by
                // 12, so the message is never empty. The evaluator rejects an empty one.
                if (Chance(30)) // a message computed at run time, maybe by a call
                    st.e = Node(Expr::Binary, Type::Str, {st.e, Node(Expr::IntToStr, Type::Str, {IntExpr(s, 1, true)})}, "+");
                return st;
            }
            if (!compound)
                continue;
            // The guarded self call. The call is first built with ordinary arguments, and then the
            // first is replaced by a0 - 1. Starting from a0 = 3 the routine calls itself with 2, 1
            // and 0, and at 0 the guard stops it.
            if (roll < 112 && s.recursive) {
                st.kind = Stmt::If;
                st.e = Node(Expr::Binary, Type::Bool, {VarOf("a0", Type::Int), IntLit(0)}, ">");
                st.blocks.push_back(Nested(s, Below(2)));
                Stmt self = CallStatement(s, s.routine);
                self.e.args[0] = Node(Expr::Binary, Type::Int, {VarOf("a0", Type::Int), IntLit(1)}, "-");
                st.blocks[0].push_back(std::move(self));
                // An if statement always carries two blocks, the second empty when there is no
                // else. The printer and the evaluator index blocks[1] without checking.
                st.blocks.push_back(Block());
                return st;
            }
            if (roll < 122) {
                st.kind = Stmt::If;
                st.e = BoolExpr(s, 0, true);
                st.blocks.push_back(Nested(s, 1 + Below(3)));
                if (st.blocks[0].empty()) { // Basic has no empty then part
                    const std::string name = Pick(s.assignable);
                    st.blocks[0].push_back(AssignOf(name, ExprOf(s, TypeOf(s, name))));
                }
                st.blocks.push_back(Chance(50) ? Nested(s, 1 + Below(3)) : Block());
                return st;
            }
            if (roll < 132) {
                // The blocks run parallel to the label lists, and an else part is one further
                // block at the end. The printer and evaluator find it as blocks.back() when
                // hasElse is set.
                st.kind = Stmt::Case;
                st.e = IntExpr(s, 1, true);
                std::set<int> used;
                const int branches = 1 + Below(3);
                for (int i = 0; i < branches; ++i) {
                    std::vector<int> list;
                    // A label may occur once in the whole statement. Three branches of two labels
                    // would want six of the five values, so with 0 to 3 taken the third branch
                    // gets only the 4 and stops.
                    for (int n = Chance(25) ? 2 : 1; n > 0 && int(used.size()) < kArraySize; --n) {
                        int label = Below(kArraySize);
                        // Steps to the next free label, wrapping from 4 to 0. It ends because the
                        // loop condition above guarantees that at least one label is still free.
                        while (used.count(label))
                            label = (label + 1) % kArraySize;
                        used.insert(label);
                        list.push_back(label);
                    }
                    if (list.empty())
                        break;
                    st.labels.push_back(list);
                    st.blocks.push_back(Nested(s, 1 + Below(2)));
                }
                st.hasElse = Chance(50);
                if (st.hasElse)
                    st.blocks.push_back(Nested(s, 1 + Below(2)));
                return st;
            }
            if (roll < 174) {
                const int loop = Below(3);
                // The number is the count of enclosing loops, so a nested loop never reuses the
                // variable of one around it: i0 outside, i1 inside.
                const std::string index = std::to_string(s.loops.size());
                Scope inner = s;
                if (loop == 0) {
                    st.kind = Stmt::For;
                    st.name = "i" + index;
                    st.downto = Chance(30);
                    // A small loop has both bounds as literals, 0 to 2 and 0 to 4, so its variable
                    // always lies within the array, counting up or down. Otherwise one bound is
                    // any integer expression, and the loop may run many times or not at all: from
                    // 20 up to 3 runs no pass.
                    const bool small = Chance(60);
                    Expr from = small ? IntLit(Below(3)) : IntExpr(s, 1, true);
                    Expr to = IntLit(Below(kArraySize));
                    if (st.downto)
                        std::swap(from, to);
                    st.args = {from, to};
                    // The variable is readable in the body but not assignable, so a body cannot
                    // disturb the count. Only the inner scope gets the name, so no statement after
                    // the loop reads what is left in it.
                    inner.ints.push_back(st.name);
                    if (small)
                        inner.indexes.push_back(st.name);
                } else {
                    // These loops run on a counter of their own, limited by count, which is 0 to
                    // 3. The counter's name enters no scope list, so the body can neither read nor
                    // set it, and the loop is sure to end.
                    st.kind = loop == 1 ? Stmt::While : Stmt::Repeat;
                    st.name = "w" + index;
                    st.count = Below(4);
                }
                Declare(st.name);
                inner.loops.push_back(st.kind);
                st.blocks.push_back(Nested(inner, 1 + Below(3)));
                return st;
            }
            st.kind = Chance(55) ? Stmt::TryExcept : Stmt::TryFinally;
            Scope body = s;
            // Both kinds of try count here. A raise under try ... finally runs the finally part
            // and then travels on to an outer handler, if there is one. The handler itself keeps
            // the outer count, as its own try no longer protects it.
            ++body.tries;
            st.blocks.push_back(Nested(body, 1 + Below(3)));
            Scope handler = s;
            if (st.kind == Stmt::TryFinally) {
                handler.inFinally = true;
                handler.jumpFloor = int(handler.loops.size());
            }
            Block part;
            // The message is read only as the first statement of an except part, before other
            // statements there could raise and catch something else and so replace it.
            if (st.kind == Stmt::TryExcept && Chance(50)) {
                Stmt show;
                show.kind = Stmt::Print;
                show.e.kind = Expr::LastMessage;
                show.e.type = Type::Str;
                part.push_back(show);
            }
            // Nought to two statements, so an except or finally part can be empty.
            MakeStatements(handler, part, Below(3));
            st.blocks.push_back(std::move(part));
            return st;
        }
    }
};

// --- Printing -------------------------------------------------------------------------------------

class Printer {
public:
    // Keeps a reference to the program, which must outlive the printer.
    Printer(const Program &p, Dialect d) : m_program(p), m_dialect(d) {}

    // Appends to m_out, which is never cleared, so a printer is good for one run. Basic has no
    // brackets around the main block, hence its indent of 0.
    std::string Run()
    {
        const bool basic = m_dialect == Dialect::Basic;
        std::string globals = Join(m_program.globals);
        if (basic)
            Line("Dim " + globals);
        else
            Line("var " + globals + ";");
        // Index order puts every routine after those it calls, which suits Pascal, where a routine
        // must be declared before its use.
        for (const Routine &r : m_program.routines)
            RoutineText(r);
        switch (m_dialect) {
        case Dialect::Mirovan: Line("{"); break;
        case Dialect::Pascal: Line("begin"); break;
        case Dialect::Basic: break;
        }
        BlockText(m_program.main, basic ? 0 : 1);
        switch (m_dialect) {
        case Dialect::Mirovan: Line("}"); break;
        case Dialect::Pascal: Line("end."); break;
        case Dialect::Basic: break;
        }
        return m_out;
    }

private:
    const Program &m_program;
    Dialect m_dialect;
    std::string m_out;
    // The routine being printed, null while the main block is. StmtText needs it for Basic, where
    // a function's result is assigned to the function's name.
    const Routine *m_routine = nullptr;

    static std::string Join(const std::vector<std::string> &names)
    {
        std::string s;
        for (const std::string &n : names)
            s += (s.empty() ? "" : ", ") + n;
        return s;
    }

    void Line(const std::string &text, int indent = 0)
    {
        m_out += std::string(std::size_t(indent) * 2, ' ') + text + "\n";
    }

    // A text literal: the delimiter inside is doubled.
    std::string Quote(const std::string &s) const
    {
        // With it's the output is 'it''s' in Pascal and "it's" in Basic, because only the
        // delimiter in use is doubled.
        const char delimiter = m_dialect == Dialect::Basic ? '"' : '\'';
        std::string out(1, delimiter);
        for (const char c : s) {
            out += c;
            if (c == delimiter)
                out += c;
        }
        return out + delimiter;
    }

    std::string Args(const std::vector<Expr> &args)
    {
        std::string s;
        for (const Expr &a : args)
            s += (s.empty() ? "" : ", ") + ExprText(a);
        return "(" + s + ")";
    }

    // Writes an expression with brackets around every operation, so the text means the same
    // whatever precedence a dialect gives its operators. A product of a sum comes out as ((g0 +
    // g1) * 3).
    std::string ExprText(const Expr &e)
    {
        const bool mrv = m_dialect == Dialect::Mirovan, basic = m_dialect == Dialect::Basic;
        switch (e.kind) {
        case Expr::IntLit: return std::to_string(e.value);
        case Expr::StrLit: return Quote(e.text);
        case Expr::BoolLit:
            if (basic)
                return e.value ? "True" : "False";
            return e.value ? "true" : "false";
        case Expr::Var: return e.text;
        case Expr::Elem: return "arr[" + ExprText(e.args[0]) + "]";
        case Expr::Vector: {
            std::string s;
            for (const Expr &a : e.args)
                s += (s.empty() ? "" : ", ") + ExprText(a);
            return "[" + s + "]";
        }
        case Expr::Not: return "(not (" + ExprText(e.args[0]) + "))";
        case Expr::Neg: return "(-(" + ExprText(e.args[0]) + "))";
        case Expr::Call: return m_program.routines[std::size_t(e.routine)].name + Args(e.args);
        case Expr::IntToStr: return "IntToStr(" + ExprText(e.args[0]) + ")";
        case Expr::LastMessage: return "LastExceptionMessage";
        case Expr::Binary: break;
        }
        std::string op = e.text;
        // An operation whose own type is text can only be a joining, so Basic gets & here. A
        // comparison of two texts has type Bool and keeps its operator.
        if (e.type == Type::Str && basic)
            op = "&";
        else if (mrv && op == "=")
            op = "==";
        else if (mrv && op == "and")
            op = "&&";
        else if (mrv && op == "or")
            op = "||";
        return "(" + ExprText(e.args[0]) + " " + op + " " + ExprText(e.args[1]) + ")";
    }

    std::string Assignment(const std::string &target, const std::string &value) const
    {
        switch (m_dialect) {
        case Dialect::Mirovan: return target + " = " + value + ";";
        case Dialect::Pascal: return target + " := " + value + ";";
        case Dialect::Basic: return target + " = " + value;
        }
        return {};
    }

    std::string End(const char *text) const { return m_dialect == Dialect::Basic ? text : std::string(text) + ";"; }

    void RoutineText(const Routine &r)
    {
        m_routine = &r;
        std::string params;
        for (const Param &p : r.params) {
            if (!params.empty())
                params += m_dialect == Dialect::Basic ? ", " : "; ";
            if (p.byRef)
                params += m_dialect == Dialect::Basic ? "ByRef " : "var ";
            params += p.name;
        }
        // A routine without parameters is declared without brackets, while a call to it still
        // prints () because Args always adds them.
        if (!params.empty())
            params = "(" + params + ")";
        switch (m_dialect) {
        case Dialect::Mirovan:
            Line((r.isFunction ? "function " : "void ") + r.name + params);
            Line("var " + Join(r.locals) + ";");
            Line("{");
            BlockText(r.body, 1);
            Line("}");
            break;
        case Dialect::Pascal:
            Line((r.isFunction ? "function " : "procedure ") + r.name + params + ";");
            Line("var " + Join(r.locals) + ";");
            Line("begin");
            BlockText(r.body, 1);
            Line("end;");
            break;
        case Dialect::Basic:
            Line((r.isFunction ? "Function " : "Sub ") + r.name + params);
            Line("Dim " + Join(r.locals), 1);
            BlockText(r.body, 1);
            Line(r.isFunction ? "End Function" : "End Sub");
            break;
        }
        m_routine = nullptr;
    }

    void BlockText(const Block &b, int indent)
    {
        for (const Stmt &s : b)
            StmtText(s, indent);
    }

    // A nested part: in braces, begin ... end, or (Basic) bare lines.
    void Part(const Block &b, int indent, const char *pascalEnd = "end")
    {
        switch (m_dialect) {
        case Dialect::Mirovan:
            Line("{", indent);
            BlockText(b, indent + 1);
            Line("}", indent);
            break;
        case Dialect::Pascal:
            Line("begin", indent);
            BlockText(b, indent + 1);
            Line(pascalEnd, indent);
            break;
        case Dialect::Basic:
            BlockText(b, indent + 1);
            break;
        }
    }

    void StmtText(const Stmt &s, int in)
    {
        const bool mrv = m_dialect == Dialect::Mirovan, pas = m_dialect == Dialect::Pascal, basic = !mrv && !pas;
        switch (s.kind) {
        case Stmt::Assign: Line(Assignment(s.name, ExprText(s.e)), in); return;
        case Stmt::SetElem: Line(Assignment("arr[" + ExprText(s.args[0]) + "]", ExprText(s.e)), in); return;
        case Stmt::SetResult: Line(Assignment(basic ? m_routine->name : "Result", ExprText(s.e)), in); return;
        case Stmt::Print: Line(End(("ShowMessage(" + ExprText(s.e) + ")").c_str()), in); return;
        case Stmt::CallStmt: Line(End((s.name + Args(s.e.args)).c_str()), in); return;
        case Stmt::Raise: Line(End(("Raise(" + ExprText(s.e) + ")").c_str()), in); return;
        case Stmt::Break:
            Line(basic ? (s.loop == Stmt::For ? "Exit For" : "Exit Do") : End("break"), in);
            return;
        case Stmt::Continue: Line(End("continue"), in); return;
        case Stmt::Exit: Line(basic ? (s.inFunction ? "Exit Function" : "Exit Sub") : End("exit"), in); return;
        case Stmt::If: {
            const std::string c = ExprText(s.e);
            // Pascal allows no semicolon between the then part and else, since it would end the if
            // statement. So the first part closes with a plain end when an else follows.
            const bool hasElse = !s.blocks[1].empty();
            Line(mrv ? "if " + c : basic ? "If " + c + " Then" : "if " + c + " then", in);
            Part(s.blocks[0], in, hasElse ? "end" : "end;");
            if (hasElse) {
                Line(basic ? "Else" : "else", in);
                Part(s.blocks[1], in, "end;");
            }
            if (basic)
                Line("End If", in);
            return;
        }
        case Stmt::Case: {
            const std::string sel = ExprText(s.e);
            Line(mrv ? "case " + sel + " of {" : basic ? "Select Case " + sel : "case " + sel + " of", in);
            for (std::size_t i = 0; i < s.labels.size(); ++i) {
                std::string list;
                for (const int label : s.labels[i])
                    list += (list.empty() ? "" : ", ") + std::to_string(label);
                // The labels of one branch stand in one list, for example Case 0, 2 in Basic and
                // 0, 2: in the other two dialects.
                Line(basic ? "Case " + list : list + ":", in + 1);
                Part(s.blocks[i], in + 1, "end;");
            }
            // Basic's case else takes one statement at least; an empty one is no else at all.
            if (s.hasElse && !(basic && s.blocks.back().empty())) {
                Line(basic ? "Case Else" : "else", in + 1);
                Part(s.blocks.back(), in + 1, "end;");
            }
            Line(mrv ? "}" : basic ? "End Select" : "end;", in);
            return;
        }
        case Stmt::For: {
            // In Mirovan the two directions differ in form: for i0 = 0 to 4 going up, for (i0 = 4
            // downto 0) going down. Basic keeps To for both and adds Step -1.
            const std::string from = ExprText(s.args[0]), to = ExprText(s.args[1]);
            if (mrv)
                Line(s.downto ? "for (" + s.name + " = " + from + " downto " + to + ")"
                              : "for " + s.name + " = " + from + " to " + to, in);
            else if (pas)
                Line("for " + s.name + " := " + from + (s.downto ? " downto " : " to ") + to + " do", in);
            else
                Line("For " + s.name + " = " + from + " To " + to + (s.downto ? " Step -1" : ""), in);
            Part(s.blocks[0], in, "end;");
            if (basic)
                Line("Next", in);
            return;
        }
        case Stmt::While:
        case Stmt::Repeat: {
            const std::string count = std::to_string(s.count);
            // Works on a copy, because the counting step is added for the text only. The program
            // itself holds just name and count, and the evaluator does the same counting by hand.
            Block body = s.blocks[0];
            Stmt step;
            step.kind = Stmt::Assign;
            step.name = s.name;
            step.e.kind = Expr::Binary;
            step.e.text = "+";
            step.e.args = {VarText(s.name), IntText(1)};
            // The step goes first in the body, so a continue further down cannot skip it and leave
            // the loop running for ever.
            body.insert(body.begin(), step);
            // The counter is reset on each entry, since an outer loop may run this one again and a
            // neighbouring loop may have used the same variable.
            Line(Assignment(s.name, "0"), in);
            if (s.kind == Stmt::While) {
                Line(mrv ? "while (" + s.name + " < " + count + ")"
                         : basic ? "Do While " + s.name + " < " + count : "while " + s.name + " < " + count + " do",
                     in);
                Part(body, in, "end;");
                if (basic)
                    Line("Loop", in);
            } else {
                Line(basic ? "Do" : "repeat", in);
                BlockText(body, in + 1);
                // The test comes after the body, so a repeat loop with a count of 0 still runs
                // once, while a while loop with the same count runs no pass.
                Line(basic ? "Loop Until " + s.name + " >= " + count : End(("until " + s.name + " >= " + count).c_str()),
                     in);
            }
            return;
        }
        case Stmt::TryExcept:
        case Stmt::TryFinally:
            Line(basic ? "Try" : "try", in);
            BlockText(s.blocks[0], in + 1);
            if (s.kind == Stmt::TryExcept)
                Line(basic ? "Except" : "except", in);
            else
                Line(basic ? "Finally" : "finally", in);
            BlockText(s.blocks[1], in + 1);
            Line(mrv ? "}" : basic ? "End Try" : "end;", in);
            return;
        }
    }

    static Expr VarText(const std::string &name)
    {
        Expr e;
        e.kind = Expr::Var;
        e.text = name;
        return e;
    }
    static Expr IntText(std::int64_t v)
    {
        Expr e;
        e.kind = Expr::IntLit;
        e.value = v;
        return e;
    }
};

// --- The reference evaluator --------------------------------------------------------------------

struct Invalid {};
// A raise on its way up. TryExcept catches it, Call and TryFinally pass it on after their own
// clean-up, and one that reaches Run makes the outcome failed but leaves the program valid.
struct ScriptError {
    std::string message;
};
// The signals carry control flow as C++ exceptions: LoopBody stops a break or continue, and Call
// stops an exit.
struct BreakSignal {};
struct ContinueSignal {};
struct ExitSignal {};

// A value carries its own kind. It starts unset, which is how Expect can tell a variable that was
// declared but never assigned.
struct Value {
    Type type = Type::Int;
    bool set = false;
    std::int64_t i = 0;
    std::string s;
    bool b = false;
    std::vector<std::int64_t> items; // the array
    bool isArray = false;
};

// Results beyond this are refused. Two operands within the limit give a product of at most 10^18,
// which fits in 64 bits, so Int can check after the operation without the operation itself
// overflowing. Accepted values also fit in 32 bits.
constexpr std::int64_t kLimit = 1000000000;
constexpr std::size_t kTextLimit = 200;
// Counts evaluated expressions, executed statements and loop passes together over one run, so a
// program that would run too long is called invalid instead.
constexpr int kStepLimit = 200000;
constexpr int kDepthLimit = 60; // nested calls, well inside the machine's own limit

// Walks the program tree and records what it shows. Invalid marks a program that leaves the
// defined ground, such as a read of an unset variable or a value past a limit. No script construct
// handles it, so it goes straight up to Run.
class Evaluator {
public:
    explicit Evaluator(const Program &p) : m_program(p) {}

    Outcome Run()
    {
        Outcome out;
        // Two try levels are needed: an exception thrown from a handler is not seen by the other
        // handlers of the same try. A stray break, continue or exit is turned into Invalid inside
        // and caught outside.
        try {
            try {
                RunBlock(m_program.main);
            } catch (const ScriptError &e) {
                out.failed = true;
                out.error = e.message;
            } catch (const BreakSignal &) {
                throw Invalid();
            } catch (const ContinueSignal &) {
                throw Invalid();
            } catch (const ExitSignal &) {
                throw Invalid();
            }
        } catch (const Invalid &) {
            out.valid = false;
        }
        // What was shown before the end is kept whichever way the run stopped.
        out.shown = std::move(m_shown);
        return out;
    }

private:
    struct Frame {
        std::map<std::string, Value> vars;
        std::map<std::string, Value *> refs; // by-reference parameters: the caller's variables
        Value result;
        const Routine *routine = nullptr;
    };
    const Program &m_program;
    std::map<std::string, Value> m_globals;
    Frame *m_frame = nullptr;
    std::vector<std::string> m_shown;
    std::string m_lastMessage;
    int m_steps = 0;
    int m_depth = 0;

    // Looks in the references first, then in the frame, then in the globals, which is how a
    // routine reaches arr. An unknown name creates an unset global, so reading it is refused by
    // the check for unset values.
    Value &Slot(const std::string &name)
    {
        if (m_frame) {
            auto ref = m_frame->refs.find(name);
            if (ref != m_frame->refs.end())
                return *ref->second;
            auto it = m_frame->vars.find(name);
            if (it != m_frame->vars.end())
                return it->second;
        }
        return m_globals[name];
    }

    void Step()
    {
        if (++m_steps > kStepLimit)
            throw Invalid();
    }

    static Value Int(std::int64_t v)
    {
        if (v > kLimit || v < -kLimit)
            throw Invalid();
        Value r;
        r.type = Type::Int;
        r.set = true;
        r.i = v;
        return r;
    }
    static Value Str(std::string s)
    {
        if (s.size() > kTextLimit)
            throw Invalid();
        Value r;
        r.type = Type::Str;
        r.set = true;
        r.s = std::move(s);
        return r;
    }
    static Value Bool(bool b)
    {
        Value r;
        r.type = Type::Bool;
        r.set = true;
        r.b = b;
        return r;
    }

    // A value read where a value of type t is expected: anything else (unset, another kind) is
    // outside the grammar's programs.
    static const Value &Expect(const Value &v, Type t)
    {
        // The result refers to the argument, so a caller that passes a temporary must copy out
        // what it needs within the same expression.
        if (!v.set || v.isArray || v.type != t)
            throw Invalid();
        return v;
    }

    std::int64_t Index(const Expr &e)
    {
        const std::int64_t i = Expect(Eval(e), Type::Int).i;
        if (i < 0 || i >= kArraySize)
            throw Invalid();
        return i;
    }

    std::vector<std::int64_t> &Array()
    {
        Value &a = Slot("arr");
        if (!a.set || !a.isArray)
            throw Invalid();
        return a.items;
    }

    // Computes one expression. Every node costs a step, and Int and Str check their limits on each
    // result, so a value that is too large is caught where it arises.
    Value Eval(const Expr &e)
    {
        Step();
        switch (e.kind) {
        case Expr::IntLit: return Int(e.value);
        case Expr::StrLit: return Str(e.text);
        case Expr::BoolLit: return Bool(e.value != 0);
        case Expr::Var: {
            const Value &v = Slot(e.text);
            if (!v.set || v.isArray)
                throw Invalid();
            return v;
        }
        case Expr::Elem: {
            const std::int64_t i = Index(e.args[0]);
            return Int(Array()[std::size_t(i)]);
        }
        case Expr::Vector: {
            Value v;
            v.set = true;
            v.isArray = true;
            for (const Expr &a : e.args)
                v.items.push_back(Expect(Eval(a), Type::Int).i);
            return v;
        }
        case Expr::Not: return Bool(!Expect(Eval(e.args[0]), Type::Bool).b);
        case Expr::Neg: return Int(-Expect(Eval(e.args[0]), Type::Int).i);
        case Expr::IntToStr: return Str(std::to_string(Expect(Eval(e.args[0]), Type::Int).i));
        case Expr::LastMessage: return Str(m_lastMessage);
        case Expr::Call: return Call(e);
        case Expr::Binary: break;
        }
        // Left is evaluated before right in statements of their own, because calls in both may
        // have effects, and C++ would not fix the order of two function arguments. Both sides run
        // even for and and or.
        const Value l = Eval(e.args[0]);
        const Value r = Eval(e.args[1]);
        const std::string &op = e.text;
        // One text operand requires the other to be text as well. A mix is refused rather than
        // converted.
        if (l.type == Type::Str || r.type == Type::Str) {
            const std::string &a = Expect(l, Type::Str).s, &b = Expect(r, Type::Str).s;
            if (op == "+")
                return Str(a + b);
            if (op == "=")
                return Bool(a == b);
            if (op == "<>")
                return Bool(a != b);
            throw Invalid();
        }
        if (op == "and" || op == "or") {
            const bool a = Expect(l, Type::Bool).b, b = Expect(r, Type::Bool).b;
            return Bool(op == "and" ? a && b : a || b);
        }
        const std::int64_t a = Expect(l, Type::Int).i, b = Expect(r, Type::Int).i;
        if (op == "+") return Int(a + b);
        if (op == "-") return Int(a - b);
        if (op == "*") return Int(a * b);
        // C++ division cuts towards zero and the remainder takes the sign of the left side: -7 div
        // 2 is -3 and -7 mod 2 is -1.
        if (op == "div") { if (b == 0) throw Invalid(); return Int(a / b); }
        if (op == "mod") { if (b == 0) throw Invalid(); return Int(a % b); }
        if (op == "=") return Bool(a == b);
        if (op == "<>") return Bool(a != b);
        if (op == "<") return Bool(a < b);
        if (op == ">") return Bool(a > b);
        if (op == "<=") return Bool(a <= b);
        if (op == ">=") return Bool(a >= b);
        throw Invalid();
    }

    // Fills a new frame while m_frame is still the caller's, so arguments are read from the
    // caller's variables: in a self call, a0 - 1 uses the old a0. Only then is the frame switched
    // and the body run.
    Value Call(const Expr &e)
    {
        const Routine &r = m_program.routines[std::size_t(e.routine)];
        if (e.args.size() != r.params.size())
            throw Invalid();
        Frame frame;
        frame.routine = &r;
        for (std::size_t i = 0; i < r.params.size(); ++i) {
            if (r.params[i].byRef) {
                // Only a variable can be passed by reference (map slots stay where they are).
                if (e.args[i].kind != Expr::Var)
                    throw Invalid();
                Step();
                // Slot already follows references, so passing on a parameter that is itself by
                // reference stores the address of the original variable and no chain builds up.
                frame.refs[r.params[i].name] = &Slot(e.args[i].text);
                continue;
            }
            Value v = Eval(e.args[i]);
            Expect(v, r.params[i].type);
            frame.vars[r.params[i].name] = v;
        }
        // The locals start unset. As emplace does not replace an entry, a parameter of the same
        // name would keep its value.
        for (const std::string &local : r.locals)
            frame.vars.emplace(local, Value());
        if (m_depth >= kDepthLimit)
            throw Invalid();
        Frame *const saved = m_frame;
        m_frame = &frame;
        ++m_depth;
        try {
            RunBlock(r.body);
        } catch (const ExitSignal &) {
        } catch (const BreakSignal &) {
            // A jump may not cross a routine's border. The frame is not restored here, as nothing
            // runs in the script after Invalid and Run only collects what was shown.
            throw Invalid();
        } catch (const ContinueSignal &) {
            throw Invalid();
        } catch (...) {
            // A script error may be caught by a try in a calling routine, whose handler then has
            // to see its own variables and the right depth. So both are put back before the error
            // travels on.
            m_frame = saved;
            --m_depth;
            throw;
        }
        m_frame = saved;
        --m_depth;
        return frame.result; // unset when the routine set none: reading it is refused
    }

    void RunBlock(const Block &b)
    {
        for (const Stmt &s : b)
            Exec(s);
    }

    // Runs a loop body; answers false when a break left it.
    bool LoopBody(const Block &b)
    {
        try {
            // Only break and continue are handled here. An exit or a script error passes through
            // and ends the surrounding loop as well.
            RunBlock(b);
        } catch (const BreakSignal &) {
            return false;
        } catch (const ContinueSignal &) {
        }
        return true;
    }

    void Exec(const Stmt &s)
    {
        Step();
        switch (s.kind) {
        case Stmt::Assign: {
            // Assignment checks neither type nor whether the value is set. An unset result from a
            // function is stored as it is, and a later read of the variable is refused.
            Value v = Eval(s.e);
            Slot(s.name) = std::move(v);
            return;
        }
        case Stmt::SetElem: {
            // Index, then value, then store. A call within the value may itself write to the
            // array, and the store here comes after it and wins.
            const std::int64_t i = Index(s.args[0]);
            const std::int64_t v = Expect(Eval(s.e), Type::Int).i;
            Array()[std::size_t(i)] = v;
            return;
        }
        case Stmt::SetResult:
            // A result may be set only inside a function, so neither the main block nor a
            // procedure may do it.
            if (!m_frame || !m_frame->routine->isFunction)
                throw Invalid();
            m_frame->result = Eval(s.e);
            return;
        case Stmt::Print: {
            const Value v = Eval(s.e);
            if (v.type == Type::Int)
                m_shown.push_back(std::to_string(v.i));
            else if (v.type == Type::Str)
                m_shown.push_back(v.s);
            else
                throw Invalid();
            return;
        }
        // The result is dropped, so it does not matter here that a procedure leaves it unset.
        case Stmt::CallStmt: Call(s.e); return;
        case Stmt::Raise: {
            std::string message = Expect(Eval(s.e), Type::Str).s;
            if (message.empty()) // what an empty message shows is the engine's choice
                throw Invalid();
            throw ScriptError{std::move(message)};
        }
        case Stmt::Break: throw BreakSignal();
        case Stmt::Continue: throw ContinueSignal();
        case Stmt::Exit:
            if (!m_frame)
                throw Invalid();
            throw ExitSignal();
        case Stmt::If:
            RunBlock(Expect(Eval(s.e), Type::Bool).b ? s.blocks[0] : s.blocks[1]);
            return;
        case Stmt::Case: {
            const std::int64_t sel = Expect(Eval(s.e), Type::Int).i;
            // The first list holding the value decides, and at most one branch runs. Without a
            // match and without an else part, nothing happens.
            for (std::size_t i = 0; i < s.labels.size(); ++i)
                if (std::find(s.labels[i].begin(), s.labels[i].end(), sel) != s.labels[i].end()) {
                    RunBlock(s.blocks[i]);
                    return;
                }
            if (s.hasElse)
                RunBlock(s.blocks.back());
            return;
        }
        case Stmt::For: {
            // Both bounds are evaluated once, start before end, before the first pass. The count
            // runs in v and is copied to the script's variable for each pass, so from 3 down to 1
            // gives 3, 2, 1. A loop with no passes leaves the variable untouched.
            const std::int64_t from = Expect(Eval(s.args[0]), Type::Int).i;
            const std::int64_t to = Expect(Eval(s.args[1]), Type::Int).i;
            for (std::int64_t v = from; s.downto ? v >= to : v <= to; v += s.downto ? -1 : 1) {
                // Charged for every pass, so that a long loop with an empty body also uses up
                // steps.
                Step();
                Slot(s.name) = Int(v);
                if (!LoopBody(s.blocks[0]))
                    return;
            }
            return;
        }
        case Stmt::While:
            // Mirrors the printed form: the counter is set to 0, tested before the pass and raised
            // before the body. With a count of 2 the variable is 1 and then 2 inside the body.
            Slot(s.name) = Int(0);
            for (int n = 0; n < s.count;) {
                Step();
                Slot(s.name) = Int(++n);
                if (!LoopBody(s.blocks[0]))
                    return;
            }
            return;
        case Stmt::Repeat:
            Slot(s.name) = Int(0);
            for (int n = 0;;) {
                Step();
                Slot(s.name) = Int(++n);
                // A continue makes LoopBody answer true, so control goes on to the end test, as it
                // does at until. The first pass always runs, even with a count of 0.
                if (!LoopBody(s.blocks[0]) || n >= s.count)
                    return;
            }
        case Stmt::TryExcept:
            // Only a script error is caught. Break, continue, exit and Invalid pass through
            // without running the except part.
            try {
                RunBlock(s.blocks[0]);
            } catch (const ScriptError &e) {
                // Must be stored before the part runs, as its first statement may show the
                // message. It is not reset afterwards, so the latest caught message stays.
                m_lastMessage = e.message;
                RunBlock(s.blocks[1]);
            }
            return;
        case Stmt::TryFinally:
            try {
                RunBlock(s.blocks[0]);
            } catch (const Invalid &) {
                // Invalid skips the finally part: the outcome is already decided, and running more
                // of the script could only use up steps or add output.
                throw;
            } catch (...) {
                // A break, continue, exit or script error runs the part first and then goes on its
                // way, since throw without an operand sends the same exception again. If the part
                // raises an error of its own, that one replaces it.
                RunBlock(s.blocks[1]);
                throw;
            }
            RunBlock(s.blocks[1]);
            return;
        }
    }
};

// --- Reducing -------------------------------------------------------------------------------------

// Every statement list, and whether it must keep a statement (an if statement's then part).
void CollectBlocks(Block &b, bool keepOne, std::vector<Block *> &out, std::vector<bool> *keep)
{
    // Outer lists come before inner ones, in an order that depends only on the program's
    // structure. That lets Reduce use one position for the same list in a program and in its copy.
    out.push_back(&b);
    if (keep)
        keep->push_back(keepOne);
    for (Stmt &s : b)
        for (std::size_t i = 0; i < s.blocks.size(); ++i)
            CollectBlocks(s.blocks[i], s.kind == Stmt::If && i == 0, out, keep);
}

std::vector<Block *> Blocks(Program &p, std::vector<bool> *keep = nullptr)
{
    // The pointers lead into the program and go stale once a list in it changes, so callers
    // collect them anew instead of keeping them.
    std::vector<Block *> out;
    for (Routine &r : p.routines)
        CollectBlocks(r.body, false, out, keep);
    CollectBlocks(p.main, false, out, keep);
    return out;
}

void CollectExprs(Expr &e, std::vector<Expr *> &out)
{
    // A parent stands before its arguments, so Reduce tries to replace the largest expression
    // first. If that succeeds, the arguments are gone and need no attempts of their own.
    out.push_back(&e);
    for (Expr &a : e.args)
        CollectExprs(a, out);
}

std::vector<Expr *> Exprs(Program &p)
{
    std::vector<Expr *> out;
    for (Block *b : Blocks(p))
        for (Stmt &s : *b) {
            // Only statements that use their own expression are listed, so Reduce wastes no
            // attempt on one that has no meaning.
            if (s.kind == Stmt::Assign || s.kind == Stmt::SetElem || s.kind == Stmt::SetResult ||
                s.kind == Stmt::Print || s.kind == Stmt::If || s.kind == Stmt::Case || s.kind == Stmt::Raise)
                CollectExprs(s.e, out);
            // The call node itself is left out, as the statement needs it to stay a call. Only its
            // arguments may be simplified.
            if (s.kind == Stmt::CallStmt)
                for (Expr &a : s.e.args)
                    CollectExprs(a, out);
            for (Expr &a : s.args)
                CollectExprs(a, out);
        }
    return out;
}

bool Calls(const Expr &e, int routine)
{
    if (e.kind == Expr::Call && e.routine == routine)
        return true;
    return std::any_of(e.args.begin(), e.args.end(), [&](const Expr &a) { return Calls(a, routine); });
}

bool Calls(const Block &b, int routine)
{
    for (const Stmt &s : b) {
        if (Calls(s.e, routine))
            return true;
        for (const Expr &a : s.args)
            if (Calls(a, routine))
                return true;
        for (const Block &inner : s.blocks)
            if (Calls(inner, routine))
                return true;
    }
    return false;
}

// Closes the gap after a routine is taken out: with 1 removed, calls to 2 and 3 become calls to 1
// and 2. No call to the removed routine may be left, since its number would then name the next
// one. Names are untouched.
void Renumber(Expr &e, int removed)
{
    if (e.kind == Expr::Call && e.routine > removed)
        --e.routine;
    for (Expr &a : e.args)
        Renumber(a, removed);
}

void Renumber(Block &b, int removed)
{
    for (Stmt &s : b) {
        Renumber(s.e, removed);
        for (Expr &a : s.args)
            Renumber(a, removed);
        for (Block &inner : s.blocks)
            Renumber(inner, removed);
    }
}

// Two programs count as equal when their Pascal text is the same, which spares a comparison of the
// trees field by field.
bool SameProgramText(const Program &a, const Program &b)
{
    return Print(a, Dialect::Pascal) == Print(b, Dialect::Pascal);
}

} // namespace

// A new generator for each call, so nothing carries over from one seed to the next.
Program Generate(std::uint64_t seed)
{
    return Generator(seed).Run();
}

std::string Print(const Program &program, Dialect dialect)
{
    return Printer(program, dialect).Run();
}

Outcome Evaluate(const Program &program)
{
    return Evaluator(program).Run();
}

// Greedy reduction: it tries one smaller program after another and keeps each that is still valid
// and still fails, until a full round brings no change. If nothing can be accepted, the result is
// the program as given.
Program Reduce(const Program &program, const std::function<bool(const Program &)> &fails)
{
    Program best = program;
    auto accept = [&](Program &candidate) {
        // The cheap tests come first, as fails may be costly. Refusing an unchanged text keeps the
        // outer loop from counting an empty change as progress and running for ever. Invalid
        // candidates are dropped because the evaluator gives no expected result for them.
        if (SameProgramText(candidate, best) || !Evaluate(candidate).valid || !fails(candidate))
            return false;
        // The candidate is moved from on success, so callers must not use it, or references into
        // it, afterwards.
        best = std::move(candidate);
        return true;
    };
    bool changed = true;
    // Rounds repeat because one kind of cut opens the way for another: once a call statement is
    // gone, its routine may be unused.
    while (changed) {
        changed = false;
        // Routines nothing calls.
        for (int r = int(best.routines.size()) - 1; r >= 0; --r) {
            // The routine's own body is searched too, so a recursive routine counts as used until
            // its self call has been removed. Going from the highest index down means a removal
            // does not move the routines still to be visited.
            bool used = Calls(best.main, r);
            for (const Routine &other : best.routines)
                used = used || Calls(other.body, r);
            if (used)
                continue;
            Program candidate = best;
            candidate.routines.erase(candidate.routines.begin() + r);
            Renumber(candidate.main, r);
            for (Routine &other : candidate.routines)
                Renumber(other.body, r);
            changed |= accept(candidate);
        }
        // Statements, and compound statements by their parts.
        for (std::size_t b = 0; b < Blocks(best).size(); ++b) {
            // The lists are collected again for every test, because an accepted candidate replaces
            // best and may change both the number of lists and their lengths.
            for (std::size_t i = 0; i < Blocks(best)[b]->size(); ++i) {
                Program candidate = best;
                std::vector<bool> keep;
                Block &block = *Blocks(candidate, &keep)[b];
                // Copied before the erase, because its parts are still needed below if leaving out
                // the whole statement is not accepted.
                const Stmt removed = block[i];
                block.erase(block.begin() + std::ptrdiff_t(i));
                if ((!keep[b] || !block.empty()) && accept(candidate)) {
                    changed = true;
                    // The next statement has moved into this position, so it is visited again. At
                    // 0 the unsigned index wraps round, and the loop's ++i brings it back to 0.
                    --i;
                    continue;
                }
                // Puts the contents of one part in place of the whole statement: an if with then
                // part A and else part B is tried as A, then as B. A break pulled out of its only
                // loop makes the candidate invalid, and so it is refused.
                for (const Block &part : removed.blocks) {
                    Program inlined = best;
                    Block &into = *Blocks(inlined)[b];
                    into.erase(into.begin() + std::ptrdiff_t(i));
                    into.insert(into.begin() + std::ptrdiff_t(i), part.begin(), part.end());
                    if ((!keep[b] || !into.empty()) && accept(inlined)) {
                        changed = true;
                        // The index then moves past the first statement just put in. That one gets
                        // its turn in the next round, which is certain because changed is set.
                        break;
                    }
                }
            }
        }
        // Expressions by literals of their type.
        for (std::size_t x = 0; x < Exprs(best).size(); ++x) {
            const Expr &e = *Exprs(best)[x];
            // Literals cannot get simpler, and the array has to stay a vector, since a single
            // value in its place would make every element access invalid.
            if (e.kind == Expr::IntLit || e.kind == Expr::StrLit || e.kind == Expr::BoolLit || e.kind == Expr::Vector)
                continue;
            Program candidate = best;
            Expr &into = *Exprs(candidate)[x];
            // The type must be saved before the node is wiped, as it selects the literal that
            // takes its place. Where a variable was passed by reference, the literal makes the
            // candidate invalid, and accept turns it down.
            const Type t = into.type;
            into = Expr();
            into.type = t;
            into.kind = t == Type::Int ? Expr::IntLit : t == Type::Str ? Expr::StrLit : Expr::BoolLit;
            changed |= accept(candidate);
        }
    }
    return best;
}

} // namespace gen
