// The stroke icons and the product logo: every icon's path reads and draws, the logo comes from
// the program's resources, and the logo file search keeps its order and never takes a
// project's own asset file.

#include "ShellTestSupport.h"
#include "uAppIcons.h"
#include "uAppUi.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(Icons, EveryIconReadsAndDrawsInItsCell)
{
    constexpr int cell = 56, perRow = 7;
    TForm form;
    form.SetClientSize(cell * perRow, cell * 3);
    form.Fill()->SetKind(TBrushKind::Solid);
    form.Fill()->SetColor(ShellColors::White);
    std::vector<TPath *> icons;
    for (int i = 0; i < AppIconCount; ++i) {
        const float x = float(i % perRow * cell), y = float(i / perRow * cell);
        TPath *icon = CreateIcon(&form, &form, TAppIcon(i), TRectF(x + 12, y + 12, x + 44, y + 44), ShellColors::Accent, 2);
        EXPECT_FALSE(icon->Data()->IsEmpty()) << i;
        EXPECT_EQ(icon->Data()->GetData().isEmpty(), false) << i;
        icons.push_back(icon);
    }
    EXPECT_TRUE(IconPathData(TAppIcon::aiCheck) == QStringLiteral("M 5,12 L 10,17 L 20,7"));
    form.Show();
    const QImage image = GrabForm(form, QStringLiteral("icons"));
    for (int i = 0; i < AppIconCount; ++i) {
        const QRect area(i % perRow * cell, i / perRow * cell, cell, cell);
        EXPECT_GT(CountNear(image, area, ShellColors::Accent, 40), 30) << "icon " << i << " draws nothing";
    }

    // Swapping the eye for the crossed eye changes only the figure.
    SetIconPath(icons[0], TAppIcon::aiEyeOff);
    EXPECT_EQ(icons[0]->Data()->GetData(), icons[int(TAppIcon::aiEyeOff)]->Data()->GetData());
    EXPECT_EQ(icons[0]->Stroke()->GetColor().Value, ShellColors::Accent.Value);
    EXPECT_EQ(icons[0]->Stroke()->GetCap(), TStrokeCap::Round);
}

TEST(Logo, ComesFromTheProgramsResources)
{
    TBitmap bitmap;
    EXPECT_TRUE(LoadLogoResource(&bitmap));
    EXPECT_FALSE(bitmap.IsEmpty());
    EXPECT_FALSE(LoadLogoResource(nullptr));

    TForm form;
    form.SetClientSize(216, 108);
    TImage *logo = CreateLogoImage(&form, &form, TRectF(0, 0, 216, 108));
    EXPECT_FALSE(logo->Bitmap()->IsEmpty());
    EXPECT_FALSE(logo->GetHitTest());
    TImage other(nullptr);
    LoadBrandIcon(&other, TAppBrandIcon::biGoogle); // only the product's own brand has a picture
    EXPECT_TRUE(other.Bitmap()->IsEmpty());
}

void Touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

TEST(Logo, FileSearchOrderAndProjectAssetsAreNeverUsed)
{
    QTemporaryDir root;
    const QString bundle = root.path() + "/App", exe = bundle + "/MacOS", docs = root.path() + "/Docs";
    const QString name = QStringLiteral("Logos/logo.png");
    QDir().mkpath(exe);
    EXPECT_EQ(FindLogoFile(name, exe, docs), QString());

    Touch(docs + "/Brand/logo.png");
    EXPECT_EQ(FindLogoFile(name, exe, docs), docs + "/Brand/logo.png");
    Touch(bundle + "/Resources/logo.png");
    EXPECT_EQ(FindLogoFile(name, exe, docs), bundle + "/Resources/logo.png");
    Touch(bundle + "/Resources/StartUp/Logos/logo.png");
    EXPECT_EQ(FindLogoFile(name, exe + "/", docs), bundle + "/Resources/StartUp/Logos/logo.png");
    Touch(exe + "/Assets/logo.png");
    EXPECT_EQ(FindLogoFile(name, exe, docs), exe + "/Assets/logo.png");

    // A logo that exists only inside a project's asset folder is never taken.
    QTemporaryDir other;
    const QString projectDocs = other.path() + "/Assets/Projects/P1";
    Touch(projectDocs + "/logo.png");
    EXPECT_EQ(FindLogoFile(name, other.path() + "/nowhere", projectDocs), QString());
}

} // namespace
