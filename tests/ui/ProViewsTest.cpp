// The pro grid (defaults, cell store growth and its limit, the data-set snapshot, clicks), the
// pro image (placeholder, aspect ratio, natural size, reloads), the pro web browser (file loading
// rules, the light view and the real engine) and the pro-records demo project.

#include "PeopleTable.h"
#include "ProFormFixture.h"
#include "SanitizerBuild.h"
#include "UiScriptHost.h"

#include "FakeWebBrowserViews.h"
#include "Vd.ProComponents.Grid.h"
#include "Vd.ProComponents.h"
#include "Vd.ProComponents.Image.h"
#include "Vd.ProComponents.Lists.h"
#include "Vd.ProComponents.ViewSupport.h"
#include "Vd.SystemGlobals.h"

#include "Data.MemTable.h"
#include "FMX.Forms.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QTemporaryDir>

namespace {

class ProViews : public ProFormFixture {
protected:
    // The form's width of 600 is used again by the centring check of the image test, so the two
    // must change together.
    ProViews()
        : ProFormFixture(600, 500)
    {
    }
};

// --- Grid ------------------------------------------------------------------------------------

TEST_F(ProViews, AGridGrowsOnWritesNeverOnReadsAndRefusesWritesBeyondItsLimits)
{
    auto *grid = Add<TVDProGrid>();
    EXPECT_EQ(grid->ColumnCount(), 4);
    EXPECT_EQ(grid->FixedColumns(), 0);
    EXPECT_EQ(grid->RowCount(), 10);
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->Options()->Selection()->Mode(), TUxGridSelectionMode::smSingleCell);
    // No row is selected at first although the column already reads 0, so the row is what tells
    // whether there is a selection.
    EXPECT_EQ(grid->SelectedRow(), -1);
    EXPECT_EQ(grid->SelectedCol(), 0);
    EXPECT_EQ(grid->FixedLayoutFillColor(), TAlphaColor(0xFFEEF2F9));

    // Cells are addressed column first, then row. Column 6 needs seven columns, while row 9 is the
    // last of the ten existing rows, so the grid grows in one direction.
    grid->SetCell(6, 9, "x");
    EXPECT_EQ(grid->ColumnCount(), 7);
    EXPECT_EQ(grid->RowCount(), 10);
    // Reads outside the grid answer with a neutral value, such as an empty text, width 0 or colour
    // 0, and leave the size alone. Otherwise a loop that reads too far would enlarge the grid.
    EXPECT_EQ(grid->GetCell(6, 20), QString());
    EXPECT_EQ(grid->RowCount(), 10);
    EXPECT_FLOAT_EQ(grid->GetColumnWidth(9), 0);
    EXPECT_EQ(grid->GetHorzAlignments(-1, 3), TUxGraphicsTextAlign::gtaLeading);
    EXPECT_EQ(grid->GetCellColor(50, 50), TAlphaColor(0));
    // Negative indexes and counts are ignored without an exception, unlike sizes beyond the upper
    // limits, which raise.
    grid->SetCell(-1, 2, "ignored");
    grid->SetRowCount(-5);
    EXPECT_EQ(grid->RowCount(), 10);
    // Setting the height of row 14 is a write, so it creates the rows up to it: 15 in all.
    grid->SetRowHeights(14, 40);
    EXPECT_EQ(grid->RowCount(), 15);
    EXPECT_EQ(grid->ColumnCount(), 7); // rows only

    // A write far outside raises at once and leaves the grid as it was.
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(grid->SetCell(3, 100000000, "x"), ERangeError);
    // The index kMaxColumns is one too far, since it would need kMaxColumns + 1 columns.
    EXPECT_THROW(grid->SetCellColor(VdProGridLimits::kMaxColumns, 0, TAlphaColor(0xFF000000)), ERangeError);
    EXPECT_THROW(grid->SetColumnCount(5000), ERangeError);
    EXPECT_LT(timer.elapsed(), 5000); // growing to 100,000,000 rows first would take far longer
    // The limit has to be checked before anything is resized, otherwise a refused write would
    // leave a partly grown grid.
    EXPECT_EQ(grid->RowCount(), 15);
    EXPECT_EQ(grid->ColumnCount(), 7);

