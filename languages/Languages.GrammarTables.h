#pragma once
// The dialects' grammars as built tables (see diParser.Built.h), written from the texts of
// Languages.Grammars.h when the program is built.

#include "diParser.Built.h"

extern const diparser::BuiltGrammar MRVGrammarTables;
extern const diparser::BuiltGrammar MRVPascalGrammarTables;
extern const diparser::BuiltGrammar BasicGrammarTables;
