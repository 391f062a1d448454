// The execution loop does the common case of frequent instructions itself and leaves the rest
// to the handlers; while a debugger hook is set it runs every instruction through its handler.
// Each program here runs both ways and must give the same values, kinds and errors.

#include "DialectHost.h"

#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"
#include "diConvert.h"

#include <gtest/gtest.h>

namespace {

// What a run gave: every shown text, then the result's kind and value, or the error's text.
template <typename TScript = TdiMRVScript, typename TMachine = TShowingMachine>
QString Outcome(const QString &source, bool stepping)
{
    TDialectHost<TScript, TMachine> host;
    QString text;
    int steps = 0;
    try {
        host.Scripter->SetSourceCode(source);
        host.Scripter->Compile();
        TdiVirtualMachine *machine = host.Unit().VirtualMachine();
        if (stepping) {
            machine->OnExecHook = [&steps](TdiVirtualMachine *) { ++steps; };
            machine->SetCallExecHookEvent(true);
        }
        const Variant result = host.Scripter->Execute();
        text = host.Shown.join(QLatin1Char('|')) + QStringLiteral(" => ") + VarTypeAsText(result.VType()) +
               QLatin1Char(' ') + VariantDebugText(result);
    } catch (const Exception &e) {
        text = host.Shown.join(QLatin1Char('|')) + QStringLiteral(" !! ") + e.Message;
    }
    if (stepping) {
        EXPECT_GT(steps, 0) << "the hook never ran: " << qPrintable(source) << " " << qPrintable(text);
    }
    return text;
}

TEST(FastLoop, SameOutcomeAsTheHandlers)
{
    const char *const programs[] = {
        // Integer kinds: Integer stays Integer while it fits, constants are Int64, overflow of
        // 64 bits goes to double.
        "var a, b; { a = 2147483647; b = a + 1; ShowMessage(b); Result = b; }",
        "var a, b; { a = 2147483647 mod 2147483648; b = 1 mod 2; Result = a + b; }",
        "var a, b; { a = 5 mod 8; b = 7 mod 8; Result = a * b - b; }",
        "var a; { a = 9223372036854775807; Result = a + 1; }",
        "var a; { a = -9223372036854775807; Result = a - 10; }",
        "var a; { a = 4294967296; Result = a * a * a; }",
        // The integer operators keep 32 bits; -1 and 0 divisors are the handler's.
        "var a; { a = 4294967301; Result = a mod 7; }",
        "var a; { a = 4294967301; Result = a div 1; }",
        "var a; { a = -7; Result = a div -1; }",
        "var a; { a = 7; Result = a mod 0; }",
        "var a; { a = 7; Result = a div (a - 7); }",
        "var a; { a = 12; Result = (a && 10) + (a || 3) * 100 + (a xor 5) * 10000; }",
        // Other kinds go to the handlers: doubles, text, Null, Booleans, mixed.
        "var a; { a = 1.5; Result = a + 2; }",
        "var a; { a = '1'; Result = a + 2; }",
        "var a; { a = 'ab'; Result = a + 'cd'; }",
        "var a; { a = Null; Result = a + 1; }",
        "var a; { a = True; Result = a + 1; }",
        "var a; { a = 3; Result = a < 3.5; }",
        "var a; { a = 'b'; Result = a > 'a'; }",
        "var a; { a = 'x'; Result = a * 2; }",
        // Comparisons jumping, with and without a Boolean, and short-circuit tests.
        "var i, s; { s = 0; for i = 1 to 20 { if (i mod 3 == 0) s = s + i; else s = s - 1; } Result = s; }",
        "var i, s; { s = 0; i = 0; while (i < 10) { i = i + 1; if (i >= 5 && i <= 7) continue; s = s + i; } Result = s; }",
        "var a; { a = 1 || 4; Result = a; }",
        "var a; { if (1) a = 'yes'; else a = 'no'; Result = a; }",
        "var a; { a = 5; if (a) Result = a; }",
        // Stores and copies of every kind, by reference too.
        "function Twice(x) { Result = x * 2; } var t; { t = Twice(21); Result = t; }",
        "void Bump(var x) { x = x + 1; } var n; { n = 41; Bump(n); Result = n; }",
        "var s; { s = ''; for n = 1 to 5 s = s + IntToStr(n); Result = s; }",
        "var a; { a = VarArrayCreate([0, 2], 12); a[1] = 7; Result = a[1] + 1; }",
        "var a; { a = VarArrayCreate([0, 2], 12); a[3] = 1; }",
        "var a, i; { a = VarArrayCreate([1, 3], 12); for i = 1 to 3 a[i] = i * 'ab'; }",
        "var a, b, i, s; { a = VarArrayCreate([1, 3], 12); for i = 1 to 3 a[i] = IntToStr(i); b = a; a[2] = 'x'; s = ''; for i = 1 to 3 s = s + a[i] + b[i]; Result = s; }",
        "var s, t; { s = 'hello'; t = s[2] + s[5] + s[9]; s[1] = 'j'; Result = s + t; }",
        // "a[k] = v" from two variables: numbers, text (the handler), an index out of range, not
        // an integer, an Int64, a text's character, through a var parameter, and a shared array.
        "var a, i, v; { a = VarArrayCreate([1, 3], 12); for i = 1 to 3 { v = i * 2.5; a[i] = v; } v = 'x'; a[2] = v; Result = a[1] + a[3] + a[2]; }",
        "var a, k, v; { a = VarArrayCreate([0, 2], 12); v = 1; k = 3; a[k] = v; }",
        "var a, k, v; { a = VarArrayCreate([0, 2], 12); v = 1; k = 1.5; a[k] = v; k = 4294967296; a[k] = v; }",
        "var a, k, v; { a = VarArrayCreate([0, 2], 12); v = 5; k = 2147483648 - 2147483647; a[k] = v; Result = a[1]; }",
        "var s, k, c; { s = 'hello'; k = 1; c = 'j'; s[k] = c; Result = s; }",
        "void Put(var a, k, v) { a[k] = v; } var a, b, k, v; { a = VarArrayCreate([0, 2], 12); b = a; k = 1; v = 9; Put(a, k, v); Result = a[1] * 10 + b[1]; }",
        "var a, b, k, v; { a = VarArrayCreate([0, 2], 12); a[1] = 4; k = 0; v = a; a[k] = v; b = a[0]; Result = b[1] * 10 + a[1]; }",
        "var a; { a = VarArrayCreate([0, 1, 0, 1], 12); a[1, 0] = 4; Result = a[1, 0] + a[0, 0]; }",
        "function Fib(n) { if (n < 2) Result = n; else Result = Fib(n - 1) + Fib(n - 2); } { Result = Fib(15); }",
        // Routines with locals (the call fills the Result and the locals with Null itself, at
        // every call, whatever the slots held before), text and array arguments passed again.
        "function Walk(n, s) var k; { if (n < 2) Result = n + Length(s); else { k = n - 1;"
        " Result = Walk(k, s) + Walk(k - 1, s + 'x'); } } { Result = Walk(9, 'ab'); }",
        "function Fresh(n) var a, b, c; { Result = 0; if (a == 'text') Result = 1; if (b == n - 1) Result = Result + 10;"
        " a = 'text'; b = n; c = VarArrayCreate([0, 1], 12); ShowMessage(Result); }"
        " var i, s; { s = 0; for i = 1 to 3 s = s + Fresh(i); Result = s; }",
        "function Sum(s, a) var k; { k = a[0]; a[0] = 0; Result = Length(s) + k; } var t, a, i, r; { t = 'abc';"
        " a = VarArrayCreate([0, 1], 12); a[0] = 1; r = 0; for i = 1 to 3 { r = r * 10 + Sum(t, a); a[0] = a[0] + 1; }"
        " Result = r + a[0]; }",
        // The groups' copies made for one operator: each comparison jumping, each operator as an
        // argument, into a variable and inside "w = v op (a op b)", with the failures that hand
        // the group back (overflow, division by zero, another kind).
        "var a, b, s; { s = ''; a = 3; for b = 2 to 4 { if (a == b) s = s + 'e'; if (a <> b) s = s + 'n'; if (a < b) s = s + 'l';"
        " if (a > b) s = s + 'g'; if (a <= b) s = s + 'L'; if (a >= b) s = s + 'G'; } Result = s; }",
        "function Id(x) { Result = x; } var a, b; { a = 17; b = 5; Result = Id(a + b) * 100000000 + Id(a - b) * 1000000"
        " + Id(a * b) * 1000 + Id(a div b) * 100 + Id(a mod b); }",
        "var a, b, w; { a = 17; b = 5; w = a + b; ShowMessage(w); w = a - b; ShowMessage(w); w = a * b; ShowMessage(w);"
        " w = a div b; ShowMessage(w); w = a mod b; Result = w; }",
        "var a, b, v, w; { a = 17; b = 5; v = 3; w = v + (a * b); ShowMessage(w); w = v - (a mod b); ShowMessage(w);"
        " w = v * (a - b); ShowMessage(w); w = v div (a div b); ShowMessage(w); w = v mod (a + b); Result = w; }",
        "var a, b, v, w; { a = 4294967296; b = 4294967296; v = 9223372036854775807; w = v - (a * b); ShowMessage(w);"
        " w = v + (a - b + 1); Result = w; }",
        "var a, b, v, w; { a = 7; b = 0; v = 1; w = v + (a mod b); Result = w; }",
        "function Id(x) { Result = x; } var a, b; { a = 7; b = 0; Result = Id(a div b); }",
        "var a, b, w; { a = 7; b = 'x'; w = a * b; Result = w; }",
        "var a, b; { a = 1.5; b = 2; if (a < b) Result = 'less'; }",
        // The same groups with an integer constant as the second operand ("n - 1", "i mod 7"):
        // each operator and comparison, divisors of 0 and -1 (left to the handlers), negative and
        // 64-bit constants, overflow, other kinds of first operand, locals and globals.
        "function Id(x) { Result = x; } var a; { a = 17; Result = Id(a + 5) * 100000000 + Id(a - 5) * 1000000"
        " + Id(a * 5) * 1000 + Id(a div 5) * 100 + Id(a mod 5); }",
        "var a, w; { a = 17; w = a + 5; ShowMessage(w); w = a - 5; ShowMessage(w); w = a * 5; ShowMessage(w);"
        " w = a div -5; ShowMessage(w); w = a mod -5; Result = w; }",
        "var a, v, w; { a = 17; v = 3; w = v + a * 5; ShowMessage(w); w = v - a mod 5; ShowMessage(w);"
        " w = v * (a - 5); ShowMessage(w); w = v div (a div 5); ShowMessage(w); w = v mod (a + 5); Result = w; }",
        "var a, s; { s = ''; for a = 1 to 3 { if (a == 2) s = s + 'e'; if (a <> 2) s = s + 'n'; if (a < 2) s = s + 'l';"
        " if (a > 2) s = s + 'g'; if (a <= 2) s = s + 'L'; if (a >= 2) s = s + 'G'; } Result = s; }",
        "var a, w; { a = 7; w = a mod 0; Result = w; }",
        "var a, w; { a = 7; w = a div -1; ShowMessage(w); w = 1 + a mod -1; ShowMessage(w); w = 2 + a div 0; }",
        "function Id(x) { Result = x; } var a; { a = -9223372036854775807; Result = Id(a div -1); }",
        "var a, w; { a = 9223372036854775807; w = a + 1; ShowMessage(w); w = a * 2; ShowMessage(w); w = 1 - (a - -1); Result = w; }",
        "var a, w; { a = 2147483647; w = a + 1; ShowMessage(w); w = 3 + a * 4294967296; Result = w; }",
        "var a, w; { a = 1.5; w = a + 1; ShowMessage(w); a = '4'; w = a * 2; ShowMessage(w); w = 1 + a mod 3; Result = w; }",
        "var a; { a = 'x'; if (a < 2) Result = 1; else Result = 2; }",
        "function F(n) var w; { w = n - 1; w = w + n mod 3; if (n > 4) Result = w; else Result = F(n + 1) + n * 2; }"
        " { Result = F(1); }",
        "function F(n) { if (n < 2) Result = n; else Result = F(n - 1) + F(n - 2); } { Result = F(10.5); }",
        "function Id(x) { Result = x; } var a, w; { a = 3; if (2 < 3) a = a + 1; w = 1 + a mod 3; w = 7 - (9 div 2);"
        " Result = Id(7 - 2) * 100 + w * 10 + a; }",
        // ... and where the store writes the variable read first ("i = i + 1", "s = s + i mod 7"):
        // text, doubles and Null in that variable, by reference, locals and globals, overflow.
        "var i, s; { s = 0; i = 0; while (i < 10) { i = i + 1; s = s + i mod 3; s = s * 1; } Result = s * 100 + i; }",
        "function F(n) var i, s; { s = n; i = 0; while (i < n) { i = i + 2; s = s - i div 3; } Result = s; } { Result = F(9); }",
        "var s; { s = 1.5; s = s + 3 mod 2; ShowMessage(s); s = Null; s = s - 1; ShowMessage(s); s = '12'; s = s + 1 mod 7; Result = s; }",
        "var s; { s = 'ab'; s = s - 1; }",
        "var s, t; { s = 'x'; t = 'y'; s = s * 2; }",
        "var s; { s = 2147483647; s = s + 1; ShowMessage(s); s = 9223372036854775807; s = s + 2 mod 3; Result = s; }",
        "var s; { s = 2147483647 mod 2147483648; s = s - 1; ShowMessage(s); s = s * (5 mod 7 div 2); Result = s; }",
        "void Bump(var x) { x = x + 1; x = x + x mod 5; } var n; { n = 4; Bump(n); Bump(n); Result = n; }",
        // "w = x op F(...)": a routine's result taken where it lies by each operator and stored,
        // with the failures that hand it back (overflow, division by zero, text, doubles).
        "function Id(x) { Result = x; } var a, w; { a = 17; w = a + Id(5); ShowMessage(w); w = Id(a) - Id(5); ShowMessage(w);"
        " w = a * Id(5); ShowMessage(w); w = a div Id(5); ShowMessage(w); w = Id(a) mod Id(5); Result = w; }",
        "function Id(x) { Result = x; } function F(a) var w; { w = a + Id(a); w = w * Id(3); Result = w; } { Result = F(7); }",
        "function Id(x) { Result = x; } var w; { w = 9223372036854775807; w = w + Id(1); ShowMessage(w); w = 7; w = w div Id(0); }",
        "function Id(x) { Result = x; } var w; { w = 7; w = w mod Id(-1); ShowMessage(w); w = 2147483647; w = w + Id(1); Result = w; }",
        "function Id(x) { Result = x; } var w; { w = 'a'; w = w + Id('b'); ShowMessage(w); w = 1.5; w = w * Id(2); ShowMessage(w);"
        " w = 2; w = w - Id(0.5); Result = w; }",
        "function Id(x) { Result = x; } var w; { w = 'a'; w = w * Id(2); }",
        // A function's result handed over by its last push, in routines called from routines.
        "function Inner(x) { Result = x + 1; } function Outer(x) { Result = Inner(x) * Inner(x + 1); } { Result = Outer(4); }",
        "function Text(x) { Result = 'n' + IntToStr(x); } { Result = Text(1) + Text(22); }",
        // Counting loops, whose step runs as one group while the counter and the stop are
        // integers: up, down, locals, a stop that is a double, a counter that the body turns
        // into text or past the 64-bit range, an empty loop, the counter after the loop.
        "var i, s; { s = 0; for i = 1 to 10 s = s + i; Result = s * 1000 + i; }",
        "var i, s; { s = 0; for (i = 10 downto -3) s = s * 2 + i; for i = 7 to 1 step -2 s = s + i; Result = s; }",
        "var i, s; { s = ''; for i = 1 to 3.5 s = s + IntToStr(i); Result = s; }",
        "var i, s; { s = 0; for i = 5 to 1 s = s + 1; Result = s * 100 + i; }",
        "var i, s; { s = 0; for i = 1 to 20 step 3 s = s + i; Result = s; }",
        "var i, s; { s = ''; for i = 1 to 10 { s = s + IntToStr(i); if (i == 4) i = '8'; } Result = s; }",
        "var i, s; { s = 0; for i = 9223372036854775805 to 9223372036854775807 s = s + 1; Result = s; }",
        "function Sum(n) var i, s; { s = 0; for i = 1 to n s = s + i * i; Result = s; } { Result = Sum(100); }",
        "var i, j, s; { s = 0; for i = 1 to 4 for j = i to 4 s = s + j; Result = s; }",
        // "s = s + t" appends in place to Unicode text; copies taken before keep their text,
        // and every other kind goes to the handlers.
        "var i, s, t; { s = ''; for i = 1 to 5 { s = s + 'ab'; if (i == 2) t = s; } Result = s + '/' + t; }",
        "var s, t; { s = 'x'; t = 'yz'; s = s + t; s = s + s; t = t + 1; Result = s + '/' + t; }",
        "var s, t, u; { s = 2147483647 mod 2147483648; t = 1 mod 2; s = s + t; ShowMessage(s); u = 9223372036854775807;"
        " u = u + u; ShowMessage(u); t = t + t; Result = t; }",
        "var s, t; { s = 7; t = '1'; s = s + t; Result = s; }",
        "var s, n; { s = 'x'; n = 5; s = s + n; Result = s; }",
        "var s; { s = 7; s = s + 'x'; Result = s; }",
        "var s; { s = 7; s = s + '1'; Result = s; }",
        "void Grow(var text) { text = text + '!'; } var s; { s = 'hi'; Grow(s); Grow(s); Result = s; }",
        "function Pad(n) var s, i; { s = ''; for i = 1 to n s = s + '-'; Result = s; } { Result = Pad(4) + Pad(0); }",
        // Try statements: inline instructions inside the parts, errors caught, exits through
        // finally parts.
        "var i, s; { s = 0; try for i = 1 to 10 s = s + i; finally s = s * 2; } Result = s; }",
        "var i, s; { s = 0; for i = 1 to 10 try if (i == 4) break; s = s + i; finally s = s + 100; } Result = s; }",
        "var i, s; { s = 1; for i = 1 to 3 try s = s div (i - 2); except s = s - 10; } Result = s; }",
        "var s; { s = 1; try s = s + 1; s = s mod 0; finally ShowMessage(s); } }",
        "function F(a) { try Result = a; exit; finally ShowMessage('f'); } Result = 2; } { Result = F(1); }",
        // Two operands and their operator in one step ("n - 1"), and an operator that takes the
        // result of the one before it ("a + b * c"); anything they cannot do leaves the result
        // in its slot for the handler, which also shows it in an error's stack content.
        "var a, b; { a = 2147483647; b = 1; Result = a + b; }",
        "var a, b; { a = 5 mod 8; b = a - 1; Result = b; }",
        "var a, b; { a = 9223372036854775807; b = 5; Result = a + b mod 3; }",
        "var a, b; { a = 5; b = 2; Result = (a - b) * 1000 + a * b * 100 + b - a; }",
        "var a, b, c; { a = 9223372036854775807; b = 3; c = 2; Result = a + b * c; }",
        "var a, b; { a = 1.5; b = 4; Result = a + b mod 3; }",
        "var a, b; { a = 'x'; b = 4; Result = a + b div 3; }",
        "var a, b; { a = 7; b = 3; Result = a div (b - 3); }",
        "var a, b; { a = 7; b = 3; Result = 1 + a mod (b - 3); }",
        "var a, b; { a = 5; b = 2; if (a > b * 2) Result = 1; else Result = 0; }",
        "var a, b, c, d; { a = 1; b = 2; c = 3; d = 4; Result = a - (b - (c - (d - 5))); }",
        "var a, b; { a = 3; b = 'y'; Result = a * b + 1; }",
        "var a, b; { a = 2147483647; b = 2; Result = a * b; b = a + a; Result = Result + b; }",
        // "w = v op (a op b)" in one step: each operator's kind as it would make it alone, overflow
        // of either operator at 32 and 64 bits, division by zero and by -1, other kinds on either
        // side, by-reference and local operands, the group inside try parts, and a loop counter
        // that the group itself changes.
        "var a, b, c; { a = 5 mod 8; b = 3 mod 8; c = a + b * a; Result = c; }",
        "var a, b, c; { a = 2147483647 mod 2147483648; b = 2 mod 8; c = a + a * b; Result = c; }",
        "var a, b; { a = 9223372036854775807; b = 2; a = a + b * b; Result = a; }",
        "var a, b; { a = 2; b = 4294967296; a = a + b * b; Result = a; }",
        "var i, s; { s = 9223372036854775800; for i = 1 to 5 s = s + i mod 7; Result = s; }",
        "var a, b; { a = 1; b = 0; a = a + 7 mod b; }",
        "var a, b; { a = 1; b = -1; a = a - 7 div b; Result = a; }",
        "var a, b; { a = 'x'; b = 3; a = a + b * 2; Result = a; }",
        "var a, b; { a = 3; b = 1.5; a = a * (b + 2); Result = a; }",
        "var a, b; { a = 12; b = 10; a = a + (b && a) - (a xor b); Result = a; }",
        "var i, s; { s = 0; for i = 1 to 20 { i = i + i mod 3; s = s + i; } Result = s * 1000 + i; }",
        "void Acc(var x, y) { x = y + x * 2; y = x - y * y; } var n, m; { n = 5; m = 3; Acc(n, m); Result = n * 100 + m; }",
        "function F(a, b) var t; { t = 1; t = t + a mod b; Result = t; } { Result = F(17, 5) * 100 + F(-17, 5); }",
        "var i, s; { s = 0; try for i = 1 to 10 s = s + i mod 3; finally s = s * 2; } Result = s; }",
        "var a, b; { a = 1; b = 0; try a = a + 7 mod b; except a = -1; } Result = a; }",
        // Calls of script routines run in the caller's loop: results, arguments by reference,
        // errors on the way out of nested calls (caught or not), exits, deep recursion up to
        // the limits.
        "function F(n) { if (n == 0) Result = 1 div n; else Result = F(n - 1) + 1; } { Result = F(5); }",
        "function F(n) { if (n == 0) Result = 1 div n; else Result = F(n - 1) + 1; } var r; { try r = F(3); except r = -1; } Result = r * 10 + F(2); }",
        "function F(n) { if (n == 0) Result = 1 div n; else Result = F(n - 1) + 1; } var r; { r = 0; try r = F(2); finally ShowMessage(r); } }",
        "function G(n) { Result = n; if (n > 2) exit; Result = G(n + 1) * 10; } { Result = G(0); }",
        "void Add(var x, y) { x = x + y; } function S(n) { Result = 0; while (n > 0) { Add(Result, n); n = n - 1; } } { Result = S(10); }",
        "function D(n) { if (n > 0) Result = D(n - 1) + 1; else Result = 0; } { Result = D(400); }",
        "function D(n) { if (n > 0) Result = D(n - 1) + 1; else Result = 0; } { Result = D(5000); }",
        "function H(n) { Result = IntToStr(n) + ':' + IntToStr(n * n); } { Result = H(3) + H(4); }",
        // Native calls inside called routines, between the arguments of a native call of the
        // caller: each native call reads its own arguments and index values.
        "function F(x) { ShowMessage(x); Result = x + 1; } { ShowMessage(Copy('abcdefgh', F(1), F(F(2))) + IntToStr(Pos('d', Copy('abcd', F(0), F(3))))); }",
        "function F(x) { Result = VarArrayCreate([0, x], 12); Result[x] = x; } var a, b; { a = F(2); b = F(1); ShowMessage(a[b[1] + 1]); b = F(3); Result = b[3] + a[2]; }",
        // A function's end: its result from a global, through a reference, after many locals,
        // and the end reached by a jump.
        "var g; function G(d) { g = g + d; Result = g; } { g = 0; Result = G(1) * 10 + G(2); }",
        "function F(var x) { x = x * 2; Result = x; } var n; { n = 4; Result = F(n) + n; }",
        "function L(a) var b, c, d, e; { b = a; c = b + 1; d = c + 1; e = d + 1; Result = e * a; } { Result = L(3) + L(4); }",
        "function J(a) { if (a > 1) Result = 'big'; else Result = a; } { Result = J(1) + J(5); }",
        // An integer result goes from the routine's end to where the caller takes it: an
        // argument, "w = x op F(...)" (overflow, Integer kept, divisors 0 and -1 left to the
        // handlers), and "Result = v" just before the end, for every kind of v (by reference
        // too) and a Result never assigned.
        "function K(n) { if (n < 100) Result = n; else Result = 0; } var w; { w = 9223372036854775807; w = w + K(1);"
        " ShowMessage(w); w = 2147483647 mod 2147483648; w = w + K(1 mod 2); ShowMessage(w); w = 5 mod 8;"
        " w = w * K(3 mod 4); ShowMessage(w); w = 7; w = w mod K(-1); ShowMessage(w); w = w div K(0); }",
        "function K(n) { if (n < 100) Result = n; else Result = 0; } function P(a, b, c) { Result = a * 100 + b * 10 + c; }"
        " { ShowMessage(P(K(1), K(2 mod 5), K(3))); Result = K(7 mod 9) - K(2); }",
        "function C(f, v) { if (f) Result = v; else Result = 0; } var a, b; { a = VarArrayCreate([0, 1], 12); a[1] = 4;"
        " ShowMessage(C(1, 2.5)); ShowMessage(C(1, 'text') + C(0, 1)); ShowMessage(C(1, Null)); b = C(1, a); a[1] = 5;"
        " ShowMessage(b[1]); Result = C(1, True); }",
        "function R(var x) { if (x > 0) Result = x; else Result = 0; x = x + 1; } var n; { n = 6; Result = R(n) * 10 + n; }",
        "function U(n) { if (n > 5) Result = n; } { ShowMessage(U(1)); ShowMessage(U(1) + 1); Result = U(9) + U(8); }",
        "function F(n) { if (n < 2) Result = n mod 7; else Result = F(n - 1) + F(n - 2); } { Result = F(12); }",
        "function F(n) { if (n < 2) Result = 2147483647 mod 2147483648; else Result = F(n - 1) + F(n - 2); } { Result = F(4); }",
    };
    for (const char *program : programs) {
        const QString source = QString::fromUtf8(program);
        EXPECT_EQ(Outcome(source, false), Outcome(source, true)) << program;
    }
}

// A machine that starts calling the exec hook when a script shows "step on" and stops when it
// shows "step off": the loop then changes between its inline and its stepping way in the
// middle of nested calls.
class TSwitchingMachine : public TShowingMachine {
public:
    using TShowingMachine::TShowingMachine;
    int Steps = 0;
    void ShowMessageHook(const QString &msg) override
    {
        TShowingMachine::ShowMessageHook(msg);
        if (msg == QLatin1String("step on")) {
            OnExecHook = [this](TdiVirtualMachine *) { ++Steps; };
            SetCallExecHookEvent(true);
        } else if (msg == QLatin1String("step off")) {
            SetCallExecHookEvent(false);
        }
    }
};

TEST(FastLoop, SteppingThatStartsAndStopsInsideCalls)
{
    const char *const programs[] = {
        "function D(n) { if (n == 3) ShowMessage('step on'); if (n == 0) Result = 0; else Result = D(n - 1) + n; }"
        " { Result = D(6) * 100 + D(4); }",
        "function D(n) { if (n == 4) ShowMessage('step on'); if (n == 1) ShowMessage('step off');"
        " if (n == 0) Result = 0; else Result = D(n - 1) * 2 + n; } { Result = D(6) * 1000 + D(5); }",
        "function D(n) { if (n == 2) ShowMessage('step on'); if (n == 0) Result = 1 div n; else Result = D(n - 1) + n; }"
        " var r; { try r = D(4); except r = -1; } Result = r + D(1) * 0; }",
        "function D(n) var i, s; { if (n == 2) ShowMessage('step on'); if (n == 1) ShowMessage('step off');"
        " s = 0; for i = 1 to 3 s = s + n * i; if (n > 0) s = s + D(n - 1); Result = s; } { Result = D(3); }",
    };
    for (const char *program : programs) {
        const QString source = QString::fromUtf8(program);
        const QString expected = Outcome(source, true);
        TDialectHost<TdiMRVScript, TSwitchingMachine> host;
        QString text;
        try {
            host.Scripter->SetSourceCode(source);
            host.Scripter->Compile();
            const Variant result = host.Scripter->Execute();
            text = host.Shown.join(QLatin1Char('|')) + QStringLiteral(" => ") + VarTypeAsText(result.VType()) +
                   QLatin1Char(' ') + VariantDebugText(result);
        } catch (const Exception &e) {
            text = host.Shown.join(QLatin1Char('|')) + QStringLiteral(" !! ") + e.Message;
        }
        auto *machine = dynamic_cast<TSwitchingMachine *>(host.Unit().VirtualMachine());
        ASSERT_NE(machine, nullptr) << program;
        EXPECT_GT(machine->Steps, 0) << program;
        EXPECT_EQ(machine->DebugStackLevel(), 0) << program;
        EXPECT_EQ(text, expected) << program;
    }
}

// An append writes into the text's own room when nobody else holds it: copies taken inside the
// loop and the program's text constants keep their value, and characters of more than one byte
// (and of two UTF-16 units) arrive whole.
TEST(FastLoop, AppendInPlace)
{
    const struct {
        const char *program;
        const char *result;
    } cases[] = {
        {"var i, s, t, u; { s = ''; u = '\u00e9\U0001F600'; for i = 1 to 6 { s = s + '\u00e9'; if (i == 3) t = s; }"
         " s = s + u; s = s + '\U0001F600'; Result = s + '/' + t + '/' + IntToStr(Length(s)); }",
         "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\U0001F600\U0001F600/\u00e9\u00e9\u00e9/11"},
        {"var i, s, t; { t = ''; for i = 1 to 3 { s = 'ab'; s = s + 'c'; t = t + s; } Result = t; }", "abcabcabc"},
        {"var i, s, t; { s = ''; t = 'xy'; for i = 1 to 3000 s = s + t; Result = IntToStr(Length(s)) + Copy(s, 5999, 9); }",
         "6000xy"},
    };
    for (const auto &c : cases) {
        const QString source = QString::fromUtf8(c.program);
        const QString fast = Outcome(source, false);
        EXPECT_TRUE(fast.contains(QString::fromUtf8(c.result))) << qPrintable(fast);
        EXPECT_EQ(fast, Outcome(source, true)) << c.program;
    }
}

// Basic's "&" appends text in place too, and makes text of what it appends.
TEST(FastLoop, BasicConcatenation)
{
    const QString source = QStringLiteral(
        "Dim s, t, i\ns = \"\"\nFor i = 1 To 4\n  s = s & i\n  s = s & \".\"\n  If i = 2 Then t = s\nNext\ns = s & t\nShowMessage(s)\n");
    const QString fast = Outcome<TdiBasicScript>(source, false);
    EXPECT_TRUE(fast.startsWith(QStringLiteral("1.2.3.4.1.2. =>"))) << qPrintable(fast);
    EXPECT_EQ(fast, Outcome<TdiBasicScript>(source, true));
}

// Counting loops upwards and downwards: what the loop shows, where its variable ends, a stop
// fixed when the loop starts, a variable at the ends of the 64-bit range, and stops and steps
// of other kinds.
// A Basic program shows shown (and gives the rest) alike fast and stepped.
void ExpectBasicShows(const char *program, const char *shown)
{
    const QString source = QString::fromUtf8(program);
    const QString fast = Outcome<TdiBasicScript>(source, false);
    EXPECT_TRUE(fast.startsWith(QString::fromUtf8(shown) + QStringLiteral(" =>"))) << program << "\n" << qPrintable(fast);
    EXPECT_EQ(fast, Outcome<TdiBasicScript>(source, true)) << program;
}

TEST(FastLoop, CountingLoopsBothWays)
{
    const struct {
        const char *program, *shown;
    } cases[] = {
        {"Dim i, s\ns = \"\"\nFor i = 9 To 2 Step -3\n  s = s & i\nNext\nShowMessage(s & \"/\" & i)", "963/0"},
        {"Dim i, s, n\ns = 0\nn = 7\nFor i = 10 To n Step -1\n  s = s + i\n  n = 100\nNext\nShowMessage(s)", "34"},
        {"Dim i, s, n\ns = 0\nn = 4\nFor i = 1 To n\n  s = s * 10 + i\n  n = 1\nNext\nShowMessage(s & \"/\" & i)", "1234/5"},
        {"Dim i, s\ns = 0\nFor i = 9223372036854775805 To 9223372036854775807\n  s = s + 1\nNext\nShowMessage(s)", "3"},
        {"Dim i, s\ns = 0\nFor i = -9223372036854775806 To -9223372036854775807 Step -1\n  s = s + 1\nNext\nShowMessage(s & \"/\" & i)",
         "2/-9223372036854775808"},
        {"Dim i, s\ns = \"\"\nFor i = 1 To 3.5\n  s = s & i\nNext\nShowMessage(s)", "123"},
        {"Dim i, s\ns = \"\"\nFor i = 5 To 1 Step -1.5\n  s = s & i & \" \"\nNext\nShowMessage(s)", "5 3.5 2 "},
    };
    for (const auto &c : cases)
        ExpectBasicShows(c.program, c.shown);
}

// A Mirovan program and what it gives fast (nil: whatever it gives stepped).
struct TOutcomeCase {
    const char *program, *outcome;
};

// Each program gives its outcome fast, and the same stepped.
template <std::size_t N>
void ExpectOutcomes(const TOutcomeCase (&cases)[N])
{
    for (const TOutcomeCase &c : cases) {
        const QString source = QString::fromUtf8(c.program);
        const QString fast = Outcome(source, false);
        if (c.outcome) {
            EXPECT_EQ(fast, QString::fromUtf8(c.outcome)) << c.program;
        }
        EXPECT_EQ(fast, Outcome(source, true)) << c.program;
    }
}

// A call's set-up of its routine's Result and local writes over what the calls before left in
// those slots: a text and an array, which it releases, a Boolean, which owns nothing but is no
// number, and numbers.
TEST(FastLoop, ResultAndLocalOverWhatTheCallsBeforeLeft)
{
#define VD_ROUTINES                                                                                   \
    "function T(s) var u; { u = s + s; Result = u; } function N(n) var k; { k = n + 1; Result = k; } " \
    "function A var a; { a = VarArrayCreate([0, 2], 12); a[1] = 7; Result = a; } "                     \
    "function B(n) var k; { k = n > 1; Result = k; } var v; "
    const TOutcomeCase cases[] = {
        {VD_ROUTINES "{ Result = Length(T('ab')) * 100 + N(1) + Length(T('cd')) * 10 + N(2); }", " => Int64 445"},
        {VD_ROUTINES "{ v = A(); Result = v[1] + N(5); }", " => Int64 13"},
        {VD_ROUTINES "{ v = B(3); Result = N(7); }", " => Int64 8"},
        {VD_ROUTINES "{ v = B(0); v = Length(T('x') + 'y') + N(1); Result = v; }", " => Int64 5"},
    };
#undef VD_ROUTINES
    ExpectOutcomes(cases);
}

// "Result = v" as a routine's last statement hands the caller v itself when v is an integer
// (Integer or Int64): the caller pushes it, takes it into "w = x op F(...)" or returns it in
// turn, and the Result variable keeps what it held before (a text here). A reference, a value of
// another kind and the main block's own Result go the ordinary way.
TEST(FastLoop, ResultOfAnIntegerVariableReturnedFromIt)
{
    const TOutcomeCase cases[] = {
        {"function F(n) { if (n < 2) Result = n; else Result = F(n - 1) + F(n - 2); } "
         "{ ShowMessage(F(10 mod 11)); ShowMessage(F(10)); Result = F(15 mod 16) * 1000 + F(1 mod 2); }",
         "55|55 => Int64 610001"},
        {"function F(n) { Result = 'was'; if (n < 2) { Result = n; exit; } Result = F(n - 1) * 10 + F(0); } "
         "var t; { t = F(4); ShowMessage(t); Result = t div 100 + F(2 mod 3); }",
         "1000 => Int64 20"},
        {"function F(var n) { if (n > 0) { Result = n; exit; } Result = -1; } function G(n) { Result = F(n) + 1; } "
         "var v; { v = 4; ShowMessage(F(v) * 100 + G(3)); v = 7 mod 8; Result = F(v) + G(2.5); }",
         "404 => Double Double:10.5"},
        {"function F(n) { if (n < 2) Result = n; else Result = F(n - 1) + F(n - 2); } "
         "{ ShowMessage(F(1.5)); ShowMessage(F('1')); ShowMessage(F(2147483647 mod 2147483648 - 2147483646)); "
         "Result = F(1); }",
         "1.5|1|1 => Int64 1"},
        {"function F(n) { Result = 'x'; if (n < 2) { Result = n; exit; } Result = F(n - 1) + F(n - 2); } "
         "function G(n) var k; { if (n < 2) { Result = n; exit; } k = n - 1; Result = G(k) * G(k) + 1; } "
         "{ ShowMessage(F(12 mod 13) * 10 + F(12)); ShowMessage(G(2 mod 3) + G(5)); Result = G(8 mod 9); }",
         "1584|679 => Double Double:4.41278877459062E22"},
        {"function F(n) { if (n < 2) { Result = n; exit; } Result = n; } var a; { a = F(1) + F(5); Result = a; exit; }",
         " => Int64 6"},
    };
    ExpectOutcomes(cases);
}

// A counting loop whose body is one "w = w op (a op K)" runs its passes inline in one piece; each
// way out of it (a value of another kind, an overflow in the body or in the step, a stop that is
// no integer) must leave what the instructions one by one leave.
TEST(FastLoop, CountingLoopOfOneArithmeticStatement)
{
    const TOutcomeCase cases[] = {
        {"var i, s; { s = 0; for i = 1 to 10 s = s + i mod 7; Result = s; }", " => Int64 27"},
        {"var i, s; { s = 1; for i = 10 to 1 step -1 s = s * 3 - i mod 4; Result = s; }", " => Int64 10334"},
        {"var i, s; { s = 100; for i = -10 to -1 s = s - i div 3; Result = s; }", " => Int64 115"},
        {"var i, s; { s = 9223372036854775800; for i = 1 to 5 s = s + i * 3; Result = s; }", " => UInt64 9223372036854775845"},
        {"var i, s; { s = 0; for i = 9223372036854775805 to 9223372036854775807 s = s + i mod 7; Result = s; }",
         " => Int64 11"},
        {"var i, s; { s = 0; for i = 1 to 30 i = i + i mod 4; Result = i; }", nullptr},
        {"var i, s; { s = 2147483647 mod 2147483648; for i = 1 to 3 s = s + i mod 2; Result = s; }", " => Int64 2147483649"},
        {"var i, s; { s = '5'; for i = 1 to 4 s = s + i mod 3; Result = s; }", " => Double Double:9"},
        {"var i, s; { s = 0.5; for i = 1 to 4 s = s + i mod 3; Result = s; }", nullptr},
        {"var i, s; { s = Null; for i = 1 to 4 s = s + i mod 3; Result = s; }", nullptr},
        {"var i, s; { s = 0; for i = 1 to 3.5 s = s + i mod 2; Result = s; }", " => Int64 2"},
        {"var i, j, s; { s = 0; for i = 1 to 4 { for j = 1 to i s = s + j mod 3; s = s * 2; } Result = s; }",
         " => Int64 60"},
        {"function F(n) var i, s; { s = 0; for i = 1 to n s = s - i div 3; Result = s; } { Result = F(10) + F(0); }",
         " => Int64 -15"},
        {"void Acc(var t, n) var i; { for i = 1 to n t = t + i mod 5; } var s, m; { s = 1; m = 12; Acc(s, m); Result = s; }",
         " => Int64 24"},
        {"var i, s; { s = 0; try for i = 1 to 10 s = s + i mod 7; finally s = s * 2; } Result = s; }",
         " => Int64 54"},
    };
    ExpectOutcomes(cases);
    ExpectBasicShows("Dim i, s\ns = 0\nFor i = 1 To 10 Step 3\n  s = s + i Mod 4\nNext\nShowMessage(s & \"/\" & i)",
                     "6/13");
}

// "w = w op a[k]" takes an Integer or Int64 element straight into w; any other element, index,
// container or w runs the instructions one by one.
TEST(FastLoop, StoredOperatorWithAnElement)
{
    const TOutcomeCase cases[] = {
        {"var a, i, s; { a = VarArrayCreate([0, 4], 12); for i = 0 to 4 a[i] = i * 3; s = 1; "
         "for i = 0 to 4 s = s + a[i]; for i = 1 to 4 s = s * a[i]; s = s - a[2]; s = s div a[1]; Result = s; }",
         " => Integer Integer:20086"},
        {"var a, s; { a = VarArrayCreate([0, 1], 12); a[0] = 2147483647; a[1] = 9223372036854775807; s = 1; "
         "s = s + a[0]; ShowMessage(s); s = s + a[1]; Result = s; }", nullptr},
        {"var a, s; { a = VarArrayCreate([0, 1], 12); a[0] = 7; a[1] = 0; s = 5; s = s mod a[0]; s = s mod a[1]; }",
         nullptr},
        {"var a, s; { a = VarArrayCreate([0, 2], 12); a[0] = 1.5; a[1] = '2'; a[2] = Null; s = 1; s = s + a[0]; "
         "ShowMessage(s); s = 1; s = s + a[1]; ShowMessage(s); s = s + a[2]; Result = s; }", nullptr},
        {"var a, k, s; { a = VarArrayCreate([0, 2], 12); a[2] = 5; s = 1; k = '2'; s = s + a[k]; ShowMessage(s); "
         "k = 2.0; s = s + a[k]; ShowMessage(s); k = 3; s = s + a[k]; }", nullptr},
        {"var a, k, s; { a = 'abc'; k = 2; s = 'x'; s = s + a[k]; ShowMessage(s); s = 1; s = s + a[k]; }", nullptr},
        {"var a, k, s; { a = VarArrayCreate([0, 2], 12); a[1] = 4; k = 1; s = 2.5; s = s + a[k]; ShowMessage(s); "
         "s = 'n'; s = s + a[k]; Result = s; }", nullptr},
        {"function F(n) var a, i, s; { a = VarArrayCreate([1, n], 12); for i = 1 to n a[i] = i; s = 0; "
         "for i = 1 to n s = s - a[i]; Result = s; } { Result = F(10); }", " => Int64 -55"},
    };
    ExpectOutcomes(cases);
}

// A counting loop whose body is one "a[k] = v" or one "w = w op a[k]" runs its passes inline in
// one piece; each pass must leave the variable, the array, w and their kinds as the instructions
// one by one leave them, and each way out (an element, index, value or container of another
// kind, an index out of bounds, an overflow, a shared or unpacked array, a loop variable that is
// also an operand) must come out where they would.
TEST(FastLoop, CountingLoopOfOneIndexedStatement)
{
    const TOutcomeCase cases[] = {
        {"var a, i, s; { a = VarArrayCreate([0, 9], 12); for i = 0 to 9 a[i] = i; s = 0; "
         "for i = 0 to 9 s = s + a[i]; ShowMessage(i); Result = s; }", "10 => Int64 45"},
        // Integer elements keep an Integer sum Integer while it fits, then it becomes an Int64.
        {"var a, i, s, v; { a = VarArrayCreate([1, 5], 12); v = 7 mod 8; for i = 1 to 5 a[i] = v; s = 3 mod 8; "
         "for i = 1 to 5 s = s * a[i]; Result = s; }", " => Integer Integer:50421"},
        {"var a, i, s, v; { a = VarArrayCreate([1, 5], 12); v = 2147483647 mod 2147483648; for i = 1 to 5 a[i] = v; "
         "s = 1 mod 2; for i = 1 to 5 s = s + a[i]; Result = s; }", " => Int64 10737418236"},
        // 64 bits overflow in the second pass: w is no integer after it.
        {"var a, i, s, v; { a = VarArrayCreate([1, 3], 12); v = 4611686018427387904; for i = 1 to 3 a[i] = v; "
         "s = 0; for i = 1 to 3 s = s + a[i]; ShowMessage(i); Result = s; }", nullptr},
        // Downwards, by steps other than one.
        {"var a, i, s; { a = VarArrayCreate([0, 9], 12); for i = 9 to 0 step -2 a[i] = i; s = 1000; "
         "for i = 9 to -1 step -3 s = s - a[i]; ShowMessage(i); Result = s + a[8]; }", nullptr},
        {"var a, i, s; { a = VarArrayCreate([0, 9], 12); for i = 0 to 9 step 4 a[i] = i; s = 0; "
         "for i = 8 to 0 step -4 s = s * 10 + a[i]; Result = s; }", nullptr},
        // An index out of bounds in the middle: the same error, with the passes before it done.
        {"var a, i; { a = VarArrayCreate([0, 4], 12); try for i = 0 to 9 a[i] = i; except ShowMessage(i); } "
         "Result = a[4]; }", "5 => Int64 4"},
        {"var a, i; { a = VarArrayCreate([0, 4], 12); for i = 0 to 9 a[i] = i; }", nullptr},
        {"var a, i, s; { a = VarArrayCreate([0, 4], 12); for i = 0 to 4 a[i] = i; s = 0; "
         "try for i = 4 to -3 step -1 s = s + a[i]; except ShowMessage(i); } Result = s; }", "-1 => Int64 10"},
        {"var a, i, s; { a = VarArrayCreate([0, 4], 12); for i = 0 to 4 a[i] = i; s = 0; for i = 0 to 9 s = s + a[i]; }",
         nullptr},
        // Division by a zero element in the middle.
        {"var a, i, s; { a = VarArrayCreate([0, 4], 12); for i = 0 to 4 a[i] = i; a[0] = 5; s = 100000; "
         "try for i = 0 to 4 s = s div a[i]; except ShowMessage(s); } Result = i; }", nullptr},
        // A shared array is copied before the first write; the other variable keeps what it had.
        {"var a, b, i, s; { a = VarArrayCreate([0, 4], 12); a[2] = 9; b = a; for i = 0 to 4 a[i] = i; s = 0; "
         "for i = 0 to 4 s = s + b[i]; Result = s * 100 + a[2]; }", " => Int64 902"},
        // A value of another kind unpacks the array in the first pass; reads then take the
        // unpacked elements.
        {"var a, i, s; { a = VarArrayCreate([0, 4], 12); a[0] = 1.5; for i = 1 to 4 a[i] = i; s = 0; "
         "for i = 1 to 4 s = s + a[i]; Result = s + a[0]; }", " => Double Double:11.5"},
        {"var a, i, s; { a = VarArrayCreate([0, 4], 12); for i = 0 to 4 a[i] = i; a[2] = 'x'; s = 0; "
         "for i = 0 to 4 s = s + a[i]; Result = s; }", nullptr},
        {"var a, i, s, v; { a = VarArrayCreate([0, 3], 12); v = 2.5; for i = 0 to 3 a[i] = v; v = Null; "
         "for i = 2 to 3 a[i] = v; s = 0; for i = 0 to 3 s = s + a[i]; Result = s; }", nullptr},
        {"var a, i, t; { a = VarArrayCreate([0, 3], 12); t = 'ab'; for i = 0 to 3 a[i] = t; Result = a[3] + a[0]; }",
         " => UnicodeString UnicodeString:abab"},
        {"var a, i, e; { a = VarArrayCreate([0, 3], 12); for i = 0 to 3 a[i] = i; for i = 1 to 2 a[i] = e; "
         "Result = a[0] + a[1] + a[3]; }", nullptr},
        // Text instead of an array.
        {"var a, i, c; { a = 'abcd'; c = 'x'; for i = 2 to 3 a[i] = c; Result = a; }",
         " => UnicodeString UnicodeString:axxd"},
        {"var a, i; { a = 'abcd'; for i = 1 to 4 a[i] = i; Result = a; }", nullptr},
        {"var a, i, s; { a = 'abc'; s = ''; for i = 1 to 3 s = s + a[i]; Result = s; }",
         " => UnicodeString UnicodeString:abc"},
        {"var a, i, s; { a = 'abc'; s = 0; for i = 1 to 3 s = s + a[i]; Result = s; }", nullptr},
        // Indexes of other kinds, an index too large for 32 bits, two dimensions, no array.
        {"var a, i; { a = VarArrayCreate([0, 4], 12); for i = 0.5 to 3 a[i] = i; Result = a[1]; }", nullptr},
        {"var a, i; { a = VarArrayCreate([0, 4], 12); for i = 2147483648 to 2147483649 a[i] = 1; }", nullptr},
        {"var a, i; { a = VarArrayCreate([0, 2, 0, 2], 12); for i = 0 to 2 a[i] = i; }", nullptr},
        {"var a, i, s; { a = VarArrayCreate([0, 2, 0, 2], 12); s = 0; for i = 0 to 2 s = s + a[i]; }", nullptr},
        {"var a; { a = VarArrayCreate([0, 4], 12); for a = 0 to 3 a[a] = a; Result = a; }", nullptr},
        {"var a, i, s; { s = 0; for i = 0 to 3 s = s + a[i]; }", nullptr},
        // The index, the value or w another variable than the loop's, or the loop's variable.
        {"var a, i, k, s; { a = VarArrayCreate([0, 4], 12); k = 3; for i = 1 to 4 a[k] = i; s = 0; "
         "for i = 1 to 4 s = s + a[k]; Result = s; }", " => Int64 16"},
        {"var a, i; { a = VarArrayCreate([0, 9], 12); for i = 0 to 9 a[i] = 1; for i = 0 to 9 i = i + a[i]; "
         "Result = i; }", " => Int64 10"},
        {"var a, g; void Fill(var x) { for g = 0 to 3 a[g] = x; } { a = VarArrayCreate([0, 3], 12); Fill(g); "
         "Result = a[3] * 10 + g; }", nullptr},
        {"void Fill(var t, n) var i; { for i = 0 to n t[i] = i; } function Sum(t, n) var i, s; { s = 0; "
         "for i = 0 to n s = s + t[i]; Result = s; } var a, n; { a = VarArrayCreate([0, 9], 12); n = 9; Fill(a, n); "
         "Result = Sum(a, n); }", " => Int64 45"},
        {"var a, i, j, s; { a = VarArrayCreate([0, 4], 12); s = 0; for j = 1 to 3 { for i = 0 to 4 a[i] = j; "
         "for i = 0 to 4 s = s + a[i]; } Result = s; }", " => Int64 30"},
        {"var a, i, s; { a = VarArrayCreate([0, 4], 12); try for i = 0 to 4 a[i] = i; finally s = 0; } "
         "for i = 0 to 3.5 s = s + a[i]; Result = s; }", " => Int64 6"},
    };
    ExpectOutcomes(cases);
    ExpectBasicShows("Dim a, i, s\na = VarArrayCreate([0, 9], 12)\nFor i = 9 To 0 Step -1\n  a[i] = i\nNext\ns = 0\n"
                     "For i = 0 To 9 Step 2\n  s = s + a[i]\nNext\nShowMessage(s & \"/\" & i)",
                     "20/10");
    const QString pascal = QStringLiteral(
        "var a, i, s; begin a := VarArrayCreate([1, 6], 12); for i := 6 downto 1 do a[i] := i; s := 1; "
        "for i := 1 to 6 do s := s * a[i]; ShowMessage(s); for i := 1 to 7 do a[i] := i; end.");
    const QString fast = Outcome<TdiMRVPascalScript>(pascal, false);
    EXPECT_TRUE(fast.startsWith(QStringLiteral("720 !! "))) << qPrintable(fast);
    EXPECT_EQ(fast, Outcome<TdiMRVPascalScript>(pascal, true));
}

// "if (v op K cmp L)" jumps straight from the operation on an Integer or Int64 variable; every
// operator and comparison, both kinds of jump, and values of other kinds, an overflow and the
// low 32 bits of div and mod run as the instructions would.
TEST(FastLoop, TestOfAnOperationOnAVariable)
{
    const TOutcomeCase cases[] = {
        {"var i, s; { s = ''; for i = 1 to 12 { if (i mod 3 == 0) s = s + 'a'; if (i * 2 > 15) s = s + 'b'; "
         "if (i - 1 <> 4) s = s + 'c'; if (i + 3 <= 6) s = s + 'd'; if (i div 2 >= 5) s = s + 'e'; "
         "if (i mod 4 < 2) s = s + 'f'; } Result = s; }",
         " => UnicodeString UnicodeString:cdfcdacdcffaccbcfabcfbcebceabcef"},
        {"var i, s; { s = 0; for i = 10 to 1 step -1 if (i + -3 == 4) s = s + i; Result = s; }", " => Int64 7"},
        {"var v, s; { s = ''; v = 2.5; if (v * 2 == 5) s = s + 'd'; v = '6'; if (v mod 3 == 0) s = s + 't'; "
         "v = Null; if (v + 1 == 1) s = s + 'n'; Result = s; }", nullptr},
        {"var v, s; { s = ''; v = 9223372036854775807; if (v + 1 > 0) s = s + 'o'; v = 4294967301; "
         "if (v mod 7 == 4294967301 mod 7) s = s + 'm'; if (v div 1 == 5) s = s + 'w'; Result = s; }", nullptr},
        {"var v; { v = 7; if (v mod 0 == 0) Result = 1; }", nullptr},
        {"void T(var n, s) { if (n mod 2 == 1) s = s + 1; } function F(n) var i, s; { s = 0; "
         "for i = 1 to n T(i, s); Result = s; } { Result = F(9); }", " => Int64 5"},
    };
    ExpectOutcomes(cases);
    ExpectBasicShows("Dim i, s\ni = 0\ns = \"\"\nDo\n  i = i + 1\n  s = s & i\nLoop Until i mod 4 = 0\n"
                     "Do\n  i = i + 1\n  s = s & i\nLoop While i * 3 < 20\nShowMessage(s)", "1234567");
}

// "if (n < K)" on a routine's own parameter or local jumps forward without asking which frame
// the variable lies in: every comparison on both sides of the constant, a parameter passed by
// reference, values of other kinds and the ends of the 64-bit range give what the instructions
// one by one give.
TEST(FastLoop, TestOfALocalAgainstAConstant)
{
    const TOutcomeCase cases[] = {
        {"function F(n) var s; { s = ''; if (n == 3) s = s + 'e'; if (n <> 3) s = s + 'n'; if (n < 3) s = s + 'l'; "
         "if (n > 3) s = s + 'g'; if (n <= 3) s = s + 'L'; if (n >= 3) s = s + 'G'; Result = s; } "
         "{ Result = F(2) + F(3) + F(4) + F(-3); }",
         " => UnicodeString UnicodeString:nlLeLGngGnlL"},
        {"function F(n) { if (n < 2) Result = n; else Result = F(n - 1) + F(n - 2); } { Result = F(15); }",
         " => Int64 610"},
        {"void T(var n) { if (n > 0) n = n - 1; else n = 'z'; } var v; { v = 1; T(v); T(v); Result = v; }",
         " => UnicodeString UnicodeString:z"},
        {"function F(n) var k; { k = n; if (k == 2) Result = 'two'; else Result = 'other'; } "
         "{ ShowMessage(F(2.0)); ShowMessage(F('2')); ShowMessage(F(Null)); Result = F(2.5); }", nullptr},
        {"function F(n) { Result = 0; if (n > 9223372036854775806) Result = 1; if (n < -9223372036854775807) "
         "Result = Result + 2; } { Result = F(9223372036854775807) * 10 + F(-9223372036854775807 - 1); }",
         " => Int64 12"},
        // in a try block, which runs as a range: the jumps taken and not, and a recursion through it
        {"function F(n) var s; { s = ''; try if (n == 3) s = s + 'e'; if (n < 3) s = s + 'l'; "
         "if (n >= 3) s = s + 'G'; finally s = s + '.'; } Result = s; } { Result = F(2) + F(3) + F(4); }",
         " => UnicodeString UnicodeString:l.eG.G."},
        {"function F(n) { try if (n < 2) Result = n; else Result = F(n - 1) + F(n - 2); except Result = -1; } } "
         "{ Result = F(12) * 10 + F('x'); }",
         " => Int64 1439"},
    };
    ExpectOutcomes(cases);
}

// "k = n op K" and "n op K" as an argument, on a routine's own parameters and locals, find their
// slots without asking which frame they lie in: every operator, a parameter passed by reference,
// values of other kinds and an overflow give what the instructions one by one give; and a
// recursion that runs into the stack's end stops where the instructions one by one stop, whichever
// of the tests, stores and pushes that stand for two pushes the end falls on.
TEST(FastLoop, StoreAndPushOfALocalWithAConstant)
{
    const TOutcomeCase cases[] = {
        {"function G(a, b, c, d, e) { Result = a * 10000 + b * 1000 + c * 100 + d * 10 + e; } "
         "function F(n) var k, s; { k = n + 1; s = k; k = n - 1; s = s * 100 + k; k = n * 3; s = s * 100 + k; "
         "k = n div 4; s = s * 100 + k; k = n mod 4; Result = s * 100 + k + G(n + 1, n - 1, n * 3, n div 4, n mod 4); } "
         "{ Result = F(7) + F(-7); }",
         nullptr},
        {"void T(var n) var k; { k = n - 1; n = k * 2; } function F(var n) { Result = n * 2 + 1; } "
         "var v; { v = 5; T(v); T(v); ShowMessage(v); Result = F(v); }",
         "14 => Int64 29"},
        {"function F(n) var k; { k = n - 1; Result = k; } function G(n) { Result = F(n + 1); } "
         "{ ShowMessage(F(2.5)); ShowMessage(F('6')); ShowMessage(G(Null)); ShowMessage(F('x' + 'y')); Result = G(2.5); }",
         nullptr},
        {"function F(n) var k; { k = n + 1; Result = k; } function G(n) { Result = F(n * 2); } "
         "{ ShowMessage(F(9223372036854775807)); Result = G(9223372036854775807); }",
         nullptr},
    };
    ExpectOutcomes(cases);
    // The stack's end falls on a different instruction for each number of globals before it.
    const char *const bodies[] = {
        "if (n == -1) ShowMessage(s); if (n < 0) Result = 0; else { k = n - 1; Result = D(k, s) + D(k - 9, s); }",
        "k = n - 1; if (k < 0) Result = 0; else Result = D(k, s) + 1;",
        "Result = D(n - 1, s) + 1;",
    };
    for (const char *body : bodies)
        for (int globals = 1; globals <= 8; ++globals) {
            QString names = QStringLiteral("g0");
            for (int i = 1; i < globals; ++i)
                names += QStringLiteral(", g%1").arg(i);
            const QString source = QStringLiteral("var %1; function D(n, s) var k; { %2 } { Result = D(100000, 'deep'); }")
                                       .arg(names, QString::fromUtf8(body));
            const QString fast = Outcome(source, false);
            EXPECT_TRUE(fast.contains(QStringLiteral("Stack overflow"))) << qPrintable(fast);
            EXPECT_EQ(fast, Outcome(source, true)) << qPrintable(source);
        }
}

// "w = v op (a op b) op c" puts the three operators' result straight into w; an overflow at any
// of them, a value of another kind or a division by zero runs the instructions one by one.
TEST(FastLoop, StoredChainOfThreeOperators)
{
    const TOutcomeCase cases[] = {
        {"var i, s; { s = 0; for i = 1 to 10 s = s + i * 2 - 1; Result = s; }", " => Int64 100"},
        {"var a, b, c, w; { a = 7; b = 3; c = 4; w = (a - b * 2) mod c; ShowMessage(w); w = (a + b div 2) * c; "
         "ShowMessage(w); w = a * (b - c) div 2; ShowMessage(w); w = 'text'; w = a - (b + c) + a; Result = w; }",
         "1|32|-3 => Int64 7"},
        {"var v, w, one; { v = 9223372036854775807; one = 1; w = v + one * one - one; ShowMessage(w); "
         "w = one + v * 2 - one; ShowMessage(w); w = v - one * one + 2; Result = w; }", nullptr},
        {"var a, b, c, w; { a = '5'; b = 2; c = 1; w = a + b * 3 - c; ShowMessage(w); a = 2.5; w = c + a * b - c; "
         "ShowMessage(w); a = 1; c = Null; w = a + b * b - c; Result = w; }", nullptr},
        {"var a, b, z, w; { a = 5; b = 2; z = 0; w = (a + b * b) mod z; Result = w; }", nullptr},
        {"void F(var t, n) var i; { for i = 1 to n t = t + i div 2 - 1; } var s, m; { s = 3; m = 9; F(s, m); Result = s; }",
         " => Int64 14"},
    };
    ExpectOutcomes(cases);
}

// Basic's loops that test at the bottom jump back while a comparison is true (or false): each
// comparison against a constant, both ways, with the values on either side of the constant.
TEST(FastLoop, LoopsThatJumpOnTruth)
{
    const struct {
        const char *program, *shown;
    } cases[] = {
        {"Dim i, s\ni = 0\ns = \"\"\nDo\n  i = i + 1\n  s = s & i\nLoop Until i >= 4\nShowMessage(s)", "1234"},
        {"Dim i, s\ni = 0\ns = \"\"\nDo\n  i = i + 1\n  s = s & i\nLoop While i < 4\nShowMessage(s)", "1234"},
        {"Dim i, s\ni = 5\ns = \"\"\nDo\n  i = i - 1\n  s = s & i\nLoop Until i <= 2\nShowMessage(s)", "432"},
        {"Dim i, s\ni = 5\ns = \"\"\nDo\n  i = i - 1\n  s = s & i\nLoop While i > 2\nShowMessage(s)", "432"},
        {"Dim i, s\ni = 0\ns = \"\"\nDo\n  i = i + 1\n  s = s & i\nLoop Until i = 3\nShowMessage(s)", "123"},
        {"Dim i, s\ni = 0\ns = \"\"\nDo\n  i = i + 1\n  s = s & i\nLoop While i <> 3\nShowMessage(s)", "123"},
        {"Dim i, s\ni = 0\ns = \"\"\nDo Until i > 2\n  i = i + 1\n  s = s & i\nLoop\nShowMessage(s)", "123"},
        {"Dim i, s\ni = 0.5\ns = \"\"\nDo\n  i = i + 1\n  s = s & i & \" \"\nLoop Until i > 2\nShowMessage(s)", "1.5 2.5 "},
    };
    for (const auto &c : cases)
        ExpectBasicShows(c.program, c.shown);
}

// Whether the program's calls of routine name go to the integer tier once it is compiled.
bool CallsGoToTheIntegerTier(const QString &source, const QString &name)
{
    TDialectHost<TdiMRVScript> host;
    host.Scripter->SetSourceCode(source);
    host.Scripter->Compile();
    host.Unit().VirtualMachine()->SolveAbsoluteAddressing();
    bool found = false, all = true;
    for (pSimplifiedCode code = host.Unit().FirstInstruction(); code; code = code->Next)
        if (code->OpCode == inCall && code->Target() && code->Target()->vString.compare(name, Qt::CaseInsensitive) == 0) {
            found = true;
            all = all && code->Fused == TdiVirtualMachine::kIntegerCallGroup &&
                  code->Target()->Fused == TdiVirtualMachine::kIntegerRoutineGroup;
        }
    return found && all;
}

// After a run of the program: for each call of routine name, whether it still goes to the
// integer tier (a call whose argument the tier could not carry is taken out of it), and whether
// the routine itself is still one of the tier's.
struct TTierAfterRun {
    QString outcome;
    std::vector<bool> callsInTier;
    bool routineInTier = false;
};

TTierAfterRun RunAndLookAtTheTier(const QString &source, const QString &name)
{
    TDialectHost<TdiMRVScript> host;
    TTierAfterRun after;
    host.Scripter->SetSourceCode(source);
    host.Scripter->Compile();
    const Variant result = host.Scripter->Execute();
    after.outcome = host.Shown.join(QLatin1Char('|')) + QStringLiteral(" => ") + VarTypeAsText(result.VType()) +
                    QLatin1Char(' ') + VariantDebugText(result);
    for (pSimplifiedCode code = host.Unit().FirstInstruction(); code; code = code->Next)
        if (code->OpCode == inCall && code->Target() && code->Target()->vString.compare(name, Qt::CaseInsensitive) == 0) {
            after.callsInTier.push_back(code->Fused == TdiVirtualMachine::kIntegerCallGroup);
            after.routineInTier = code->Target()->Fused == TdiVirtualMachine::kIntegerRoutineGroup;
        }
    return after;
}

// Routines that compute with integers alone run in a tier of their own; what they give, and
// every way they cannot finish there (a value of another kind, an overflow, a division by 0, a
// Result never set, the stack's end), must be what the instructions one by one give.
TEST(FastLoop, IntegerRoutines)
{
    const TOutcomeCase cases[] = {
        {"function F(n) { if (n < 2) Result = n; else Result = F(n - 1) + F(n - 2); } { Result = F(20); }",
         " => Int64 6765"},
        // Kinds: Integer arguments and operators of 32 bits keep an Integer while it fits.
        {"function G(a, b) { Result = a + b; } { Result = G(5 mod 8, 7 mod 8); }", " => Integer Integer:12"},
        {"function G(a, b) { Result = a + b; } { Result = G(2147483647 mod 2147483648, 1 mod 2); }",
         " => Int64 2147483648"},
        {"function G(a, b) { Result = a * b - (a div b) + (a && b) + (a xor b); } { Result = G(12 mod 100, 5 mod 100); }",
         " => Integer Integer:71"},
        {"function G(a) { Result = a; } { Result = G(3 mod 8) + G(4); }", " => Int64 7"},
        // Parameters written, locals, loops, two-variable tests, exit, a call whose result is dropped.
        {"function Gcd(a, b) { while (a <> b) { if (a > b) a = a - b; else b = b - a; } Result = a; }"
         " { Result = Gcd(1071, 462); }",
         " => Int64 21"},
        {"function S(n) var i, s; { s = 0; for i = 1 to n s = s + i * i; Result = s; } { Result = S(100); }",
         " => Int64 338350"},
        {"function E(n) { Result = 1; if (n > 3) exit; Result = n * 10; } { Result = E(5) * 100 + E(2); }",
         " => Int64 120"},
        {"function B(n) { Result = n * 2; } function A(n) { B(n); Result = B(n) + B(n + 1); } { Result = A(10); }",
         " => Int64 42"},
        {"function V(var n) { Result = n * 3; } var k; { k = 4; Result = V(k); }", " => Int64 12"},
        {"function D(n) { if (n <= 0) Result = 0; else Result = D(n - 1) + 1; } { Result = D(400); }", " => Int64 400"},
        // What the tier does not finish: the call runs the ordinary way.
        {"function T(n) { Result = n + 1; } { Result = T(1.5) + T(2); }", nullptr},
        {"function T(n) { Result = n + 1; } { Result = T('4') + T(2); }", nullptr},
        {"function P(n) { if (n == 0) Result = 1; else Result = P(n - 1) * 10; } { Result = P(18) + P(25) + P(3); }",
         nullptr},
        {"function P(n) { Result = n + 9223372036854775800; } { Result = P(3) + P(10); }", nullptr},
        {"function Q(n) { Result = 100 div n; } { Result = Q(7) + Q(0); }", nullptr},
        {"function Q(n) { Result = 100 mod (n - 3); } { Result = Q(7) + Q(3); }", nullptr},
        {"function H(n) { if (n > 0) Result = n; } { Result = H(0); }", nullptr},
        {"function H(n) { if (n > 0) Result = n; } { Result = H(4) + H(0); }", nullptr},
        {"function L(n) var t; { if (n > 5) t = n; Result = t + 1; } { Result = L(9) + L(1); }", nullptr},
        {"function R(n) { if (n == 0) Result = 0; else Result = R(n - 1) + 1; } { Result = R(100000); }", nullptr},
        {"function R(n) { if (n == 0) Result = 0; else Result = R(n - 1) + 1; } var a; { try a = R(100000); except a = -1; }"
         " Result = a + R(30); }",
         " => Int64 29"},
    };
    ExpectOutcomes(cases);
    const QString fib =
        QStringLiteral("function F(n) { if (n < 2) Result = n; else Result = F(n - 1) + F(n - 2); } { Result = F(10); }");
    EXPECT_TRUE(CallsGoToTheIntegerTier(fib, QStringLiteral("F")));
    EXPECT_TRUE(CallsGoToTheIntegerTier(
        QStringLiteral("function S(n) var i, s; { s = 0; for i = 1 to n s = s + i * i; Result = s; } { Result = S(9); }"),
        QStringLiteral("S")));
    // Not integers alone: a host call, a global, text, a Boolean result, a routine that calls one.
    const char *const others[] = {
        "function F(n) { ShowMessage(n); Result = n; } { Result = F(1); }",
        "var g; function F(n) { Result = n + g; } { g = 1; Result = F(1); }",
        "function F(n) { Result = n + 'a'; } { Result = F(1); }",
        "function F(n) { Result = n > 3; } { Result = F(1); }",
        "function H(n) { ShowMessage(n); Result = n; } function F(n) { Result = H(n) + 1; } { Result = F(1); }",
    };
    for (const char *program : others)
        EXPECT_FALSE(CallsGoToTheIntegerTier(QString::fromUtf8(program), QStringLiteral("F"))) << program;
    ExpectBasicShows("Function Fib(n)\n  If n < 2 Then\n    Fib = n\n  Else\n    Fib = Fib(n - 1) + Fib(n - 2)\n"
                     "  End If\nEnd Function\nShowMessage(Fib(15))",
                     "610");
}

// An argument of another kind that a routine of integers only hands on (a text passed down a
// recursion, an object, a float, nothing at all) is carried through the tier unread. Where the
// routine computes with it, compares it or returns it, the call runs the ordinary way and
// gives what the instructions one by one give.
TEST(FastLoop, IntegerRoutinesCarryWhatTheyOnlyHandOn)
{
    const char *const walk = "function W(n, s) var k; { if (n < 2) Result = n; else { k = n - 1; "
                             "Result = W(k, s) + W(k - 1, s); } } ";
    const TOutcomeCase cases[] = {
        {"function W(n, s) var k; { if (n < 2) Result = n; else { k = n - 1; Result = W(k, s) + W(k - 1, s); } }"
         " { Result = W(15, 'abc'); }",
         " => Int64 610"},
        // Through a local and a second routine, beside integer arguments.
        {"function M(n, s, u) var t; { t = s; if (n == 0) Result = 1; else Result = M(n - 1, u, t) + n - n + 1; }"
         " { Result = M(4, 2.5, 'q'); }",
         " => Int64 5"},
        {"function Z(n, s) { if (n == 0) Result = 7; else Result = Z(n - 1, s); } var u;"
         " { Result = Z(3, u) + Z(2, nil) + Z(1, True); }",
         " => Int64 21"},
        // Computed with, compared or returned: the ordinary way, at any depth.
        {"function C(n, s) { if (n == 0) Result = s + 1; else Result = C(n - 1, s); } { Result = C(5, 2.5) + C(3, 1); }",
         " => Double Double:5.5"},
        {"function C(n, s) { if (n == 0) Result = s + 1; else Result = C(n - 1, s); } { Result = C(5, 'x'); }", nullptr},
        {"function A(a, b) { Result = a + b; } { Result = A('x', 'y'); }", " => UnicodeString UnicodeString:xy"},
        {"function A(a, b) { Result = a * b; } { Result = A(3, True); }", nullptr},
        {"function K(a, b) { if (a == b) Result = 1; else Result = 2; } { Result = K('x', 'x') + K(1, 2) + K('x', 'y'); }",
         " => Int64 5"},
        {"function K(a) { if (a < 3) Result = 1; else Result = 2; } { Result = K('10') + K(2.5); }", nullptr},
        {"function R(n, s) { if (n == 0) Result = s; else Result = R(n - 1, s); }"
         " { Result = R(3, 'x'); Result = Result + IntToStr(R(2, 4)); }",
         " => UnicodeString UnicodeString:x4"},
        // A routine that fails in the tier for its own reasons (an overflow) beside a carried text.
        {"function P(n, s) { if (n == 0) Result = 1; else Result = P(n - 1, s) * 1000000; } { Result = P(4, 'a') + P(7, 'a'); }",
         nullptr},
        {"function D(n, s) { if (n <= 0) Result = 0; else Result = D(n - 1, s) + 1; } { Result = D(100000, 'deep'); }",
         nullptr},
    };
    ExpectOutcomes(cases);

    // Carried: the call stays in the tier after its run.
    TTierAfterRun after = RunAndLookAtTheTier(QString::fromUtf8(walk) + QStringLiteral("{ Result = W(12, 'abc'); }"),
                                              QStringLiteral("W"));
    EXPECT_EQ(after.outcome, QStringLiteral(" => Int64 144"));
    EXPECT_EQ(after.callsInTier, std::vector<bool>({true, true, true}));
    EXPECT_TRUE(after.routineInTier);
    // Computed with: that call leaves the tier, the routine and its other calls stay.
    after = RunAndLookAtTheTier(QStringLiteral("function C(n, s) { if (n == 0) Result = s + 1; else Result = C(n - 1, s); }"
                                               " { Result = C(5, 2.5) + C(3, 1); }"),
                                QStringLiteral("C"));
    EXPECT_EQ(after.outcome, QStringLiteral(" => Double Double:5.5"));
    // The recursion's own call, which the first call ran the ordinary way, met the float too.
    EXPECT_EQ(after.callsInTier, std::vector<bool>({false, false, true}));
    EXPECT_TRUE(after.routineInTier);

    // The benchmark's shape in the other two dialects.
    ExpectBasicShows("Function Walk(n, s)\n  Dim k\n  If n < 2 Then\n    Walk = n\n  Else\n    k = n - 1\n"
                     "    Walk = Walk(k, s) + Walk(k - 1, s)\n  End If\nEnd Function\nShowMessage(Walk(14, \"abc\") & Walk(3, 1.5))",
                     "3772");
    const QString pascal = QStringLiteral(
        "function Walk(n, s);\nvar k;\nbegin\n  if n < 2 then Result := n\n  else begin\n    k := n - 1;\n"
        "    Result := Walk(k, s) + Walk(k - 1, s);\n  end;\nend;\n\nbegin\n  ShowMessage(Walk(14, 'abc'));\nend.");
    const QString fast = Outcome<TdiMRVPascalScript>(pascal, false);
    EXPECT_TRUE(fast.startsWith(QStringLiteral("377 =>"))) << qPrintable(fast);
    EXPECT_EQ(fast, Outcome<TdiMRVPascalScript>(pascal, true));
}

// div and mod take a 32-bit division where both operands fit 32 bits: the results at and beyond
// those bounds, with variables, with a constant divisor, in the integer tier and one by one.
TEST(FastLoop, DivisionAtTheBoundsOf32Bits)
{
    const struct {
        const char *a, *b, *shown;
    } cases[] = {
        {"-2147483648", "7", "-306783378 -2"},
        {"2147483647", "-2", "-1073741823 1"},
        {"2147483648", "3", "715827882 2"},
        {"9223372036854775807", "10", "-858993460 7"},
        {"-7", "3", "-2 -1"},
        {"5000000000", "7", "714285714 2"},
        {"-2147483648", "2147483647", "-1 -1"},
        {"-9223372036854775807", "-2", "-1 -1"},
    };
    for (const auto &c : cases) {
        const QString source =
            QStringLiteral("function D(a, b) { Result = a div b; } function M(a, b) { Result = a mod b; } var a, b, q, r;"
                           " { a = %1; b = %2; q = a div b; r = a mod b; ShowMessage(IntToStr(q) + ' ' + IntToStr(r));"
                           " ShowMessage(IntToStr(a div %2) + ' ' + IntToStr(a mod %2));"
                           " ShowMessage(IntToStr(D(a, b)) + ' ' + IntToStr(M(a, b))); }")
                .arg(QString::fromUtf8(c.a), QString::fromUtf8(c.b));
        const QString shown = QString::fromUtf8(c.shown);
        const QString fast = Outcome(source, false);
        EXPECT_TRUE(fast.startsWith(QStringList({shown, shown, shown}).join(QLatin1Char('|')) + QStringLiteral(" =>")))
            << c.a << " " << c.b << ": " << qPrintable(fast);
        EXPECT_EQ(fast, Outcome(source, true)) << c.a << " " << c.b;
    }
}

// A runtime error names the instruction that failed, also when it was run inline up to the
// failing operation.
TEST(FastLoop, ErrorPositionIsTheFailingOperation)
{
    const QString source = QStringLiteral("var a, b;\n{\n  a = 1; b = 0;\n  a = a + 1;\n  a = a mod b;\n}\n");
    const QString fast = Outcome(source, false);
    EXPECT_TRUE(fast.contains(QStringLiteral("Division by zero"))) << qPrintable(fast);
    EXPECT_TRUE(fast.contains(QStringLiteral("Source position: 5,"))) << qPrintable(fast);
    EXPECT_EQ(fast, Outcome(source, true));
}

// A machine whose ShowMessage runs the routine "Down" again: each message is a native that runs
// script, so the nesting level rises without an inline call frame.
class TReenteringMachine : public TShowingMachine {
public:
    using TShowingMachine::TShowingMachine;
    void ShowMessageHook(const QString &msg) override
    {
        TShowingMachine::ShowMessageHook(msg);
        if (msg == QLatin1String("down"))
            ExecuteSubroutine(QStringLiteral("Down"));
    }
};

// Inline calls made deep under natives that ran script take the frame records of the levels
// those raised, and every level returns where it came from.
TEST(FastLoop, InlineCallsDeepUnderNativesThatRunScript)
{
    const QString routines = QStringLiteral(
        "var depth, total;\n"
        "function Leaf(n) { Result = n + 1; }\n"
        "function Down {\n"
        "  depth = depth + 1;\n"
        "  if (depth < 190) ShowMessage('down'); else total = Leaf(depth);\n"
        "  total = total + Leaf(0);\n"
        "}\n"
        "function Twice(n) { Result = Leaf(n) + Leaf(n); }\n");
    TDialectHost<TdiMRVScript, TReenteringMachine> host;
    EXPECT_EQ(VariantDebugText(host.Evaluate(routines + QStringLiteral("{ depth = 0; total = 0; Down(); Result = total; }"))),
              QStringLiteral("381"));
    EXPECT_EQ(host.Shown.size(), 189);

    // The first inline calls are made under a native: the table of frames is made there, and
    // the loop that ran the native finds it for its own calls and returns afterwards.
    TDialectHost<TdiMRVScript, TReenteringMachine> later;
    EXPECT_EQ(VariantDebugText(later.Evaluate(
                  routines + QStringLiteral("{ depth = 0; total = 0; ShowMessage('down'); Result = total * 1000 + Twice(5); }"))),
              QStringLiteral("381012"));
    EXPECT_EQ(later.Shown.size(), 190);
}

// A machine whose ShowMessage('halt') halts the run.
class THaltingMachine : public TShowingMachine {
public:
    using TShowingMachine::TShowingMachine;
    void ShowMessageHook(const QString &msg) override
    {
        TShowingMachine::ShowMessageHook(msg);
        if (msg == QLatin1String("halt"))
            Halt();
    }
};

// A halt deep in inline calls ends the run at once: no caller goes on after its call, the
// finally parts around run, and a routine a finally part calls meanwhile ends as it would under
// the handlers. The next run of the same machine makes its inline calls again.
TEST(FastLoop, HaltInsideInlineCalls)
{
    const QString routines = QStringLiteral(
        "var trail;\n"
        "function Leaf(n) { Result = n + 1; }\n"
        "function Twice(n) { trail = trail + 't'; Result = Leaf(n) + Leaf(n); trail = trail + 'T'; }\n"
        "function Down(n) {\n"
        "  if (n == 0) { ShowMessage('halt'); trail = trail + 'x'; exit; }\n"
        "  Result = Leaf(Down(n - 1));\n"
        "  trail = trail + 'r';\n"
        "}\n");
    const QStringList bodies = {
        QStringLiteral("{ trail = ''; Down(6); ShowMessage('after ' + trail); }"),
        QStringLiteral("{ trail = ''; try Down(6); finally ShowMessage('finally ' + trail); } ShowMessage('after'); }"),
        QStringLiteral("{ trail = ''; try Down(3); finally Twice(2); ShowMessage('finally ' + trail); } ShowMessage('after'); }"),
    };
    const auto outcome = Outcome<TdiMRVScript, THaltingMachine>;
    for (const QString &body : bodies) {
        const QString fast = outcome(routines + body, false);
        EXPECT_EQ(fast, outcome(routines + body, true)) << qPrintable(body);
        EXPECT_FALSE(fast.contains(QStringLiteral("after"))) << qPrintable(body) << " " << qPrintable(fast);
    }
    const QString finallyPart = outcome(routines + bodies[1], false);
    EXPECT_TRUE(finallyPart.startsWith(QStringLiteral("halt|finally  => "))) << qPrintable(finallyPart);

    // The halt ends with its run: the machine runs again, inline calls and all.
    TDialectHost<TdiMRVScript, THaltingMachine> host;
    EXPECT_TRUE(host.Evaluate(routines + bodies[0]).IsNull());
    EXPECT_EQ(host.Shown, QStringList{QStringLiteral("halt")});
    EXPECT_EQ(VariantDebugText(host.Evaluate(routines + QStringLiteral("{ trail = ''; Result = Twice(Leaf(2)) * 10 + Length(trail); }"))),
              QStringLiteral("82"));
}

// The pushes of arguments that their calls lend to the routine (the text neither copied nor
// counted): how many the program has once it is bound.
int LentArguments(const QString &source)
{
    TDialectHost<TdiMRVScript> host;
    host.Scripter->SetSourceCode(source);
    host.Scripter->Compile();
    host.Unit().VirtualMachine()->SolveAbsoluteAddressing();
    int lent = 0;
    for (pSimplifiedCode code = host.Unit().FirstInstruction(); code; code = code->Next)
        for (const std::uint8_t group :
             {TdiVirtualMachine::kLentArgumentGroup, TdiVirtualMachine::kLentCallGroup, TdiVirtualMachine::kLentPairCallGroup,
              TdiVirtualMachine::kLentCallTwoGroup, TdiVirtualMachine::kLentPairCallTwoGroup})
            lent += code->Fused == group;
    return lent;
}

// A text argument that is a variable of the caller's is lent to a routine that never changes the
// parameter; every program must still give what copies give: the callee that writes its
// parameter, writes a character of it, passes it on by reference, is given the same variable by
// reference beside it, stores it, or runs a call that changes the variable before its own call.
TEST(FastLoop, LentTextArguments)
{
    const char *const walk =
        "function Walk(n, s) var k; { if (n < 2) Result = Length(s) + n; else { k = n - 1; Result = Walk(k, s) + Walk(k - 1, s); } }"
        " function F var t; { t = 'ab' + 'c'; Result = Walk(12, t); t = 'x'; Result = Result * 10 + Walk(3, t); } { Result = F(); }";
    const TOutcomeCase cases[] = {
        {walk, " => Int64 8435"},
        // A lent text stored by the callee keeps its value when the caller changes the variable.
        {"var g; void Keep(s) { g = s; } function F var t; { t = 'one'; Keep(t); t = 'two'; Result = g + t; }"
         " { Result = F(); }", " => UnicodeString UnicodeString:onetwo"},
        {"function Echo(s) { Result = s; } function F var t, u; { t = 'a' + 'b'; u = Echo(t); t = t + 'c'; Result = u + t; }"
         " { Result = F(); }", " => UnicodeString UnicodeString:ababc"},
        // The callee changes its own copy.
        {"function P(s) { s = s + '!'; Result = s; } function F var t; { t = 'x'; Result = P(t) + t; } { Result = F(); }",
         " => UnicodeString UnicodeString:x!x"},
        {"function P(s) { s[1] = 'Z'; Result = s; } function F var t; { t = 'abc'; Result = P(t) + t; } { Result = F(); }",
         " => UnicodeString UnicodeString:Zbcabc"},
        {"void Q(var a) { a = 'q'; } function P(s) { Q(s); Result = s; } function F var t; { t = 't'; Result = P(t) + t; }"
         " { Result = F(); }", " => UnicodeString UnicodeString:qt"},
        // The same variable by reference and by value in one call.
        {"void P(var a; b) { a = 'changed'; ShowMessage(b); } function F var t; { t = 'orig'; P(t, t); Result = t; }"
         " { Result = F(); }", "orig => UnicodeString UnicodeString:changed"},
        // A call among the arguments changes the variable after its value was taken.
        {"function G(var a) { a = 'g'; Result = 1; } function P(s, n) { Result = s + IntToStr(n); }"
         " function F var t; { t = 't'; Result = P(t, G(t)) + t; } { Result = F(); }", " => UnicodeString UnicodeString:t1g"},
        // Lent on through levels, read by host routines, an error raised under it.
        {"function Deep(n, s) { if (n == 0) Result = Copy(s, 2, 2) + UpperCase(s); else Result = Deep(n - 1, s); }"
         " function F var t; { t = 'xyz'; Result = Deep(40, t) + t; } { Result = F(); }", " => UnicodeString UnicodeString:yzXYZxyz"},
        {"function Boom(s) { Result = s; Raise(s); } function F var t, r; { t = 'bad';"
         " try r = Boom(t); except r = t + '!'; } Result = r + t; } { Result = F(); }", nullptr},
        // Not text: numbers, arrays and Null pass as before.
        {"function P(a, b) { Result = a + b; } function F var x, y; { x = 2; y = 3.5; Result = P(x, y); } { Result = F(); }",
         " => Double Double:5.5"},
        // Any kind that owns nothing and is no reference goes on by its bits, over what the calls
        // before left; a Boolean and a variable passed by reference take the way of before.
        {"function P(a, b) { Result = a; if (b) Result = Result * 2; } function R(var v) { Result = P(v, True) + P(v, False); }"
         " function F var x, y, z; { x = 2.5; y = Null; z = True; ShowMessage(P(y, False) == Null);"
         " ShowMessage(P(y, z) == Null); Result = P(x, z) + R(x) + P(7, z) + R(x) + P(2.5, False); } { Result = F(); }",
         "True|True => Double Double:36.5"},
    };
    ExpectOutcomes(cases);
    // t twice, s twice, and k in Walk(k, s) (a number, which the push leaves as it is)
    EXPECT_EQ(LentArguments(QString::fromUtf8(walk)), 5);
    // Routines that change the parameter, or write through or take a reference, are lent nothing.
    for (std::size_t i = 3; i <= 7; ++i)
        EXPECT_EQ(LentArguments(QString::fromUtf8(cases[i].program)), 0) << cases[i].program;
}

} // namespace
