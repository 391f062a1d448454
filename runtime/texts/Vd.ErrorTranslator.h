#pragma once
// Explains the engine's and the run-time library's English error texts to the script author in
// the UI language, keeping the raw text as technical detail. Stateless.
//
// Phrases are matched on the text with ASCII letters upper-cased (other letters, Turkish ones
// among them, stay as they are), in a fixed order; the first that holds wins.

#include <QString>

enum TVdLogSeverity { lsInfo, lsWarning, lsError };

struct TVdTranslatedLog {
    TVdLogSeverity Severity = lsInfo;
    QString Summary;
    QString Position; // "Line 4, column 7"; empty when the text carries no position
};

// The stages at which the project host reports a failure of its own. Its texts differ by
// language; the stage marker is the same in both, so the translator recognises the stage
// whatever the language (ASCII upper-casing could never turn Turkish prose into the capitals
// a phrase would need).
enum class TVdFailureStage { EngineStart, UnitLoad, ProjectCompile, EntryRun };
QString FailureStageMarker(TVdFailureStage stage);

// Line lineNumber (1-based) of source, trimmed; empty out of range. CR LF and lone CR break
// lines like LF.
QString GetSourceLine(const QString &source, int lineNumber);
// The position after "Source position:" in words ("Line 12, column 5"), with row and column
// (0 when not found).
QString FormatSourcePosition(const QString &text, int &row, int &col);
QString FormatSourcePosition(const QString &text);
// One compile error of a unit: "Unit "Main": <explanation> (<position>)", the offending source
// line and the raw text as detail when a phrase was explained.
QString TranslateCompileError(const QString &unitName, const QString &text, const QString &unitSource);
// An error text (one that carries the word ERROR or HATA) explained; any other text unchanged.
TVdTranslatedLog TranslateRuntimeError(const QString &text);
