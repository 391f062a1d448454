/*
 * Takes the system globals from their own header when the include path has it, and otherwise
 * defines a small class around one project folder path. SetProjectIdentity sets that path below
 * Assets/Projects in the user's documents, CurrentAppFilesPath hands it out, and ResetProjectState
 * empties it, after which the root folder is handed out instead.
 */
#pragma once
// Temporary: the system globals as the host uses them, until they land.

#if __has_include("Vd.SystemGlobals.h")
#include "Vd.SystemGlobals.h"
#else
#include <QDir>
#include <QStandardPaths>
#include <QString>

class TVdSystemGlobals {
public:
    static void SetProjectIdentity(const QString &firm, const QString &project, const QString &)
    {
        // Firm "A" with an empty project gives <root>/A/UnknownProject, so the path keeps both
        // levels.
        Folder() = QDir(Root()).filePath(firm.isEmpty() ? QStringLiteral("UnknownFirm") : firm) + QLatin1Char('/')
                   + (project.isEmpty() ? QStringLiteral("UnknownProject") : project);
        QDir().mkpath(Folder());
    }
    static void SetUserIdentity(const QString &, const QString &, int) {}
    static void ResetProjectState() { Folder().clear(); }
    static QString CurrentAppFilesPath()
    {
        const QString path = Folder().isEmpty() ? Root() : Folder();
        QDir().mkpath(path);
        return path + QLatin1Char('/');
    }

private:
    static QString Root()
    {
        return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("Assets/Projects"));
    }
    static QString &Folder()
    {
        static QString folder;
        return folder;
    }
};
#endif
