/*
 * Makes a dark and a light style book, owned by the form, on top of the base form's content and
 * fills each from its own file in Documents.
 */
#include "Vd.LegacyForms.Style.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

void TvdStyleForm::LoadStyleBook(TStyleBook *book, const QString &fileName)
{
    if (!book)
        return;
    const QString path =
        QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(fileName);
    // isFile is false for a folder of that name too, so only a file reaches LoadFromFile.
    if (!QFileInfo(path).isFile())
        return;
    try {
        book->LoadFromFile(path);
    } catch (const Exception &) {
        // An unreadable style file is as good as none.
    }
}

void TvdStyleForm::InitializeContent()
{
    TFrmVandrelBasisForm::InitializeContent();
    DarkSB = new TStyleBook(this);
    DarkSB->SetName(QStringLiteral("DarkSB"));
    LoadStyleBook(DarkSB, QStringLiteral("VdDarkStyle.style"));
    LightSB = new TStyleBook(this);
    LightSB->SetName(QStringLiteral("LightSB"));
    LoadStyleBook(LightSB, QStringLiteral("VdLightStyle.style"));
    SetClientWidth(355);
}
