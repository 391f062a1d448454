// The error translator on the texts the engine really produces: each failing unit is compiled
// and run, and its message is explained as the runtime logs and raises it.

#include "EngineTexts.h"
#include "UiLanguage.h"
#include "Vd.ErrorTranslator.h"

#include <gtest/gtest.h>

namespace {

// How the runtime's run log carries a unit's error ("[Runtime] Error (RunUnit Main): ...").
QString RunUnitLine(const QString &message)
{
    // The prefix also brings the word Error into the line, which makes the translator treat it as
    // an error. A line without such a word is answered as lsInfo with its text unchanged.
    return QStringLiteral("[Runtime] Error (RunUnit Main): ") + message;
}

} // namespace

// Each case goes the whole way: EngineErrorOf compiles and runs the units, the message is wrapped
// as a log line where the case asks for it, and TranslateRuntimeError must then recognise it. A
// change in the engine's wording therefore fails here, even if the translator itself is untouched.
TEST(ErrorTranslator, ExplainsTheEnginesOwnErrors)
{
    // Summaries follow the language of the user interface, so it has to be pinned before anything
    // is translated; the expected texts below are the English ones.
    TPinnedUiLanguage english(English());
    const struct {
        // A list and not a single unit, because the circular reference case needs two units that
        // use each other.
        std::vector<TUnitText> units;
        bool asRunLogLine; // compile errors carry no "Error" word of their own
        // Only the beginning of the summary; the raw text, the position and any detail come after
        // it.
        const char *explanation;
        // An empty string means the position is not compared, not that it must be empty. Rows and
        // columns count from 1: in "  a := StrToInt('abc');" column 23 is the closing semicolon.
        const char *position;
    } cases[] = {
        {{{"Main", "var a;\nbegin\n  a := 1;\n  a:=b;\nend."}}, true,
         "The script used an undeclared variable or method: ", "Line 4, column 7"},
        {{{"Main", "var a;\nbegin\n  a := StrToInt('abc');\nend."}}, false,
         "A field expected a number, but the text", "Line 3, column 23"},
        {{{"Main", "var a;\nbegin\n  a := StrToFloat('x1');\nend."}}, false, "A field expected a number", ""},
        {{{"Main", "var a;\nbegin\n  a := StrToDate('x1');\nend."}}, false, "A field expected a date/time", ""},
        {{{"Main", "var a;\nbegin\n  a := IntToStr();\nend."}}, true,
         "A function or method was called with missing parameters.", ""},
        {{{"Main", "procedure P;\nbegin\n  P;\nend;\nbegin\n  P;\nend."}}, false, "The run limit was exceeded", ""},
        {{{"Main", "uses Missing;\nbegin\nend."}}, false, "A unit used by the code is not loaded", ""},
        {{{"A", "uses B;\nbegin\nend."}, {"B", "uses A;\nbegin\nend."}}, false, "Two units reference each other", ""},
        {{{"Main", "var a;\nbegin\n  a := 'abc' * 2;\nend."}}, false,
         "A value could not be converted to the type", ""},
        {{{"Main", "var a;\nbegin\n  a := 1 div 0;\nend."}}, false,
         "An unexpected error occurred while running the script: RUNTIME ERROR", ""},
        {{{"Main", "Dim a\na = StrToInt(\"7x\")"}}, false, "A field expected a number", ""},
        {{{"Main", "var a;\n{\n  a = StrToFloat('');\n}"}}, false, "A field expected a number", ""},
    };
    for (const auto &c : cases) {
        const QString engineText = EngineErrorOf(c.units);
        // A unit that unexpectedly runs without error stops the test here. Going on would be
        // misleading, since the later check that the summary contains the text is true for any
        // summary when the text is empty.
        ASSERT_FALSE(engineText.isEmpty()) << c.units.front().Source;
        const QString text = c.asRunLogLine ? RunUnitLine(engineText) : engineText;
        const TVdTranslatedLog log = TranslateRuntimeError(text);
        EXPECT_EQ(log.Severity, lsError) << qPrintable(text);
        EXPECT_TRUE(log.Summary.startsWith(QString::fromUtf8(c.explanation))) << qPrintable(log.Summary);
        EXPECT_TRUE(log.Summary.contains(text)) << qPrintable(log.Summary); // never loses the raw text
        // Looks at the first character, which is the terminating zero for "", so those cases skip
        // the comparison.
        if (*c.position) {
            EXPECT_EQ(log.Position, QString::fromUtf8(c.position)) << qPrintable(text);
        }
    }
}

