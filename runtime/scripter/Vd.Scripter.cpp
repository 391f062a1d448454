/*
 * Decides which dialect a unit of script text belongs to and creates the unit from that dialect's
 * engine class. Text becomes a language by keyword counting or by the project rules, ScriptClassOf
 * turns the language into a class, and AddScriptOf makes the unit and fills it. GetScriptClass
 * goes the other way round, reading the language back from the current unit so that a new one
 * matches it.
 */
#include "Vd.Scripter.h"

#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"

#include <QRegularExpression>

#include <array>

namespace {

struct TKeywordGroup {
    TVdScriptLanguage Language;
    std::array<const char *, 4> Patterns; // nullptr ends a shorter group
};

constexpr TKeywordGroup kKeywordGroups[] = {
    {slBasic, {R"(\bsub\b)", R"(\bdim\b)", R"(\belseif\b)", R"(\bimports\b)"}},
    {slMirovan, {R"(\bvoid\b)", nullptr, nullptr, nullptr}},
    {slMRVPascal, {R"(\bbegin\b)", R"(\bprocedure\b)", nullptr, nullptr}},
};

// The patterns compiled once, in the order of kKeywordGroups.
struct TCompiledGroup {
    TVdScriptLanguage Language;
    std::vector<QRegularExpression> Patterns;
};

const std::vector<TCompiledGroup> &CompiledGroups()
{
    static const std::vector<TCompiledGroup> groups = [] {
        std::vector<TCompiledGroup> result;
        for (const TKeywordGroup &group : kKeywordGroups) {
            TCompiledGroup compiled{group.Language, {}};
            // An empty slot has to be skipped: a null pointer would become an empty pattern, which
            // matches every text and would give Mirovan three free counts.
            for (const char *pattern : group.Patterns)
                if (pattern)
                    compiled.Patterns.emplace_back(QString::fromLatin1(pattern),
                                                   QRegularExpression::CaseInsensitiveOption);
            result.push_back(std::move(compiled));
        }
        return result;
    }();
    return groups;
}

} // namespace

TVdScripter::TVdScripter()
    // The first unit is made inside the base constructor, before GetScriptClass can answer:
    // it is a Mirovan unit, as GetScriptClass would say with no current unit.
    : TdiCustomScripter(TdiMRVScript::ScriptClass())
{
    OptionExplicit = true;
    ShortBooleanEval = true;
}

void TVdScripter::InitScriptClass()
{
    TdiCustomScripter::InitScriptClass();
    FScriptClass = {}; // the plain unit class; GetScriptClass decides for every new unit
}

TdiScriptClass TVdScripter::GetScriptClass()
{
    const TdiDirova *current = CurrentScript();
    return ScriptClassOf(current ? LanguageOf(current) : slMirovan);
}

TVdScriptLanguage TVdScripter::DetectLanguage(const QString &sourceCode)
{
    // Indexed by the enum's values 0 to 2, so a further dialect needs a larger array.
    int counts[3] = {0, 0, 0};
    for (const TCompiledGroup &group : CompiledGroups())
        for (const QRegularExpression &pattern : group.Patterns)
            if (pattern.match(sourceCode).hasMatch())
                ++counts[group.Language];
    const int basic = counts[slBasic];
    const int mirovan = counts[slMirovan];
    const int pascal = counts[slMRVPascal];
    // Ties fall through: "sub" with "begin" counts 1 to 1, so Basic is passed over and Pascal wins
    // 1 to 0 against Mirovan, while "void" with "begin" stays Mirovan.
    if (basic > mirovan && basic > pascal)
        return slBasic;
    if (pascal > mirovan)
        return slMRVPascal;
    return slMirovan;
}

TVdScriptLanguage TVdScripter::ProjectUnitLanguage(const QString &sourceCode, bool hasDesign)
{
    // The search ignores comment marks, so a directive that RewriteUnitDirectives has turned into
    // "//{$CLASS TFoo}" still makes the unit Pascal.
    static const QRegularExpression classDirective(QStringLiteral(R"(\{\$CLASS\s)"),
                                                   QRegularExpression::CaseInsensitiveOption);
    if (hasDesign || classDirective.match(sourceCode).hasMatch())
        return slMRVPascal;
    return DetectLanguage(sourceCode);
}

TdiScriptClass TVdScripter::ScriptClassOf(TVdScriptLanguage language)
{
    switch (language) {
    case slMRVPascal:
        return TdiMRVPascalScript::ScriptClass();
    case slBasic:
        return TdiBasicScript::ScriptClass();
    case slMirovan:
        break;
    }
    return TdiMRVScript::ScriptClass();
}

// A null script fails both casts and counts as Mirovan.
TVdScriptLanguage TVdScripter::LanguageOf(const TdiDirova *script)
{
    if (dynamic_cast<const TdiBasicScript *>(script))
        return slBasic;
    if (dynamic_cast<const TdiMRVPascalScript *>(script))
        return slMRVPascal;
    return slMirovan;
}

TdiDirova *TVdScripter::AddScript(const QString &sourceCode)
{
    return AddScriptOf(DetectLanguage(sourceCode), sourceCode);
}

TdiDirova *TVdScripter::AddScriptOf(TVdScriptLanguage language, const QString &sourceCode)
{
    // The dialect is fixed here, because it is the unit's C++ class; setting other text later does
    // not change what LanguageOf answers.
    TdiDirova *script = AddScriptOfClass(ScriptClassOf(language));
    script->SetSourceText(sourceCode);
    return script;
}
