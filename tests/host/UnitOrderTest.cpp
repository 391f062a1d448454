// Completing uses clauses with the project units a unit calls by qualified name, and the load
// order of a project's units.

#include "Vd.SessionManager.UnitOrder.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

namespace {

TVdProject Project(std::initializer_list<TVdScriptUnit> units)
{
    TVdProject p;
    p.Units = units;
    return p;
}

QStringList Order(const TVdProject &p)
{
    QStringList names;
    for (const TVdScriptUnit &u : OrderUnits(p))
        names << u.UnitName;
    return names;
}

} // namespace

// The clause is completed in place, every line of the unit staying where its author wrote it
// (errors name the author's lines).
TEST(UnitOrder, ImplicitUses)
{
    const TVdProject p = Project({{"Main", "", ""}, {"Tools", "", ""}, {"Lib", "", ""}, {"My.Unit", "", ""}});
    struct Case {
        const char *unit, *source, *result;
    } cases[] = {
        {"Main", "begin Tools.Run; end.", "uses Tools; begin Tools.Run; end."}, // on the first line
        {"Main", "uses Lib;\nbegin Tools . Run; end.", "uses Lib,Tools;\nbegin Tools . Run; end."},
        {"Main", "  uses\n  Lib;\nx := tools.Run;", "  uses\n  Lib,Tools;\nx := tools.Run;"}, // lines kept
        {"Main", "uses tools;\nTools.Run;", "uses tools;\nTools.Run;"},             // already listed
        {"Main", "var\n  Tools: TvdUnit;\nTools.Run;", "var\n  Tools: TvdUnit;\nTools.Run;"}, // a variable
        {"Main", "s := 'Tools.Run'; // Tools.Run\n{ Tools.Run }", "s := 'Tools.Run'; // Tools.Run\n{ Tools.Run }"},
        {"Tools", "Tools.Helper;", "Tools.Helper;"}, // never itself
        {"Main", "MyTools.Run;", "MyTools.Run;"},   // a word that only ends with the name
        {"Main", "My.Unit.Go; Lib.X;", "uses Lib,My.Unit; My.Unit.Go; Lib.X;"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AddImplicitUses(c.source, c.unit, p), c.result) << c.source;
}

TEST(UnitOrder, OnlyTheClauseThatWasReadIsCompleted)
{
    const TVdProject p = Project({{"Tools", "", ""}});
    EXPECT_EQ(AddImplicitUses("uses A;\nuses B;\nTools.X;", "Main", p), "uses A,Tools;\nuses B;\nTools.X;");
}

TEST(UnitOrder, FormClassOf)
{
    struct Case {
        const char *name, *design, *cls;
    } cases[] = {
        {"Form2", "object Form2: TForm2\nend", "TForm2"},
        {"Form2", "inherited Form2: TForm2\nend", "TForm2"}, // no "object" line: T + unit name
        {"Form3", "  object X: TX\nend", "TForm3"},          // "object" must start the line
        {"Form4", "object\u00A0F4\u00A0:\u00A0TF4\nend", "TF4"},
        {"Form5", "   ", ""},
        {"Form6", "object F: T-6\nend", ""},
        {"", "object F: T\nend", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FormClassOf({c.name, "", QString::fromUtf8(c.design)}), c.cls) << c.design;
}

TEST(UnitOrder, DependenciesFirstAndMainLast)
{
    EXPECT_EQ(Order(Project({{"Main", "uses A;\nbegin end.", ""}, {"A", "uses B;", ""}, {"B", "", ""}})),
              QStringList({"B", "A", "Main"}));
    // Two units that use each other: the one with the lower position is finished after the other.
    EXPECT_EQ(Order(Project({{"X", "uses Y;", ""}, {"Y", "uses X;", ""}})), QStringList({"Y", "X"}));
    // Implicit uses, a file name after the unit name, and a form class mentioned in code.
    EXPECT_EQ(Order(Project({{"main", "uses Lib in 'lib.pas';\nbegin F := TForm2.Create(nil); Tools.Go; end.", ""},
                             {"Form2", "", "object Form2: TForm2\nend"},
                             {"Lib", "", ""},
                             {"Tools", "", ""}})),
              QStringList({"Lib", "Tools", "Form2", "main"})); // the uses clause (with Tools added) first
    // A mention inside a comment orders nothing.
    EXPECT_EQ(Order(Project({{"A", "// TForm2", ""}, {"Form2", "", "object Form2: TForm2\nend"}})),
              QStringList({"A", "Form2"}));
}

TEST(UnitOrder, AChainOfThousandsOfUnitsIsOrderedQuicklyAndWithoutDeepRecursion)
{
    // Main calls the last library; each library calls the one before it by qualified name, and
    // the units come in the reverse of their load order (the deepest dependency last).
    constexpr int kUnits = 5000;
    TVdProject p;
    p.Units.append({"Main", QStringLiteral("begin Lib%1.F; end.").arg(kUnits - 1), ""});
    for (int i = kUnits - 1; i >= 0; --i)
        p.Units.append({QStringLiteral("Lib%1").arg(i),
                        i > 0 ? QStringLiteral("procedure F; begin Lib%1.F; end;").arg(i - 1) : QStringLiteral("procedure F; begin end;"),
                        ""});
    QElapsedTimer clock;
    clock.start();
    const QList<TVdLoadUnit> prepared = PrepareUnits(p);
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_EQ(prepared.size(), kUnits + 1);
    for (int i = 0; i < kUnits; ++i)
        ASSERT_EQ(prepared[i].Unit.UnitName, QStringLiteral("Lib%1").arg(i));
    EXPECT_EQ(prepared.last().Unit.UnitName, "Main");
    // The text loaded is the completed one.
    EXPECT_EQ(prepared[2].Text, "uses Lib1; procedure F; begin Lib1.F; end;");
    EXPECT_EQ(prepared.last().Text, AddImplicitUses(p.Units[0].SourceCode, "Main", p));
}