// The prefix check above cannot see how a summary is put together, so this compares a whole one.
// This explanation ends in a colon and runs straight into the raw text; the position follows as
// its own paragraph and no technical detail is added, because the text is already there.
TEST(ErrorTranslator, UnknownIdentifierCarriesTextThenPosition)
{
    TPinnedUiLanguage english(English());
    const QString text = RunUnitLine(EngineErrorOf("var a;\nbegin\n  a := 1;\n  a:=b;\nend."));
    // These two checks pin what the engine must deliver first. If one stops the test, the engine's
    // wording or position has changed and not the translator.
    ASSERT_TRUE(text.contains(QStringLiteral("Unknown identifier"))) << qPrintable(text);
    ASSERT_TRUE(text.contains(QStringLiteral("Source position: 4,7"))) << qPrintable(text);
    EXPECT_EQ(TranslateRuntimeError(text).Summary,
              QStringLiteral("The script used an undeclared variable or method: ") + text +
                  QStringLiteral("\n\nPosition: Line 4, column 7."));
}

// The counterpart to the explanation that quotes the text: this one is a complete sentence, so the
// raw message is appended last, after the position, as technical detail.
TEST(ErrorTranslator, ExplanationWithoutTheTextAddsTheTechnicalDetail)
{
    TPinnedUiLanguage turkish(Turkish());
    // Passed on without the run log prefix, since this message is recognised as an error by its
    // own wording.
    const QString text = EngineErrorOf("var a;\nbegin\n  a := StrToInt('abc');\nend.");
    EXPECT_EQ(TranslateRuntimeError(text).Summary,
              QStringLiteral("Sayı olması beklenen bir alana, sayı olarak yorumlanamayan bir metin girildi.\n\n"
                             "Konum: Satır 3, Sütun 23.\nTeknik ayrıntı: ") +
                  text);
}

