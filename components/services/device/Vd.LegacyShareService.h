#pragma once
// TvdShareService: collects files, pictures and texts and offers them through the system's share
// sheet (the framework's share service), anchored at a control of the script's form.
//
// File names: one that starts with the path separator, or any name while AssetsRootPath is
// empty, is used as it is; any other is joined to AssetsRootPath.

#include "FMX.Controls.h"
#include "FMX.MediaLibrary.Actions.h"

#include <QPointer>

class TBitmap;

class TvdShareService : public QObject, public TObject {
    Q_OBJECT
    Q_PROPERTY(QString AssetsRootPath READ AssetsRootPath WRITE SetAssetsRootPath)
    Q_PROPERTY(TControl *ShareControl READ ShareControl WRITE SetShareControl)

public:
    Q_INVOKABLE TvdShareService() = default;
    QString ClassName() const override { return QStringLiteral("TvdShareService"); }

    QString AssetsRootPath() const { return FAssetsRootPath; }
    void SetAssetsRootPath(const QString &path) { FAssetsRootPath = path; }
    TControl *ShareControl() const { return FShareControl; }
    void SetShareControl(TControl *control) { FShareControl = control; }

    Q_INVOKABLE void AddFile(const QString &AFileName);
    // A copy of the picture; nil is ignored.
    Q_INVOKABLE void AddImage(TBitmap *AImage);
    Q_INVOKABLE void AddText(const QString &AText);
    Q_INVOKABLE void Clear() { FShareItems = {}; }
    // Offers the items; nothing happens on a machine without a share service.
    Q_INVOKABLE void Share();
    Q_INVOKABLE void ShareText(const QString &AText);
    // The type text does not change what is shared.
    Q_INVOKABLE void ShareFile(const QString &AFilePath, const QString &AMime);

    const TShareItems &Items() const { return FShareItems; }
    QString ResolvePath(const QString &fileName) const;

private:
    QString FAssetsRootPath;
    QPointer<TControl> FShareControl; // not owned; nil once freed
    TShareItems FShareItems;
};
