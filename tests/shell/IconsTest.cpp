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

// Checks the icons from path text to drawn pixels, and the logo from both its sources. The icon
// test puts the whole set on one form, compares each figure with a table in enum order, then grabs
// the form and counts accent pixels cell by cell. One index picks the icon, its table row and its
// cell, so the enum order matters throughout. The logo tests load the picture from the resources
// and, separately, build folder trees in temporary directories to see which file the search picks.
TEST(Icons, EveryIconReadsAndDrawsInItsCell)
{
    // Seven columns and the three rows of the form's height give 21 cells, one for each icon in
    // the table; a 22nd icon would land in a fourth row, outside the form.
    constexpr int cell = 56, perRow = 7;
    TForm form;
    form.SetClientSize(cell * perRow, cell * 3);
    form.Fill()->SetKind(TBrushKind::Solid);
    form.Fill()->SetColor(ShellColors::White);
    std::vector<TPath *> icons;
    for (int i = 0; i < AppIconCount; ++i) {
        // The column is the remainder and the row the whole quotient: icon 9 is in column 2 of row
        // 1, so its cell starts at 112, 56. The icon fills 32 x 32 of the cell and leaves 12 on
        // each side.
        const float x = float(i % perRow * cell), y = float(i / perRow * cell);
        TPath *icon = CreateIcon(&form, &form, TAppIcon(i), TRectF(x + 12, y + 12, x + 44, y + 44), ShellColors::Accent, 2);
        EXPECT_FALSE(icon->Data()->IsEmpty()) << i;
        EXPECT_EQ(icon->Data()->GetData().isEmpty(), false) << i;
        icons.push_back(icon);
    }
    // Every icon draws the figure of the set, in the set's order.
    const struct {
        TAppIcon icon;
        const char *path;
    } expected[] = {
        {TAppIcon::aiEye, "M 2,12 C 6,5 18,5 22,12 C 18,19 6,19 2,12 Z M 9,12 C 9,8 15,8 15,12 C 15,16 9,16 9,12 Z"},
        {TAppIcon::aiEyeOff, "M 3,3 L 21,21 M 5,7 C 3,9 2,12 2,12 C 6,19 18,19 22,12 C 21,10 19,8 17,7 M 10,6 C 14,5 19,7 22,12 M 9,10 C 8,14 12,17 16,15"},
        {TAppIcon::aiLock, "M 7,10 L 7,7 C 7,2 17,2 17,7 L 17,10 M 5,10 L 19,10 L 19,21 L 5,21 Z M 12,14 L 12,17"},
        {TAppIcon::aiMail, "M 3,5 L 21,5 L 21,19 L 3,19 Z M 3,7 L 12,14 L 21,7"},
        {TAppIcon::aiUser, "M 12,12 C 7,12 7,4 12,4 C 17,4 17,12 12,12 Z M 3,22 C 3,15 21,15 21,22"},
        {TAppIcon::aiShield, "M 12,2 L 21,6 L 20,14 C 19,19 15,22 12,23 C 9,22 5,19 4,14 L 3,6 Z M 8,12 L 11,15 L 17,9"},
        {TAppIcon::aiArrowLeft, "M 20,12 L 4,12 M 10,6 L 4,12 L 10,18"},
        {TAppIcon::aiCheck, "M 5,12 L 10,17 L 20,7"},
        {TAppIcon::aiGrid, "M 3,3 L 10,3 L 10,10 L 3,10 Z M 14,3 L 21,3 L 21,10 L 14,10 Z M 3,14 L 10,14 L 10,21 L 3,21 Z M 14,14 L 21,14 L 21,21 L 14,21 Z"},
        {TAppIcon::aiHeart, "M 12,21 C 10,19 3,15 3,9 C 3,3 10,2 12,7 C 14,2 21,3 21,9 C 21,15 14,19 12,21 Z"},
        {TAppIcon::aiBell, "M 4,17 C 6,15 7,14 7,10 C 7,3 17,3 17,10 C 17,14 18,15 20,17 Z M 10,20 C 11,22 13,22 14,20"},
        {TAppIcon::aiClock, "M 12,2 C 6.5,2 2,6.5 2,12 C 2,17.5 6.5,22 12,22 C 17.5,22 22,17.5 22,12 C 22,6.5 17.5,2 12,2 Z M 12,6 L 12,12 L 16,14"},
        {TAppIcon::aiSearch, "M 10.5,3 C 6.4,3 3,6.4 3,10.5 C 3,14.6 6.4,18 10.5,18 C 14.6,18 18,14.6 18,10.5 C 18,6.4 14.6,3 10.5,3 Z M 16,16 L 21,21"},
        {TAppIcon::aiPlus, "M 12,4 L 12,20 M 4,12 L 20,12"},
        {TAppIcon::aiChevron, "M 9,4 L 17,12 L 9,20"},
        {TAppIcon::aiStar, "M 12,3 L 14.9,9 L 21,9.9 L 16.5,14.3 L 17.6,20.5 L 12,17.6 L 6.4,20.5 L 7.5,14.3 L 3,9.9 L 9.1,9 Z"},
        {TAppIcon::aiLogout, "M 13,4 L 20,4 L 20,20 L 13,20 M 3,12 L 15,12 M 11,8 L 15,12 L 11,16"},
        {TAppIcon::aiSparkle, "M 12,3 L 14,10 L 21,12 L 14,14 L 12,21 L 10,14 L 3,12 L 10,10 Z"},
        {TAppIcon::aiRefresh, "M 17.65,6.35 C 16.2,4.9 14.21,4 12,4 C 7.58,4 4.01,7.58 4.01,12 C 4.01,16.42 7.58,20 12,20 C 15.73,20 18.84,17.45 19.73,14 L 17.65,14 C 16.83,16.33 14.61,18 12,18 C 8.69,18 6,15.31 6,12 C 6,8.69 8.69,6 12,6 C 13.66,6 15.14,6.69 16.22,7.78 L 13,11 L 20,11 L 20,4 Z"},
        {TAppIcon::aiTrash, "M 4,7 L 20,7 M 9,7 L 9,4 L 15,4 L 15,7 M 7,7 L 8,21 L 16,21 L 17,7 M 10,11 L 10,17 M 14,11 L 14,17"},
        {TAppIcon::aiKey, "M 12.4,8 C 12.4,5.99 14.01,4.4 16,4.4 C 17.99,4.4 19.6,5.99 19.6,8 C 19.6,10.01 17.99,11.6 16,11.6 C 14.01,11.6 12.4,10.01 12.4,8 Z M 13.6,10.4 L 4.5,19.5 M 7.7,16.3 L 9.9,18.5 M 4.5,19.5 L 6.6,21.6"},
    };
    // Stops the test on a mismatch, because the loop below indexes the table up to AppIconCount
    // and would read past the end of a shorter one.
    ASSERT_EQ(std::size(expected), size_t(AppIconCount));
    for (int i = 0; i < AppIconCount; ++i) {
        EXPECT_EQ(expected[i].icon, TAppIcon(i)) << i;
        EXPECT_EQ(IconPathData(expected[i].icon), QString::fromLatin1(expected[i].path)) << i;
        TPathData figure;
        // The expected text goes through TPathData as well, so both sides are compared in the form
        // GetData gives back.
        figure.SetData(QString::fromLatin1(expected[i].path));
        EXPECT_EQ(icons[i]->Data()->GetData(), figure.GetData()) << i;
    }
    form.Show();
    const QImage image = GrabForm(form, QStringLiteral("icons"));
    for (int i = 0; i < AppIconCount; ++i) {
        const QRect area(i % perRow * cell, i / perRow * cell, cell, cell);
        // Asking for more than 30 matches keeps a few stray pixels from passing as a drawn icon.
        EXPECT_GT(CountNear(image, area, ShellColors::Accent, 40), 30) << "icon " << i << " draws nothing";
    }

    // Swapping the eye for the crossed eye changes only the figure.
    SetIconPath(icons[0], TAppIcon::aiEyeOff);
    // The table check above has shown that index 0 is the eye and that enum values equal
    // positions, so the untouched crossed eye serves as the reference.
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

// Creates the folders first, since opening a file for writing does not make them. The file stays
// empty, so the search has only its path to go by. A failed ASSERT leaves only this helper, and
// the calling test runs on.
void Touch(const QString &path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// Files are added from the lowest priority to the highest and none is removed, so each new result
// shows that its place outranks those before it.
TEST(Logo, FileSearchOrderAndProjectAssetsAreNeverUsed)
{
    QTemporaryDir root;
    // The executable's folder and Resources are siblings under App, so the search has to climb one
    // level from the folder it is given.
    const QString bundle = root.path() + "/App", exe = bundle + "/MacOS", docs = root.path() + "/Docs";
    const QString name = QStringLiteral("Logos/logo.png");
    QDir().mkpath(exe);
    EXPECT_EQ(FindLogoFile(name, exe, docs), QString());

    Touch(docs + "/Brand/logo.png");
    EXPECT_EQ(FindLogoFile(name, exe, docs), docs + "/Brand/logo.png");
    Touch(bundle + "/Resources/logo.png");
    EXPECT_EQ(FindLogoFile(name, exe, docs), bundle + "/Resources/logo.png");
    // Only this place keeps the Logos folder of the requested name; the others hold the bare file
    // name.
    Touch(bundle + "/Resources/StartUp/Logos/logo.png");
    // The trailing slash must neither spoil the climb to App nor show up in the returned path.
    EXPECT_EQ(FindLogoFile(name, exe + "/", docs), bundle + "/Resources/StartUp/Logos/logo.png");
    Touch(exe + "/Assets/logo.png");
    EXPECT_EQ(FindLogoFile(name, exe, docs), exe + "/Assets/logo.png");

    // A logo that exists only inside a project's asset folder is never taken.
    QTemporaryDir other;
    // The project folder itself is passed as the documents folder, with the logo directly in it;
    // only a Brand subfolder would count there.
    const QString projectDocs = other.path() + "/Assets/Projects/P1";
    Touch(projectDocs + "/logo.png");
    EXPECT_EQ(FindLogoFile(name, other.path() + "/nowhere", projectDocs), QString());
}

} // namespace
