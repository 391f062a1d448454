#pragma once
// TVdScriptValidator: finds member accesses ("Name.Member") whose member no script-visible
// class and no project unit declares, before a project is compiled, and reports each with its
// unit and line.
//
// The check is textual (regular expressions over the source with its strings and comments
// blanked) and lenient: outside unit-qualified accesses a member is reported only when its name
// is known nowhere. Strings and comments are those of the unit's own dialect (a Pascal unit's
// brace comments, a Basic unit's apostrophe comments and double-quoted strings), so text inside
// them is never reported. The forms without a dialect take the one the unit's keywords point to
// (TVdScripter::ProjectUnitLanguage without a design); a text they leave to Mirovan is read with
// Mirovan's lexis only when it looks brace-style, else with Pascal's.
//
// Calling order: BuildKnownIdentifiers once per prepared scripter (the runtime's Prepare), then
// RegisterUserDeclaredNames for every unit, then FindUnknownMembers per unit. The last two do
// nothing before the first BuildKnownIdentifiers. The tables are process-wide; main thread only.

#include "Vd.Scripter.h"

#include <QString>
#include <QStringList>

class TdiCustomScripter;

class TVdScriptValidator {
public:
    TVdScriptValidator() = delete;

    // Empties the tables and fills the known members with the name of every property and method
    // of every class registered in scripter.
    static void BuildKnownIdentifiers(TdiCustomScripter *scripter);

    // Adds the routine, variable and constant names the unit declares to the known members and
    // to the unit's own declarations.
    static void RegisterUserDeclaredNames(const QString &unitName, const QString &source);
    static void RegisterUserDeclaredNames(const QString &unitName, const QString &source, TVdScriptLanguage language);

    // Appends one Turkish report line per unknown member to result:
    //   "Tanımsız property/metot: Q.M  (Unit 'U', satır N)" for a unit-qualified access or an
    //   access through a variable of a declared T... type (Q is then the type name);
    //   "Tanımsız property/metot: 'M'  (Unit 'U', satır N)" for any other access.
    // The same report key (qualifier and member, or the member alone, ignoring case) is reported
    // once per call, at its first line.
    static void FindUnknownMembers(const QString &unitName, const QString &source, QStringList &result);
    static void FindUnknownMembers(const QString &unitName, const QString &source, QStringList &result,
                                   TVdScriptLanguage language);

    // The text with every character of a string literal or comment (delimiters included)
    // replaced by a space, LF excepted: lengths, positions and line numbers stay.
    static QString StripStringsAndComments(const QString &source);
    static QString StripStringsAndComments(const QString &source, TVdScriptLanguage language);

    // True once BuildKnownIdentifiers has run in this process.
    static bool Primed();
};
