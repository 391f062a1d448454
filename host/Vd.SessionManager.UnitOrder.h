#pragma once
// Preparing a project's units before the session manager validates and loads them.
//
// AddImplicitUses lets a script call into another unit of the project with a qualified name
// (unit, dot, member) without listing that unit: it completes the uses clause. OrderUnits puts
// the units in load order: a unit after those it names in its uses clause (implicit uses
// included) and after those whose form class it mentions; units named "Main" last. Both read
// the text with strings and comments blanked, so a name inside them counts for nothing.
//
// Opening a project of thousands of units stays near-linear: the unit names and form classes
// are indexed once, each unit's text is read once for its qualifiers and words, and the
// completed text made for the ordering is the one loaded (PrepareUnits).

#include "Vd.ProjectCatalog.h"

#include <QList>
#include <QString>

#include <QHash>

// The project's unit names, indexed for AddImplicitUses.
class TVdUnitNames {
public:
    explicit TVdUnitNames(const TVdProject &project);

private:
    friend QString AddImplicitUses(const QString &, const QString &, const TVdUnitNames &);
    QList<QString> FNames;                          // trimmed, by position in the project
    QHash<QString, QList<qsizetype>> FIdentifiers;  // lower-cased name → positions
    QList<qsizetype> FOthers;                       // names that are no plain identifier ("My.Unit")
};

// The text with its uses clause completed by the project units it calls with a qualified name
// (never itself, nor a name it declares as a TvdUnit variable).
QString AddImplicitUses(const QString &source, const QString &unitName, const TVdUnitNames &names);
QString AddImplicitUses(const QString &source, const QString &unitName, const TVdProject &project);

// A unit ready to load: its record and its text (plain spaces, uses clause completed).
struct TVdLoadUnit {
    TVdScriptUnit Unit;
    QString Text;
};

// Every unit of the project exactly once, in load order, with the text to load.
QList<TVdLoadUnit> PrepareUnits(const TVdProject &project);
// The same order, records unchanged.
QList<TVdScriptUnit> OrderUnits(const TVdProject &project);

// The form class a unit's design declares ("object Form2: TForm2" gives TForm2; a design
// without such a line gives "T" + the unit name); empty without a design or for an invalid name.
QString FormClassOf(const TVdScriptUnit &unit);

// The source as the host reads and loads it: no-break spaces become plain spaces.
QString PlainSpaces(const QString &text);
