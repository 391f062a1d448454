// The program's form seams: pictures from web addresses, files and asset names, the image
// picker through the file dialog seam, and the scanner that tells the user it is unavailable.

#include "Vd.FormSeams.h"

#include "EngineTexts.h"
#include "PlatformStandIn.h"

#include "FMX.Dialogs.h"
#include "FMX.Forms.h"
#include "FMX.Graphics.h"
#include "FMX.Objects.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

using Reply = TPlatformStandIn::Reply;

QByteArray PngBytes(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

void WriteFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

class TChosenFile : public IFileDialogs {
public:
    explicit TChosenFile(QString answer) : Answer(std::move(answer)) {}
    QString AskSaveFileName(const TSaveDialogRequest &) override { return QString(); }
    QString AskOpenFileName(const TSaveDialogRequest &request) override
    {
        Filters << request.Filter;
        return Answer;
    }
    QString Answer;
    QStringList Filters;
};

} // namespace

// Each source loads the picture it names, or nothing: a web address (only a 200 reply), a file,
// an asset name through the resolver (a file URL or a web address), and never a resolved address
// of another kind or a file that is no picture.
TEST(FormSeams, PicturesLoadFromAddressesFilesAndAssetNames)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("logo.png");
    WriteFile(picture, PngBytes(3, 2));
    const QString text = dir.filePath("notes.txt");
    WriteFile(text, "not a picture");
    TPlatformStandIn server;
    server.Script("GET", "Pic", Reply{200, PngBytes(5, 4), 0, "image/png"});
    server.Script("GET", "Gone", Reply{404, "no", 0, "text/plain"});

    const auto resolver = [&](const QString &name) -> QString {
        if (name == "logo")
            return QUrl::fromLocalFile(picture).toString();
        if (name == "remote")
            return server.BaseUrl() + "/Pic";
        if (name == "notes")
            return QUrl::fromLocalFile(text).toString();
        if (name == "odd")
            return "ftp://example.invalid/x.png";
        return QString();
    };
    const struct {
        QString Source;
        int Width; // 0: nothing loads
    } cases[] = {
        {server.BaseUrl() + "/Pic", 5}, {server.BaseUrl() + "/Gone", 0}, {picture, 3}, {text, 0},
        {"logo", 3},                    {" remote ", 5},                  {"notes", 0}, {"odd", 0},
        {"unknown", 0},                 {"", 0},
    };
    for (const auto &c : cases) {
        TBitmap bitmap;
        EXPECT_EQ(TVdFormSeams::LoadPicture(c.Source, &bitmap, resolver), c.Width > 0) << c.Source.toStdString();
        EXPECT_EQ(bitmap.GetWidth(), c.Width) << c.Source.toStdString();
    }
    TBitmap bitmap;
    EXPECT_FALSE(TVdFormSeams::LoadPicture("logo", &bitmap, {})); // no project host
    EXPECT_FALSE(TVdFormSeams::LoadPicture(picture, nullptr, resolver));
}

// The picker asks through the file dialog seam; a cancel keeps the image, a chosen picture
// replaces it, and a chosen file that is no picture raises instead of passing silently.
TEST(FormSeams, ThePickerAsksThroughTheFileDialogSeam)
{
    QTemporaryDir dir;
    const QString picture = dir.filePath("chosen.png");
    WriteFile(picture, PngBytes(6, 3));
    const QString text = dir.filePath("chosen.txt");
    WriteFile(text, "text");
    auto form = std::make_unique<TForm>(nullptr);
    auto *image = new TImage(form.get());

    auto dialogs = std::make_shared<TChosenFile>(QString());
    SetFileDialogs(dialogs);
    TVdFormSeams::PickImage(form.get(), image);
    EXPECT_TRUE(image->Bitmap()->IsEmpty());
    ASSERT_EQ(dialogs->Filters.size(), 1);
    EXPECT_TRUE(dialogs->Filters[0].contains("*.png"));

    dialogs->Answer = picture;
    TVdFormSeams::PickImage(form.get(), image);
    EXPECT_EQ(image->Bitmap()->GetWidth(), 6);

    dialogs->Answer = text;
    EXPECT_THROW(TVdFormSeams::PickImage(form.get(), image), Exception);
    EXPECT_EQ(image->Bitmap()->GetWidth(), 6);
    SetFileDialogs(nullptr);
}

TEST(FormSeams, TheScannerSaysItIsUnavailableAndDeliversNothing)
{
    TAnsweringDialogs dialogs;
    auto form = std::make_unique<TForm>(nullptr);
    auto *target = new TComponent(form.get());
    TVdFormSeams::ScanBarcode(nullptr, target, QString());
    TVdFormSeams::ScanBarcode(form.get(), nullptr, QString());
    EXPECT_TRUE(dialogs.Shown.isEmpty());
    TVdFormSeams::ScanBarcode(form.get(), target, QStringLiteral("AfterScan"));
    EXPECT_EQ(dialogs.Shown, QStringList{TVdFormSeams::ScannerUnavailableText()});
}