    grid->GridBeginUpdate();
    grid->GridBeginUpdate();
    EXPECT_EQ(grid->UpdateCount(), 2);
    grid->GridEndUpdate();
    grid->GridEndUpdate();
    // One end more than there were begins. The count must stop at 0, because at -1 the next begin
    // would not open a bracket.
    grid->GridEndUpdate();
    EXPECT_EQ(grid->UpdateCount(), 0);
}

TEST_F(ProViews, ConnectDataSetTakesASnapshotAndClicksRememberTheCell)
{
    TFDMemTable table;
    FillPeople(table);
    auto *grid = Add<TVDProGrid>();
    // Connecting also restyles the grid: it sets column widths and row height and changes the
    // selection from single cells to whole rows.
    grid->ConnectDataSet(&table);
    EXPECT_FLOAT_EQ(grid->GetColumnWidth(0), 25);
    EXPECT_FLOAT_EQ(grid->GetColumnWidth(1), 25);
    EXPECT_FLOAT_EQ(grid->GetColumnWidth(2), 100);
    EXPECT_FLOAT_EQ(grid->GetColumnWidth(3), 100);
    EXPECT_FLOAT_EQ(grid->DefaultRowHeight(), 30);
    EXPECT_EQ(grid->Options()->Selection()->Mode(), TUxGridSelectionMode::smSingleRow);
    EXPECT_EQ(grid->GetCell(0, 0), "name");
    EXPECT_EQ(grid->GetCell(1, 2), "Ankara");
    // Row 0 holds the field names, so the three records fill rows 1 to 3.
    EXPECT_EQ(grid->RowCount(), 4);

    // Changes the first record in the table after connecting. Row 1 of the grid must still show
    // the old city.
    table.First();
    table.Edit();
    table.FieldByName("city")->SetAsString("Van");
    table.Post();
    EXPECT_EQ(grid->GetCell(1, 1), QString::fromUtf8("İzmir")); // a snapshot

    int seenRow = 0, seenCol = 0;
    TObject *sender = nullptr;
    // The event calls a method on an object, so the probe carries pointers to the test's local
    // variables. It reads the selection during the event, which shows that the grid stores the
    // cell before it calls the handler.
    struct TProbe {
        int *row, *col;
        TObject **sender;
        TVDProGrid *grid;
        void Clicked(TObject *s)
        {
            *row = grid->SelectedRow();
            *col = grid->SelectedCol();
            *sender = s;
        }
    } probe{&seenRow, &seenCol, &sender, grid};
    grid->SetOnCellClick(TNotifyEvent::Bind<&TProbe::Clicked>(&probe));
    // Calls the handler of the inner grid directly, as a click on column 2, row 5 would. The row
    // lies beyond the four filled ones and is recorded all the same.
    grid->Grid()->OnCellClick()(grid->Grid(), 2, 5);
    EXPECT_EQ(seenCol, 2);
    EXPECT_EQ(seenRow, 5);
    // The handler receives the outer grid as sender, although the click came from the inner one.
    EXPECT_EQ(sender, grid);
}

