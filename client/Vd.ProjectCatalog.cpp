/*
 * Turns projects held in memory into JSON and writes them to disk as one array. SaveProjectsFile
 * runs ProjectToJson on each project, has TOwnFile::Claim clear the path and then writes through
 * QSaveFile, so an existing regular file stays in place until the commit succeeds. EntryUnitName
 * stands apart and only reads the project's unit list.
 */
#include "Vd.ProjectCatalog.h"

#include "System.JSON.h"
#include "System.SysUtils.h"
#include "Vd.OwnFile.h"

#include <QSaveFile>

QString EntryUnitName(const TVdProject &project)
{
    QString first;
    for (const TVdScriptUnit &unit : project.Units) {
        // A match wins wherever it stands in the list: units "Form1", "MAIN" give "Main" in this
        // spelling, not "Form1".
        if (SameText(unit.UnitName, QStringLiteral("Main")))
            return QStringLiteral("Main");
        if (first.isEmpty())
            first = unit.UnitName;
    }
    return first;
}

std::unique_ptr<TJSONObject> ProjectToJson(const TVdProject &project)
{
    auto units = std::make_unique<TJSONArray>();
    for (const TVdScriptUnit &unit : project.Units) {
        auto u = std::make_unique<TJSONObject>();
        u->AddPair(QStringLiteral("UnitName"), unit.UnitName)
            .AddPair(QStringLiteral("SourceCode"), unit.SourceCode)
            .AddPair(QStringLiteral("DesignResource"), unit.DesignResource);
        units->Add(std::move(u));
    }
    auto o = std::make_unique<TJSONObject>();
    o->AddPair(QStringLiteral("Guid"), project.Guid)
        .AddPair(QStringLiteral("FirmGuid"), project.FirmGuid)
        .AddPair(QStringLiteral("Name"), project.Name)
        .AddPair(QStringLiteral("Description"), project.Description)
        .AddPair(QStringLiteral("Units"), std::move(units));
    return o;
}

void SaveProjectsFile(const QString &fileName, const QList<TVdProject> &projects)
{
    TJSONArray all;
    for (const TVdProject &p : projects)
        all.Add(ProjectToJson(p));
    // A new regular file: a link in its place goes, never what it points to.
    if (QString reason; !TOwnFile::Claim(fileName, &reason))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, reason));
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
    file.write("\xEF\xBB\xBF");
    file.write(all.ToJSON().toUtf8());
    // QSaveFile remembers a failed write and then refuses to commit, so this one check covers both
    // writes above.
    if (!file.commit())
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\". %2").arg(fileName, file.errorString()));
}
