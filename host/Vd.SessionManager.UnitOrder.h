#pragma once
// Preparing a project's units before the session manager validates and loads them.
//
// AddImplicitUses lets a script call into another unit of the project with a qualified name
// (unit, dot, member) without listing that unit: it completes the uses clause. OrderUnits puts
// the units in load order: a unit after those it names in its uses clause (implicit uses
// included) and after those whose form class it mentions; units named "Main" last. Both read
// the text with strings and comments blanked, so a name inside them counts for nothing.

#include "Vd.ProjectCatalog.h"

#include <QList>
#include <QString>

// The text with its uses clause completed by the project units it calls with a qualified name
// (never itself, nor a name it declares as a TvdUnit variable).
QString AddImplicitUses(const QString &source, const QString &unitName, const TVdProject &project);

// Every unit of the project exactly once, records unchanged, in load order.
QList<TVdScriptUnit> OrderUnits(const TVdProject &project);

// The form class a unit's design declares ("object Form2: TForm2" gives TForm2; a design
// without such a line gives "T" + the unit name); empty without a design or for an invalid name.
QString FormClassOf(const TVdScriptUnit &unit);

// The source as the host reads and loads it: no-break spaces become plain spaces.
QString PlainSpaces(const QString &text);