TEST_F(ProViews, GridScriptMembers)
{
    TUiScriptHost host;
    host.Run(QStringLiteral("var F: TForm; G: TVDProGrid; B: TVdProLabel;\n"
                            "begin\n  F := TForm.Create(nil); ShowMessage(F);\n"
                            "  G := F.AddNewProGrid(F, 'Table'); ShowMessage(G);\n"
                            "  G.Cells[6, 9] := 'yedi';\n"
                            "  ShowMessage(G.ColumnCount); ShowMessage(G.Cells[6, 20]); ShowMessage(G.RowCount);\n"
                            "  G.Cells[0, 40] := 'a much longer text in a row far below the view';\n"
                            "  G.ColumnWidths[1] := 77.5; ShowMessage(G.ColumnWidths[1]);\n"
                            "  G.HorzAlignments[2, 3] := 2; ShowMessage(G.HorzAlignments[2, 3]);\n"
                            "  ShowMessage(G.HorzAlignments[99, 3]);\n"
                            "  G.FontStyles[1, 1] := 3; ShowMessage(G.FontStyles[1, 1]);\n"
                            "  G.Colors[1, 1] := $FF00FF00; ShowMessage(G.Colors[1, 1] = $FF00FF00);\n"
                            "  G.FontNames[1, 2] := 'Segoe UI'; ShowMessage(G.FontNames[1, 2]);\n"
                            "  G.RowCount := -3; ShowMessage(G.RowCount);\n"
                            "  G.AutoSizeColumns();\n"
                            "  B := F.AddNewProStatusBadge(F, 'Badge', 'Hazır', 'OK'); ShowMessage(B);\n"
                            "end."));
    auto *f = host.Shown<TForm>(0);
    auto *grid = host.Shown<TVDProGrid>(1);
    ASSERT_NE(grid, nullptr);
    // The script's messages are read by position: 0 is the form, 1 the grid, 2 to 11 the ten plain
    // values and 12 the badge. A further ShowMessage in the script shifts the indexes behind it.
    const QStringList said = host.shown.mid(2);
    // The last value is 41 because the write to row 40 grew the grid to 41 rows and the count of
    // -3 was ignored. The "1" after "2" is the alignment read from column 99, which does not
    // exist.
    EXPECT_EQ(said.mid(0, 10), QStringList({"7", "", "10", "77.5", "2", "1", "3", "True", "Segoe UI", "41"}));
    EXPECT_FLOAT_EQ(grid->GetWidth(), 200);
    EXPECT_EQ(grid->GetProSettings()->GetBorderColor(), TAlphaColor(0xFFE4E9F2));
    EXPECT_EQ(grid->Fill()->GetColor(), TAlphaColor(0xFFFFFFFF));
    // AutoSizeColumns() is accurate (every row, the one far below included) with padding 5.
    const float fitted = grid->GetColumnWidth(0);
    // Repeats the script's call without arguments, this time with the values spelled out, so an
    // equal width confirms the defaults.
    grid->AutoSizeColumns(true, 5);
    EXPECT_FLOAT_EQ(grid->GetColumnWidth(0), fitted);
    grid->AutoSizeColumns(true, 9);
    EXPECT_FLOAT_EQ(grid->GetColumnWidth(0), fitted + 2 * 4); // the padding goes on both sides
    // A status badge "OK" is green whatever the case.
    auto *badge = host.Shown<TVdProLabel>(12);
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->GetProSettings()->GetBackgroundColor(), TAlphaColor(0xFFE3F5E9));
    EXPECT_EQ(badge->GetProSettings()->GetFontColor(), TAlphaColor(0xFF1E7A3D));

    // A write past the limits is a run-time error of the script, not a machine out of memory.
    const QString error = host.RunForError(QStringLiteral("var F: TForm; G: TVDProGrid; begin F := TForm.Create(nil);\n"
                                                          "ShowMessage(F); G := F.AddNewProGrid(F, 'T2');\n"
                                                          "G.Cells[3, 2000000000] := 'x'; end."));
    EXPECT_TRUE(error.contains("TVDProGrid")) << error.toStdString();
    // This script shows nothing but its form, so the form is the last entry of the shared list. It
    // is freed here because neither script frees what it creates.
    TObject::Free(host.Shown<TForm>(int(host.shown.size()) - 1));
    TObject::Free(f);
    ProcessDeferred();
}

