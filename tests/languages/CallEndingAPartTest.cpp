// A call of a script routine as the last statement of a part of a statement (a try part, an if
// branch, a loop body, a case branch, a with block) returns to that part's end and the rest of
// the routine runs: in each dialect, in a routine and in the main block, in the fast execution
// loop and in the stepping one that a debugger hook makes it take.

#include "DialectHost.h"

#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"

#include <gtest/gtest.h>

namespace {

// Runs source with the host object Tally (method Add(n), property Value); what it showed, joined
// by "|", then the error's text after " !! " when it failed.
template <typename TScript>
QString Outcome(const QString &source, bool stepping)
{
    TDialectHost<TScript> host;
    TTally tally;
    TdiClass *c = host.Scripter->DefineClass(&TTally::staticMetaObject);
    c->DefineProp(QStringLiteral("Value"), tkInteger,
                  TGenericProc{[](void *, TdiVirtualMachine *m) { m->ReturnOutputArg(TallyOf(m).Value); }, &host},
                  TGenericProc{});
    c->DefineMethod(QStringLiteral("Add"), 1, tkNone, nullptr,
                    TGenericProc{[](void *, TdiVirtualMachine *m) { TallyOf(m).Value += m->GetInputArgAsInteger(0); },
                                 &host});
    host.Scripter->AddObject(QStringLiteral("Tally"), &tally);
    int steps = 0;
    QString text;
    try {
        host.Scripter->SetSourceCode(source);
        host.Scripter->Compile();
        TdiVirtualMachine *machine = host.Unit().VirtualMachine();
        if (stepping) {
            machine->OnExecHook = [&steps](TdiVirtualMachine *) { ++steps; };
            machine->SetCallExecHookEvent(true);
        }
        host.Scripter->Execute();
        text = host.Shown.join(QLatin1Char('|'));
    } catch (const Exception &e) {
        text = host.Shown.join(QLatin1Char('|')) + QStringLiteral(" !! ") + e.Message;
    }
    if (stepping) {
        EXPECT_GT(steps, 0) << "the hook never ran";
    }
    return text;
}

// One shape: the statement in each dialect, and what it shows before the 'c' after it. P(v)
// shows v; G(n) shows 'g', answers n and ends its try-finally part with a call of P; Tally is a
// host object.
struct Shape {
    const char *name;
    const char *mrv, *pas, *bas;
    const char *shows;
};

const Shape kShapes[] = {
    {"try-except body", "try P('a'); except P('b'); }", "try P('a'); except P('b'); end;",
     "Try\nP(\"a\")\nExcept\nP(\"b\")\nEnd Try", "a"},
    {"try-finally body and finally part", "try P('a'); finally P('f'); }", "try P('a'); finally P('f'); end;",
     "Try\nP(\"a\")\nFinally\nP(\"f\")\nEnd Try", "a|f"},
    {"except part", "try Raise('x'); except P('b'); }", "try Raise('x'); except P('b'); end;",
     "Try\nRaise(\"x\")\nCatch\nP(\"b\")\nEnd Try", "b"},
    {"finally part after an error",
     "try try Raise('x'); finally P('f'); } except P('b'); }",
     "try try Raise('x'); finally P('f'); end; except P('b'); end;",
     "Try\nTry\nRaise(\"x\")\nFinally\nP(\"f\")\nEnd Try\nExcept\nP(\"b\")\nEnd Try", "f|b"},
    {"if without else ending a try body", "try if (Tally.Value == 0) { P('a'); } finally P('f'); }",
     "try if Tally.Value = 0 then begin P('a'); end; finally P('f'); end;",
     "Try\nIf Tally.Value = 0 Then\nP(\"a\")\nEnd If\nFinally\nP(\"f\")\nEnd Try", "a|f"},
    {"nested tries", "try try P('a'); finally P('f'); } except P('b'); }",
     "try try P('a'); finally P('f'); end; except P('b'); end;",
     "Try\nTry\nP(\"a\")\nFinally\nP(\"f\")\nEnd Try\nExcept\nP(\"b\")\nEnd Try", "a|f"},
    {"function as a statement ending a try body", "try G(1); except P('b'); }", "try G(1); except P('b'); end;",
     "Try\nG(1)\nExcept\nP(\"b\")\nEnd Try", "g|p|f"},
    {"function ending a try part inside an expression", "P(G(6) + 1); P(G(2) * 10);",
     "P(G(6) + 1); P(G(2) * 10);", "P(G(6) + 1)\nP(G(2) * 10)", "g|p|f|7|g|p|f|20"},
    {"method call on an object ending a try body", "try Tally.Add(2); finally P(Tally.Value); }",
     "try Tally.Add(2); finally P(Tally.Value); end;",
     "Try\nTally.Add(2)\nFinally\nP(Tally.Value)\nEnd Try", "2"},
    {"with block", "try with Tally do { Add(1); P('a'); } finally P('f'); }",
     "try with Tally do begin Add(1); P('a'); end; finally P('f'); end;",
     "Try\nWith Tally\nAdd(1)\nP(\"a\")\nEnd With\nFinally\nP(\"f\")\nEnd Try", "a|f"},
    {"loop bodies", "for i = 1 to 2 P(i); i = 0; while (i < 1) { i = i + 1; P('w'); }",
     "for i := 1 to 2 do P(i); i := 0; while i < 1 do begin i := i + 1; P('w'); end;",
     "For i = 1 To 2\nP(i)\nNext\ni = 0\nDo While i < 1\ni = i + 1\nP(\"w\")\nLoop", "1|2|w"},
    {"try ending a loop body", "for i = 1 to 2 { try P(i); except P('b'); } }",
     "for i := 1 to 2 do try P(i); except P('b'); end;",
     "For i = 1 To 2\nTry\nP(i)\nExcept\nP(\"b\")\nEnd Try\nNext", "1|2"},
    {"case branch", "case 2 of { 1: P('x'); 2: try P('a'); finally P('f'); } }",
     "case 2 of 1: P('x'); 2: try P('a'); finally P('f'); end; end;",
     "Select Case 2\nCase 1\nP(\"x\")\nCase 2\nTry\nP(\"a\")\nFinally\nP(\"f\")\nEnd Try\nEnd Select", "a|f"},
    {"if branches", "if (i == 0) { try P('a'); except P('b'); } } else P('e');",
     "if i = 0 then begin try P('a'); except P('b'); end; end else P('e');",
     "If i = 0 Then\nTry\nP(\"a\")\nExcept\nP(\"b\")\nEnd Try\nElse\nP(\"e\")\nEnd If", "a"},
};

// The shape in a routine R that the main block calls, then the shape in the main block.
QString MirovanProgram(const Shape &s, bool inRoutine)
{
    const QString head = QStringLiteral(
        "var i;\nvoid P(v) { ShowMessage(v); }\n"
        "function G(n) { ShowMessage('g'); Result = n; try P('p'); finally ShowMessage('f'); } }\n");
    if (inRoutine)
        return head + QStringLiteral("void R\nvar i;\n{\n  i = 0;\n  %1\n  ShowMessage('c');\n}\n{ R(); ShowMessage('end'); }")
                          .arg(QString::fromLatin1(s.mrv));
    return head + QStringLiteral("{\n  i = 0;\n  %1\n  ShowMessage('c');\n  ShowMessage('end');\n}").arg(QString::fromLatin1(s.mrv));
}

QString PascalProgram(const Shape &s, bool inRoutine)
{
    const QString head = QStringLiteral(
        "var i;\nprocedure P(v); begin ShowMessage(v); end;\n"
        "function G(n); begin ShowMessage('g'); Result := n; try P('p'); finally ShowMessage('f'); end; end;\n");
    if (inRoutine)
        return head + QStringLiteral("procedure R; var i; begin\n  i := 0;\n  %1\n  ShowMessage('c');\nend;\n"
                                     "begin R; ShowMessage('end'); end.")
                          .arg(QString::fromLatin1(s.pas));
    return head + QStringLiteral("begin\n  i := 0;\n  %1\n  ShowMessage('c');\n  ShowMessage('end');\nend.")
                      .arg(QString::fromLatin1(s.pas));
}

QString BasicProgram(const Shape &s, bool inRoutine)
{
    const QString head = QStringLiteral(
        "Sub P(v)\nShowMessage(v)\nEnd Sub\n"
        "Function G(n)\nShowMessage(\"g\")\nG = n\nTry\nP(\"p\")\nFinally\nShowMessage(\"f\")\nEnd Try\nEnd Function\n");
    if (inRoutine)
        return head + QStringLiteral("Sub R\nDim i\ni = 0\n%1\nShowMessage(\"c\")\nEnd Sub\nR\nShowMessage(\"end\")\n")
                          .arg(QString::fromLatin1(s.bas));
    return head + QStringLiteral("Dim i\ni = 0\n%1\nShowMessage(\"c\")\nShowMessage(\"end\")\n").arg(QString::fromLatin1(s.bas));
}

TEST(CallEndingAPart, TheRestOfTheRoutineRuns)
{
    for (const Shape &s : kShapes) {
        const QString expected = QString::fromLatin1(s.shows) + QStringLiteral("|c|end");
        for (const bool inRoutine : {true, false}) {
            for (const bool stepping : {false, true}) {
                const char *where = inRoutine ? (stepping ? "routine, stepped" : "routine")
                                              : (stepping ? "main block, stepped" : "main block");
                const QString mrv = MirovanProgram(s, inRoutine);
                EXPECT_EQ(Outcome<TdiMRVScript>(mrv, stepping), expected) << "Mirovan, " << s.name << ", " << where
                                                                         << "\n" << qPrintable(mrv);
                const QString pas = PascalProgram(s, inRoutine);
                EXPECT_EQ(Outcome<TdiMRVPascalScript>(pas, stepping), expected)
                    << "Pascal, " << s.name << ", " << where << "\n" << qPrintable(pas);
                const QString bas = BasicProgram(s, inRoutine);
                EXPECT_EQ(Outcome<TdiBasicScript>(bas, stepping), expected) << "Basic, " << s.name << ", " << where
                                                                           << "\n" << qPrintable(bas);
            }
        }
    }
}

// The program the fault was found with: a call ending a try-except body dropped the rest of
// the main block, and a function whose try part ended with a call gave its caller a wrong stack.
TEST(CallEndingAPart, ReportedPrograms)
{
    EXPECT_EQ(Outcome<TdiMRVPascalScript>(
                  QStringLiteral("procedure P(v); begin ShowMessage(v); end;\n"
                                 "begin\n  try P('a'); except ShowMessage('b'); end;\n  ShowMessage('c');\nend."),
                  false),
              QStringLiteral("a|c"));
    EXPECT_EQ(Outcome<TdiMRVPascalScript>(
                  QStringLiteral("procedure P; begin end;\n"
                                 "function F(c); begin Result := 5; try P; finally ShowMessage('fin'); end; end;\n"
                                 "begin ShowMessage(F(true)); ShowMessage(F(false)); ShowMessage(F(6) + 1); end."),
                  false),
              QStringLiteral("fin|5|fin|5|fin|6"));
}

} // namespace
