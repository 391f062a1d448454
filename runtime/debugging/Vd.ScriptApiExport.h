#pragma once
// TVdScriptApiExport: the script-visible component classes of a prepared scripter as one JSON
// document, for a visual designer and for editor completion outside the client.
//
// Only classes whose names carry the product prefix ("TVd", any letter case) and that can be
// placed on a form are described, and of those only what a designer should offer: a filtered
// set of properties (types, allowed values, current and stored defaults, nested settings), the
// common events and the methods with their parameters. Two sources are read: the scripter's
// class registry and the native classes' run-time type information; one throw-away instance of
// each non-form component class supplies current values.
//
// Document: {"classes":[{"name","ancestor","properties":[...],"events":[...],"methods":[...]}]},
// members in that order at every level; the file is compact JSON, ASCII with \u escapes, UTF-8
// with a byte-order mark. Failures (an instance that cannot be made, a file that cannot be
// written) reach the caller as exceptions.

#include "System.JSON.h"

#include <QString>

#include <memory>

class TdiCustomScripter;

class TVdScriptApiExport {
public:
    static std::unique_ptr<TJSONObject> BuildJSON(TdiCustomScripter *scripter);
    // Builds the document and writes it to the file, replacing it.
    static void ExportToFile(TdiCustomScripter *scripter, const QString &fileName);
};