// --- Image -----------------------------------------------------------------------------------

class ProImages : public ProViews {
protected:
    // Writes a picture in one colour into the fixture's folder and returns its path. The file type
    // follows from the extension, and using a name again overwrites the file, which the reload
    // test relies on.
    QString Picture(const QString &name, int w, int h, QColor color = Qt::red)
    {
        QImage image(w, h, QImage::Format_ARGB32);
        image.fill(color);
        const QString path = dir.filePath(name);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a function
        // returning QString cannot do.
        EXPECT_TRUE(image.save(path));
        return path;
    }
    // Each test gets its own fixture object and so its own folder, which is removed together with
    // its files.
    QTemporaryDir dir;
};

TEST_F(ProImages, APictureKeepsItsAspectAlongTheSideTheScriptDidNotSet)
{
    const QString wide = Picture("wide.png", 40, 20);
    TUiScriptHost host;
    // Both images load the same 40 by 20 picture: arg replaces each %1 in the script.
    host.Run(QStringLiteral("var F: TForm; I, J: TVdProImage;\nbegin\n  F := TForm.Create(nil); ShowMessage(F);\n"
                            "  I := F.AddNewProImage(F, 'Pic'); ShowMessage(I);\n"
                            "  I.Align := 0; I.Width := 200; I.vdSetImage('%1');\n"
                            "  J := F.AddNewProImage(F, 'Both'); ShowMessage(J);\n"
                            "  J.Align := 0; J.Width := 90; J.Height := 70; J.vdSetImage('%1');\n"
                            "end.")
                 .arg(wide));
    auto *f = host.Shown<TForm>(0);
    auto *image = host.Shown<TVdProImage>(1);
    auto *both = host.Shown<TVdProImage>(2);
    ASSERT_TRUE(image && both);
    EXPECT_EQ(image->GetPictureSourcePath(), TVdSystemGlobals::CurrentAppFilesPath());
    EXPECT_FLOAT_EQ(image->GetWidth(), 200);
    // The width alone was set, so the height follows the 2:1 picture: 200 / 2 = 100.
    EXPECT_FLOAT_EQ(image->GetHeight(), 100);
    EXPECT_FALSE(image->PlaceholderMountain()->GetVisible());
    // With both sides set by the script, its 90 by 70 wins over the picture's aspect ratio.
    EXPECT_FLOAT_EQ(both->GetWidth(), 90);
    EXPECT_FLOAT_EQ(both->GetHeight(), 70);
    TObject::Free(f);
    ProcessDeferred();
}

TEST_F(ProImages, NaturalSizePlaceholderReloadsAndCentring)
{
    auto *image = Add<TVdProImage>();
    EXPECT_TRUE(image->PlaceholderMountain()->GetVisible());
    EXPECT_TRUE(image->PlaceholderSun()->GetVisible());

    image->Properties()->SetAutoSize(true);
    image->Properties()->Picture()->SetSource(Picture("a.png", 64, 32));
    EXPECT_FLOAT_EQ(image->GetWidth(), 64);
    EXPECT_FLOAT_EQ(image->GetHeight(), 32);
    // The size taken from the picture must not count as set by the script, or it would be treated
    // as a wish of the script when the next picture is loaded.
    EXPECT_FALSE(image->WidthSetByScript());
    EXPECT_FALSE(image->HeightSetByScript());
    EXPECT_FALSE(image->PlaceholderMountain()->GetVisible());
    // Never placed: centred in the form.
    EXPECT_FLOAT_EQ(image->Position()->GetX(), (600 - 64) / 2.0f);

    // The same source again is read again (the file changed meanwhile).
    Picture("a.png", 30, 30);
    // Writes back the value the property already has. A setter that skipped equal values would
    // keep the old bitmap of 64, not the new one of 30.
    image->Properties()->Picture()->SetSource(image->Properties()->Picture()->GetSource());
    EXPECT_EQ(image->Image()->Bitmap()->GetWidth(), 30);

    image->vdSetImage(QString());
    EXPECT_FALSE(image->Image()->Bitmap()->IsEmpty()); // transparent, same size
    EXPECT_EQ(image->Image()->Bitmap()->GetWidth(), 30);
    // Emptying the source does not bring the placeholder back. It was shown for an image that had
    // not yet loaded a picture.
    EXPECT_FALSE(image->PlaceholderMountain()->GetVisible());
}