// These messages are written out by hand instead of being produced by a unit. Several fit more
// than one rule, so the table guards the order of the rules: Null into Integer gets the property
// explanation, while Null into Double falls through to the general conversion one.
TEST(ErrorTranslator, PhrasesOfOtherLibrariesAndTheirOrder)
{
    TPinnedUiLanguage english(English());
    const struct {
        // Begins with Error or HATA in each case, because a line that is not taken for an error
        // would come back without an explanation.
        const char *text;
        const char *explanation;
    } cases[] = {
        // A conversion into a date wins over the general conversion rule, an array one too.
        {"Error: Could not convert variant of type (UnicodeString) into type (Date)", "A date field received"},
        {"Error: Could not convert variant of type (Array Variant) into type (Integer)", "A property (for example Font.Style)"},
        {"Error: Could not convert variant of type (Null) into type (Integer)", "A property (for example Font.Style)"},
        {"Error: Could not convert variant of type (Null) into type (Double)", "A value could not be converted"},
        {"Error: Field 'Price' not found", "The requested field was not in the result."},
        {"Error: JSON value is not a string", "A JSON field was read as text"},
        {"HATA: MQTT bagli degil", "The message was not sent because MQTT"},
        {"Error: A component named Button1 already exists", "A component with the same name was created twice"},
        {"Error: Method 'Show' not result any value", "A method that returns no value"},
        {"Error: Cannot clear script while script is running.", "The project was closed or reloaded"},
        {"Error: Resource TForm2 not found", "A screen or window could not be created"},
        {"Error: Event adapter not defined for 'OnX' property (TNotify)", "This engine does not yet support that event"},
        {"Error: Invalid class typecast", "An object was cast to an unexpected type"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(TranslateRuntimeError(QString::fromUtf8(c.text)).Summary.startsWith(QString::fromUtf8(c.explanation)))
            << c.text;
}

// The violation text is the same in each case, so only what surrounds it can select the
// explanation. A stage marker decides it; without one, known phrases in the prose are tried, and a
// bare violation gets the general explanation.
TEST(ErrorTranslator, AccessViolationsByTheHostsFailureStage)
{
    TPinnedUiLanguage turkish(Turkish());
    // The engine's own text, as the host reports it at each of its stages; the stage marker
    // works whatever language the host's prose is in.
    const QString violation = QStringLiteral("Access Violation: Object reference in null");
    // The text is a QString because the markers are built by FailureStageMarker at run time. The
    // two cases with unmarked Turkish prose differ by one letter: upper-casing derlenemedi by
    // ASCII rules ends in a plain I, which does not match the dotted capital in DERLENEMEDİ.
    const struct {
        QString text;
        const char *explanation;
    } cases[] = {
        {FailureStageMarker(TVdFailureStage::EngineStart) + QStringLiteral(" Script motoru hazırlanamadı. Ayrıntı: ") + violation,
         "Script henüz çalıştırılmadı."},
        {FailureStageMarker(TVdFailureStage::UnitLoad) + QStringLiteral(" Unit 'A' script motoruna yüklenemedi. Ayrıntı: ") + violation,
         "Mesajda adı verilen unit motora yüklenirken"},
        {FailureStageMarker(TVdFailureStage::ProjectCompile) + QStringLiteral(" Proje derlenemedi. Ayrıntı: ") + violation,
         "Proje compile aşamasında çöktü."},
        {FailureStageMarker(TVdFailureStage::EntryRun) + QStringLiteral(" Unit 'Main' çalışırken native hata oluştu. Ayrıntı: ") + violation,
         "Derleme tamamlandı ancak"},
        {QStringLiteral("The project could not be compiled. Entry unit 'Main'. Detail: ") + violation,
         "Proje compile aşamasında çöktü."},
        // Turkish prose without its marker: ASCII upper-casing cannot reach the dotted capital.
        {QStringLiteral("Proje derlenemedi. Ayrıntı: ") + violation, "Script motoru işlerken iç hata oluştu."},
        {QStringLiteral("PROJE DERLENEMEDİ: ") + violation, "Proje compile aşamasında çöktü."},
        {violation, "Script motoru işlerken iç hata oluştu."},
    };
    for (const auto &c : cases) {
        // HATA makes this an error line whatever the case contains, so the stage is the only thing
        // under test.
        const TVdTranslatedLog log = TranslateRuntimeError(QStringLiteral("HATA: ") + c.text);
        EXPECT_TRUE(log.Summary.startsWith(QString::fromUtf8(c.explanation))) << qPrintable(log.Summary);
    }
}

// Severity hangs on whole words in either case of letters: "runtime error in Main" is an error,
// but ErrorLog, TVdErrorHandler and MyError are names that merely contain the word. Turkish forms
// with a suffix, such as Hatası, still count.
TEST(ErrorTranslator, OnlyTheWordsErrorAndHataMakeAnErrorLine)
{
    TPinnedUiLanguage english(English());
    const struct {
        const char *text;
        TVdLogSeverity severity;
    } cases[] = {
        {"[Compile] Success: ErrorLog", lsInfo}, // a unit's name is not the word
        {"[Compile] Success: TVdErrorHandler", lsInfo},
        {"[Runtime] Script engine ready", lsInfo},
        {"[Derleme] HATA: x", lsError},
        {"runtime error in Main", lsError},
        {"Compile failed: 2 unit(s) have errors.", lsError},
        {"Derleme başarısız: 2 unit hatalı.", lsError},
        {"[Derleme] Hatası: x", lsError},
        {"MyError: x", lsInfo},
    };
    for (const auto &c : cases) {
        const TVdTranslatedLog log = TranslateRuntimeError(QString::fromUtf8(c.text));
        EXPECT_EQ(log.Severity, c.severity) << c.text;
        // An information line must pass through untouched: the summary equals the input and no
        // position is reported.
        if (c.severity == lsInfo) {
            EXPECT_EQ(log.Summary, QString::fromUtf8(c.text));
            EXPECT_TRUE(log.Position.isEmpty());
        }
    }
}

TEST(ErrorTranslator, SourcePositionInWords)
{
    const struct {
        const char *text;
        const char *english;
        const char *turkish;
        // Row and column are 0 unless both parts are numbers. For "a,b" the words are still
        // formatted as they stand, but there is no number to hand back.
        int row;
        int col;
    } cases[] = {
        {"x.\r\nSource position: 12,5\r\nPosition: 12, 5", "Line 12, column 5", "Satır 12, Sütun 5", 12, 5},
        {"Source position: 7", "Position 7", "Konum 7", 0, 0},
        {"Source position:   ", "", "", 0, 0},
        {"no position", "", "", 0, 0},
        {"Source position: a,b", "Line a, column b", "Satır a, Sütun b", 0, 0},
    };
    for (const auto &c : cases) {
        // Starts at -1, a value no case expects, so that the zeros checked below prove the
        // function wrote them.
        int row = -1;
        int col = -1;
        {
            // The inner block ends the English pin before the Turkish one is made, so the two
            // never overlap.
            TPinnedUiLanguage english(English());
            EXPECT_EQ(FormatSourcePosition(QString::fromUtf8(c.text), row, col), QString::fromUtf8(c.english)) << c.text;
        }
        EXPECT_EQ(row, c.row) << c.text;
        EXPECT_EQ(col, c.col) << c.text;
        TPinnedUiLanguage turkish(Turkish());
        // Called without row and column here, for callers that need only the words.
        EXPECT_EQ(FormatSourcePosition(QString::fromUtf8(c.text)), QString::fromUtf8(c.turkish)) << c.text;
    }
}

TEST(ErrorTranslator, SourceLines)
{
    const QString source = QStringLiteral("first\r\n  second  \rthird\nfourth");
    // The blanks around the line are trimmed, which is why the two on each side are not expected.
    EXPECT_EQ(GetSourceLine(source, 2), "second");
    EXPECT_EQ(GetSourceLine(source, 3), "third"); // a lone CR breaks a line
    EXPECT_EQ(GetSourceLine(source, 4), "fourth");
    // Numbers outside the text answer an empty string. Zero matters in particular, because it is
    // the row FormatSourcePosition gives for a text without a usable position.
    EXPECT_EQ(GetSourceLine(source, 5), "");
    EXPECT_EQ(GetSourceLine(source, 0), "");
    EXPECT_EQ(GetSourceLine(source, -1), "");
    EXPECT_EQ(GetSourceLine(QString(), 1), "");
}

TEST(ErrorTranslator, CompileErrorsOfRealUnits)
{
    TPinnedUiLanguage english(English());
    // Used twice: compiled to get the engine's message, then handed to the translator, which takes
    // the quoted source line from it. Both must be the same text or the quoted line would not
    // belong to the error.
    const char *syntax = "var x;\nbegin\n  x := ;\nend.";
    const QString syntaxText = EngineErrorOf(syntax);
    ASSERT_TRUE(syntaxText.contains(QStringLiteral("Source position: 3,8"))) << qPrintable(syntaxText);
    // Fixes the full layout: unit name, explanation, position in brackets, the trimmed source
    // line, then the raw text. Column 8 of "  x := ;" is the semicolon found where a value should
    // be.
    EXPECT_EQ(TranslateCompileError(QStringLiteral("Main"), syntaxText, QString::fromUtf8(syntax)),
              QStringLiteral("Unit \"Main\": Syntax error. Check for a missing semicolon, parenthesis, or begin/end. "
                             "(Line 3, column 8)\n  Source line 3: x := ;\nTechnical detail: ") +
                  syntaxText);

    const struct {
        const char *source;
        const char *explanation;
    } cases[] = {
        {"var a;\nvar a;\nbegin\nend.", "The same name is declared more than once"},
        {"var a;\nbegin\n  a := IntToStr();\nend.", "The method call is missing parameters."},
        {"const c = 1;\nbegin\n  c := 2;\nend.", "This target cannot be assigned"},
        {"var a;\nbegin\n  a := StrToBool('x');\nend.", "An unknown method is called"},
    };
    for (const auto &c : cases) {
        const QString text = EngineErrorOf(c.source);
        const QString translated = TranslateCompileError(QStringLiteral("Main"), text, QString::fromUtf8(c.source));
        EXPECT_TRUE(translated.startsWith(QStringLiteral("Unit \"Main\": ") + QString::fromUtf8(c.explanation)))
            << qPrintable(translated);
        // Start and end are checked and the middle is left free, so these cases do not depend on
        // the exact position the engine reports.
        EXPECT_TRUE(translated.endsWith(QStringLiteral("Technical detail: ") + text)) << qPrintable(translated);
    }

    // No phrase: the raw text and the position, no technical detail.
    const char *unknown = "var a;\nbegin\n  a := 1;\n  a:=b;\nend.";
    const QString unknownText = EngineErrorOf(unknown);
    EXPECT_EQ(TranslateCompileError(QStringLiteral("Main"), unknownText, QString::fromUtf8(unknown)),
              QStringLiteral("Unit \"Main\": ") + unknownText + QStringLiteral(" (Line 4, column 7)\n  Source line 4: a:=b;"));
}
