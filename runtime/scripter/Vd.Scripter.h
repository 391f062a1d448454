#pragma once
// TVdScripter: the engine's scripter as the runtime uses it. Variables must be declared and
// Boolean operators stop early; each unit that comes without a language tag gets the dialect
// its keywords point to, and units the engine makes by itself (the temporary unit of an
// event's inline code, for one) take the dialect of the unit that is current.

#include "diScripter.h"

#include <QString>

enum TVdScriptLanguage { slMirovan, slMRVPascal, slBasic };

class TVdScripter : public TdiCustomScripter {
public:
    TVdScripter();

    QString ClassName() const override { return QStringLiteral("TVdScripter"); }

    // The dialect a text is written in, by counting characteristic keywords (whole words,
    // ignoring case, each counted once): Basic only when it outnumbers both others, then
    // Pascal when it outnumbers Mirovan, else Mirovan (also for a text with no keyword).
    // Comments and strings count like code.
    static TVdScriptLanguage DetectLanguage(const QString &sourceCode);
    // The dialect the runtime gives a project unit: Pascal for a unit with a form design or a
    // class directive ("{$CLASS" and a blank, any case), else DetectLanguage's.
    static TVdScriptLanguage ProjectUnitLanguage(const QString &sourceCode, bool hasDesign);
    // The unit class of a dialect.
    static TdiScriptClass ScriptClassOf(TVdScriptLanguage language);
    // The dialect of a unit (Mirovan for a plain unit).
    static TVdScriptLanguage LanguageOf(const TdiDirova *script);

    // A new unit in the dialect DetectLanguage finds, holding sourceCode. The caller names it.
    TdiDirova *AddScript(const QString &sourceCode);
    // A new unit of the given dialect, holding sourceCode.
    TdiDirova *AddScriptOf(TVdScriptLanguage language, const QString &sourceCode);

    void InitScriptClass() override;
    // The class of the current unit when it is a dialect's, else Mirovan.
    TdiScriptClass GetScriptClass() override;
};