// --- Web browser -----------------------------------------------------------------------------

TEST_F(ProViews, WebBrowserLoadsProjectFilesAsLocalPagesWithCharacterReferences)
{
    // Has to exist before the browser so that the browser gets a light view instead of the real
    // engine, and has to outlive it, hence the explicit Free at the end.
    TFakeWebBrowserViews views;
    QTemporaryDir project;
    QFile page(project.filePath("page.html"));
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    // The trailing control character tests the cleaning: it must be gone from the page that
    // reaches the view, while the é arrives as a reference.
    page.write(QString::fromUtf8("<p>café</p>\x01").toUtf8());
    // Closing writes the buffered bytes out, otherwise the browser could read an empty file.
    page.close();

    auto *browser = Add<TVDProWebBrowser>();
    browser->SetPagesFolder(project.path());
    int started = 0, finished = 0, complete = 0;
    // One small counter type serves the three events. Each instance points to its own local
    // number, so the events can be told apart.
    struct TCounter {
        int *n;
        void Hit(TObject *) { ++*n; }
    } a{&started}, b{&finished}, c{&complete};
    browser->FOnDidStartLoad = TNotifyEvent::Bind<&TCounter::Hit>(&a);
    browser->FOnDidFinishLoad = TNotifyEvent::Bind<&TCounter::Hit>(&b);
    browser->FOnNavigateComplete = TNotifyEvent::Bind<&TCounter::Hit>(&c);

    browser->ClearCache(); // nothing loaded: no reload
    browser->LoadFile("page.html");
    // The view is asked for after the first load, and the null check comes before its fields are
    // read.
    TFakeWebBrowserView *view = views.Last();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->Html, "<p>caf&#233;</p>");
    EXPECT_FALSE(view->Calls.contains("Reload"));
    EXPECT_TRUE(view->Calls.contains("LoadLocalHtml ")); // local content, no base address
    // The light view loads nothing by itself. The test plays a successful load, and each of the
    // three events must then arrive once.
    view->PlayLoad(true);
    EXPECT_EQ(started, 1);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(complete, 1);

    // A file elsewhere is the project's to open, by any path.
    QTemporaryDir elsewhere;
    // This folder has nothing to do with the pages folder, so the file can be reached by its full
    // path but not by a plain relative name.
    QFile away(elsewhere.filePath("away.html"));
    ASSERT_TRUE(away.open(QIODevice::WriteOnly));
    away.write("<p>away</p>");
    away.close();
    browser->LoadFile(away.fileName());
    EXPECT_EQ(views.Last()->Html, "<p>away</p>");
    try {
        browser->LoadFile("missing.html");
        ADD_FAILURE();
    } catch (const EFileNotFoundException &e) {
        // The missing relative name is reported as a full path inside the pages folder, which
        // tells the user where the browser looked.
        EXPECT_EQ(e.Message, "The specified file was not found: " + QDir(project.path()).filePath("missing.html"));
    }
    TObject::Free(browser); // before the light views go
}

