#pragma once
// The in-memory project: what the project script service builds and the session manager runs.

#include <QList>
#include <QString>
#include <memory>

class TJSONObject;

struct TVdScriptUnit {
    QString UnitName;
    QString SourceCode;     // empty for a form design without code
    QString DesignResource; // the form design text; empty for units without a form
};

struct TVdProject {
    QString Guid;
    QString FirmGuid;
    QString Name;
    QString Description;
    QList<TVdScriptUnit> Units; // the entry unit "Main" first
    QString SourcePath;         // never filled and never written
};

// "Main" when a unit of that name (any letter case) exists, else the first non-empty unit name.
QString EntryUnitName(const TVdProject &project);

// The project in its file form: Guid, FirmGuid, Name, Description, Units.
std::unique_ptr<TJSONObject> ProjectToJson(const TVdProject &project);

// Writes the projects as one JSON array (ASCII-escaped, UTF-8 with a byte-order mark),
// replacing the file. File-system errors raise EFCreateError.
void SaveProjectsFile(const QString &fileName, const QList<TVdProject> &projects);