TEST_F(ProViews, WebBrowserScriptsAnswerFromARealPage)
{
    VD_SKIP_UNDER_SANITIZER("Qt WebEngine");
    // No light views are set up in this test, so the page runs in the real engine.
    auto *browser = Add<TVDProWebBrowser>();
    browser->SetAlign(TAlignLayout::Client);
    int finished = 0;
    struct TCounter {
        int *n;
        void Hit(TObject *) { ++*n; }
    } counter{&finished};
    browser->FOnDidFinishLoad = TNotifyEvent::Bind<&TCounter::Hit>(&counter);

    TUiScriptHost host;
    // Through the script's own members: LoadHTML, then a script that changes the page.
    host.scripter.AddObject(QStringLiteral("W"), browser);
    host.Run(QStringLiteral("begin W.LoadHTML('<html><body><h1 id=h>Merhaba</h1></body></html>'); end."));
    QElapsedTimer timer;
    timer.start();
    // The page loads through Qt's event loop, so the test has to process events while it waits.
    // The 20 seconds keep a load that never finishes from hanging the run.
    while (finished == 0 && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_EQ(finished, 1);
    // The script gets no answer back from this call, so its effect is left in the page title,
    // where the test can look for it.
    host.Run(QStringLiteral("begin W.EvaluateJavaScript('document.title = document.getElementById(\"h\").textContent + \" \" + (6 * 7)'); end."));
    bool answered = false;
    QString title;
    // The change may arrive later than the call returns, so the title is asked for repeatedly. The
    // timer still runs from the page load, so both waits share the same 20 seconds.
    while (timer.elapsed() < 20000 && title != "Merhaba 42")
        title = browser->Browser()->EvaluateJavaScriptAndWait("document.title", 5000, &answered).toString();
    EXPECT_TRUE(answered);
    EXPECT_EQ(title, "Merhaba 42");
}

} // namespace

namespace {

// The demo project of the platform stand-in: its cloud records become template cards and grid
// rows, the search edit filters the cards, and a tap opens the detail page.
TEST(ProRecordsDemo, CardsGridSearchAndDetailPage)
{
    // The demo is read from the source tree named by VD_SOURCE_DIR. Without that variable the path
    // does not lead there, and the next check stops the test.
    QFile file(qEnvironmentVariable("VD_SOURCE_DIR") + QStringLiteral("/examples/platform/projects/pro-records/Main.pas"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    TFakeWebBrowserViews views;
    // Answers any query to source 1 with the same three records and reports failure for other
    // sources. It has to be in place before the script runs, because the script asks for its
    // records while it starts.
    TVdSystemGlobals::CloudQueryHandler = [](int source, const QString &, const QString &) {
        TVdCloudQueryResult result;
        result.Success = source == 1;
        result.Json = QString::fromUtf8(
            R"([{"GUID":"g1","Item_Name":"Koli bandı","Item_Place":"Depo 1","Item_Code":"A-100","Quantity":40,"Status":"OK"},
                {"GUID":"g2","Item_Name":"Normal palet","Item_Place":"Depo 2","Item_Code":"B-110","Quantity":85,"Status":"warn"},
                {"GUID":"g3","Item_Name":"Maliye dosyası","Item_Place":"Ofis","Item_Code":"C-090","Quantity":7,"Status":"bad"}])");
        return result;
    };
    TUiScriptHost host;
    host.Run(QString::fromUtf8(file.readAll()));
    // The handler is global and would otherwise answer queries of later tests too.
    TVdSystemGlobals::CloudQueryHandler = nullptr;
    // The first form the script created is its main form. Forms created later, such as the detail
    // page, come after it in the list.
    TForm *form = nullptr;
    for (TObject *object : host.created)
        if (!form)
            form = dynamic_cast<TForm *>(object);
    ASSERT_NE(form, nullptr);
    auto *list = dynamic_cast<TVdProListView *>(form->FindComponent(QStringLiteral("Records")));
    auto *grid = dynamic_cast<TVDProGrid *>(form->FindComponent(QStringLiteral("Table")));
    auto *search = dynamic_cast<TVdProSearchEdit *>(form->FindComponent(QStringLiteral("Search")));
    ASSERT_TRUE(list && grid && search);
    ASSERT_EQ(list->TemplateCards().size(), 3u);
    // The search text is built once per card in lower case, with a blank before each part. It
    // holds name, place and code, but neither quantity nor status.
    EXPECT_EQ(list->TemplateCards()[1].SearchText, " normal palet depo 2 b-110");
    EXPECT_EQ(grid->RowCount(), 4);
    // Readable titles, and the record key is no column of the grid.
    QStringList titles, second;
    for (int c = 0; c < 5; ++c)
        titles << grid->GetCell(c, 0), second << grid->GetCell(c, 2);
    // The data has six fields per record and the grid shows five columns: the GUID is left out and
    // the others get readable titles.
    EXPECT_EQ(titles, QStringList({"Ürün", "Yer", "Kod", "Adet", "Durum"}));
    EXPECT_EQ(second, QStringList({"Normal palet", "Depo 2", "B-110", "85", "warn"}));

    // Upper case on purpose. It is found in "normal palet" and "maliye dosyası" but not in the
    // first record, "koli bandı".
    search->SetText(QStringLiteral("MAL"));
    EXPECT_FALSE(list->TemplateCards()[0].Visible);
    EXPECT_TRUE(list->TemplateCards()[1].Visible);
    EXPECT_TRUE(list->TemplateCards()[2].Visible);

    // Remembers how many objects exist before the click, so that the search below finds the form
    // opened by it and not the main form.
    const size_t before = host.created.size();
    // A card has no control of its own until it is needed, so the test asks for card 2 to be shown
    // and clicks what it gets back.
    list->ShowTemplateCard(2)->Click();
    TForm *detail = nullptr;
    for (size_t i = before; i < host.created.size(); ++i)
        if (!detail)
            detail = dynamic_cast<TForm *>(host.created[i]);
    ASSERT_NE(detail, nullptr);
    auto *badge = dynamic_cast<TVdProLabel *>(detail->FindComponent(QStringLiteral("Badge")));
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->GetText(), QString::fromUtf8("Maliye dosyası: bad"));
    // The status "bad" gives the badge a red text, just as "OK" gives a green one in the grid's
    // script test.
    EXPECT_EQ(badge->GetProSettings()->GetFontColor(), TAlphaColor(0xFFC62828));
    ASSERT_NE(views.Last(), nullptr);
    EXPECT_TRUE(views.Last()->Html.contains(QString::fromUtf8("<h2>Maliye dosyası</h2>"))) << views.Last()->Html.toStdString();
    TObject::Free(detail);

    // The "10.000 kayıt yükle" button fills the cards and the grid from a generated data set.
    auto *many = dynamic_cast<TControl *>(form->FindComponent(QStringLiteral("Many")));
    ASSERT_NE(many, nullptr);
    many->Click();
    ASSERT_EQ(list->TemplateCards().size(), 10000u);
    EXPECT_EQ(grid->RowCount(), 10001);
    EXPECT_TRUE(list->TemplateCards()[2].Visible); // the search edit was emptied
    // Cards count from 0 and records from 1, so the card at 9999 is record 10000.
    EXPECT_EQ(list->TemplateCards()[9999].SearchText, QString::fromUtf8(" kayıt 10000 depo 5 g-20000"));
    // Controls exist for a small part of the 10,000 cards. One control per card would make filling
    // and scrolling slow.
    EXPECT_LT(list->CardControlCount(), 60);
    TVdProTemplateCard *last = list->ShowTemplateCard(9999);
    ASSERT_NE(last, nullptr);
    // The first bound control is the label with the record's name. The at call raises if nothing
    // was bound, while the cast trusts that the demo's template keeps the label in first place.
    EXPECT_EQ(static_cast<TVdProLabel *>(last->Bound.at(0).first)->GetText(), QString::fromUtf8("Kayıt 10000"));
    TObject::Free(form);
    ProcessDeferred();
}

} // namespace
