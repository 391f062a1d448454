// The game, style, drawing, syntax and Python forms: the sprite pool and its animations, the
// sounds, the draw form's tools wired to its paint box, the editor skeleton, the Python output
// area, and a script making each kind.

#include "UiScriptHost.h"

#include "Vd.LegacyForms.Draw.h"
#include "Vd.LegacyForms.Game.h"
#include "Vd.LegacyForms.Python.h"
#include "Vd.LegacyForms.Style.h"
#include "Vd.LegacyForms.Syntax.h"

#include "Vd.SystemGlobals.h"

#include "FMX.Media.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <memory>

namespace {

// Holds a form without an owner for the length of a test. The destructor also runs when an ASSERT
// leaves the test early, so the form is freed on that path too, and deferred work is finished
// before the next test starts.
template <typename T>
struct TOwnedForm {
    T *form = TFrmVandrelBasisForm::CreateNew<T>(nullptr);
    ~TOwnedForm()
    {
        TObject::Free(form);
        ProcessDeferred();
    }
    T *operator->() const { return form; }
};

// A 4-frame strip of one colour.
std::unique_ptr<TBitmap> Strip(TAlphaColor color)
{
    // With 4 frames in 1 row, the 40 x 10 strip gives frames of 10 x 10. One colour throughout
    // means a pixel check does not depend on which frame is showing.
    auto strip = std::make_unique<TBitmap>(40, 10);
    strip->Clear(color);
    return strip;
}

TEST(GameForm, StartsWithItsTemplateAndDefaults)
{
    TOwnedForm<TvdGameForm> game;
    EXPECT_EQ(game->property("AnimationWidth").toInt(), 75);
    EXPECT_TRUE(game->GetSoundIsActive());
    // The tag follows the sound flag: 1 while sound is active, and 0 once it is switched off at
    // the end of this test.
    EXPECT_EQ(game->GetTag(), 1);
    ASSERT_NE(game->ActiveAnimation(), nullptr);
    EXPECT_EQ(game->ActiveAnimation()->GetAnimationCount(), 9);
    EXPECT_EQ(game->ActiveAnimation()->GetAnimationRowCount(), 3);
    // A property path, not a single name: the animation writes its frames into the bitmap of the
    // fill of the shape it sits on.
    EXPECT_EQ(game->ActiveAnimation()->GetPropertyName(), "Fill.Bitmap.Bitmap");
    // The template rectangle is reachable by component name as well as through its getter, and
    // both must give the same object. It stays hidden because it serves as a pattern and not as a
    // sprite.
    EXPECT_EQ(game->FindComponent(QStringLiteral("vdAnimate")), game->GetvdAnimate());
    EXPECT_FALSE(game->GetvdAnimate()->GetVisible());
    EXPECT_FALSE(game->GetMemBufferA()->GetVisible());
    game->SetSoundIsActive(false);
    EXPECT_EQ(game->GetTag(), 0);
}

TEST(GameForm, AFinishedSpriteIsHiddenAndReusedWithTheAnimationItIsAskedFor)
{
    TOwnedForm<TvdGameForm> game; // animations finish at once in the tests
    TBitmapListAnimation *tmpl = game->ActiveAnimation();
    // The frame counts must match the strip, since the 3 rows of 9 frames set by default would cut
    // a 40 x 10 picture wrongly.
    tmpl->SetAnimationCount(4);
    tmpl->SetAnimationRowCount(1);
    // The strip is a temporary that dies at the end of this statement, so the sprite made below
    // relies on the template keeping the pixels and not the pointer.
    tmpl->SetAnimationBitmap(Strip(TAlphaColor{0xFFFF0000}).get());

    TRectangle *first = game->CallGameAnimation(100, 50, 90);
    EXPECT_EQ(first->GetRotationAngle(), 0); // 90 is upright
    // The given point is the centre of the sprite: half of the default width of 75 is 37.5, so the
    // left edge lies at 62.5.
    EXPECT_EQ(first->Position()->GetX(), 100 - 37.5f);
    EXPECT_FALSE(first->GetVisible()); // played and hidden: back in the pool
    EXPECT_EQ(first->Fill()->Bitmap()->Bitmap()->GetPixel(5, 5), TAlphaColor(0xFFFF0000));

    // The strip changes from red to blue between the two calls, so a reused sprite that kept its
    // old animation would show red at the pixel check below.
    tmpl->SetAnimationBitmap(Strip(TAlphaColor{0xFF0000FF}).get());
    TRectangle *second = game->CallGameAnimation(10, 10, 180);
    EXPECT_EQ(second, first); // reused
    // The rotation is the given angle less 90: 180 turns the sprite by 90, just as 90 left it
    // upright before.
    EXPECT_EQ(second->GetRotationAngle(), 90);
    EXPECT_EQ(second->Fill()->Bitmap()->Bitmap()->GetPixel(5, 5), TAlphaColor(0xFF0000FF)); // the new strip
    EXPECT_EQ(game->AnimationsPool()->Count(), 1);

    // A visible sprite is in use: the pool grows.
    TStringList pool;
    // The test brings its own empty list, so the first request has to create a rectangle. Once
    // that one is visible it counts as busy, and the second request adds another, which makes two.
    // A null list yields null.
    TRectangle *busy = game->GetPoolObj(&pool);
    busy->SetVisible(true);
    EXPECT_NE(game->GetPoolObj(&pool), busy);
    EXPECT_EQ(pool.Count(), 2);
    EXPECT_EQ(game->GetPoolObj(nullptr), nullptr);

    // The argument says whether to pause: false leaves the template animation enabled, true
    // disables it.
    game->PauseAllAnimations(false);
    EXPECT_TRUE(tmpl->GetEnabled());
    game->PauseAllAnimations(true);
    EXPECT_FALSE(tmpl->GetEnabled());
}

TEST(GameForm, WithoutTheTemplateAnimationsRaiseAndUnknownAssetsKeepTheTemplate)
{
    TOwnedForm<TvdGameForm> game;
    // An asset that cannot be found does not stop the sprite from being made; it enters the pool
    // as usual and carries the requested name in its TagString.
    game->vdAnimation(20, 20, 90, QStringLiteral("no-such-asset.png"));
    TRectangle *sprite = dynamic_cast<TRectangle *>(game->AnimationsPool()->Objects(0));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->GetTagString(), "no-such-asset.png");
    // The template goes while the form lives on, which is the state the two raising calls below
    // need.
    TObject::Free(game->ActiveAnimation());
    // Written out as try and catch, because EXPECT_THROW checks the type but not the message.
    // FAIL() returns from the test and throws nothing, so the handler cannot swallow it.
    try {
        game->CallGameAnimation(0, 0, 0);
        FAIL() << "no exception";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message, "vdAnimateBitmap is missing.");
    }
    EXPECT_THROW(game->vdAnimation(0, 0, 0, QString()), Exception);
}

// Records what the form's player is told.
class TRecordingDevice : public IMediaDevice {
public:
    // Keeps a reference to the test's list, so that list has to outlive each device the factory
    // hands out.
    explicit TRecordingDevice(QStringList &log) : m_log(log) {}
    // Logs the bare file name, which keeps the machine's folder out of the expected text, and
    // reports success so that the player carries on to Play.
    bool Open(const QString &fileName) override { m_log << QStringLiteral("open ") + QFileInfo(fileName).fileName(); return true; }
    void Close() override {}
    void Play() override { m_log << QStringLiteral("play"); }
    void Stop() override {}
    bool Playing() const override { return false; }
    double Duration() const override { return 1; }
    double CurrentTime() const override { return 0; }
    void SetCurrentTime(double) override {}
    void SetVolume(float) override {}

private:
    QStringList &m_log;
};

TEST(GameForm, RegisteredSoundsPlayOnlyWhileSoundIsActiveAndInRange)
{
    // Declared outside the inner block so that it is still there when the form, its player and the
    // recording device are destroyed.
    QStringList log;
    // The factory is global and its lambda refers to the local log. It is set before the form
    // exists and reset after the form is gone, at the end of the test.
    SetMediaDeviceFactory([&log] { return std::make_unique<TRecordingDevice>(log); });
    QDir().mkpath(TVdSystemGlobals::CurrentAppFilesPath());
    const QString path = TVdSystemGlobals::CurrentAppFilesPath() + QStringLiteral("hit.wav");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // RegisterSound looks for the file on disk, but the recording device never decodes it, so four
    // bytes will do.
    file.write("RIFF");
    file.close();
    {
        TOwnedForm<TvdGameForm> game;
        // The result is the index to play the sound by, starting at 0. A missing file gives -1 and
        // takes no index, which is why 1 is already out of range below.
        EXPECT_EQ(game->RegisterSound(path), 0);
        EXPECT_EQ(game->RegisterSound(QStringLiteral("missing.wav")), -1);
        game->PlayGameSound(1); // equal to the count: nothing
        game->SetSoundIsActive(false);
        game->PlayGameSound(0);
        // Empty after both calls: neither the index past the end nor the muted sound opened a
        // file, and registering did not open one either.
        EXPECT_TRUE(log.isEmpty());
        game->SetSoundIsActive(true);
        game->PlayGameSound(0);
        EXPECT_EQ(log, QStringList({"open hit.wav", "play"}));
        // The player is owned by the form, so freeing the form frees the player too.
        EXPECT_EQ(game->SoundPlayer()->Owner(), game.form);
    }
    SetMediaDeviceFactory({});
    QFile::remove(path);
}

TEST(StyleForm, ReadsItsStyleBooksFromDocumentsAndIsNarrow)
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QDir().mkpath(documents);
    // Written and closed before the form is made, so the content is on disk when the form looks
    // for it. The light style gets no file on purpose.
    QFile dark(QDir(documents).filePath(QStringLiteral("VdDarkStyle.style")));
    ASSERT_TRUE(dark.open(QIODevice::WriteOnly));
    dark.write("object TStyleBook\nend\n");
    dark.close();
    TOwnedForm<TvdStyleForm> form;
    EXPECT_FALSE(form->GetDarkSB()->GetResource().isEmpty());
    EXPECT_TRUE(form->GetLightSB()->GetResource().isEmpty()); // no file: empty, no error
    EXPECT_EQ(form->GetClientWidth(), 355);
    form->vdSetStyle(form->GetDarkSB());
    EXPECT_EQ(form->GetStyleBook(), form->GetDarkSB());
    QFile::remove(dark.fileName());
}

TEST(DrawForm, ShowsNothingUntilDrawAppAndItsToolsDriveThePaintBox)
{
    TOwnedForm<TvdDrawForm> form;
    TvdPaintBox *box = form->GetPaintBox();
    ASSERT_NE(box, nullptr);
    EXPECT_FALSE(box->GetVisible());
    EXPECT_FALSE(form->GetToolbar()->GetVisible());
    // Until this call the paint box and the toolbar are hidden; it shows them together with the
    // top bar.
    form->DrawApp(true);
    EXPECT_TRUE(box->GetVisible() && form->GetToolbar()->GetVisible() && form->GetToolBarTop()->GetVisible());
    EXPECT_EQ(box->GetThickness(), 3);
    EXPECT_EQ(box->FuncDraw(), TvdPaintBox::fdPen);
    EXPECT_EQ(form->ToolItem(TvdDrawForm::BtnDrawLineEllipse)->GetText(), "Ellipse");
    EXPECT_EQ(form->GetDrawListBox()->Count(), 9);
    EXPECT_EQ(form->GetIconsListBox()->Count(), 9);

    // The enum value doubles as the list index, so the order of the list items and the order of
    // the enum must stay in step. Choosing a tool also closes the panel menu.
    form->GetDrawListBox()->SetItemIndex(TvdDrawForm::BtnDrawLineRectangle);
    EXPECT_EQ(box->FuncDraw(), TvdPaintBox::fdRectangle);
    EXPECT_TRUE(box->NoFill());
    EXPECT_FALSE(form->GetPanelMenu()->GetVisible());

    // Red is chosen so that the tool switch below has something to restore: erasing sets both
    // colours to black, and the next tool must bring back red and the white background.
    form->GetForegroundColorBox()->SetColor(TAlphaColor{0xFFFF0000});
    EXPECT_EQ(box->GetForegroundColor(), TAlphaColor(0xFFFF0000));
    form->GetDrawListBox()->SetItemIndex(TvdDrawForm::BtnDrawErase); // black rectangles
    EXPECT_FALSE(box->NoFill());
    EXPECT_EQ(box->GetForegroundColor(), TAlphaColor(0xFF000000));
    EXPECT_EQ(box->GetBackgroundColor(), TAlphaColor(0xFF000000));
    form->GetDrawListBox()->SetItemIndex(TvdDrawForm::BtnDrawClear); // the colours come back
    EXPECT_EQ(box->FuncDraw(), TvdPaintBox::fdFillBgr);
    EXPECT_EQ(box->GetForegroundColor(), TAlphaColor(0xFFFF0000));
    EXPECT_EQ(box->GetBackgroundColor(), TAlphaColor(0xFFFFFFFF));

    // The box takes the exact 7.4, while the label shows a whole number.
    form->GetLineThicknessTB()->SetValue(7.4f);
    EXPECT_FLOAT_EQ(box->GetThickness(), 7.4f);
    EXPECT_EQ(form->GetLineWidthText()->GetText(), "7");

    // The list starts over from empty, so the 3 counted below are the three adds: a named picture
    // at index 0, a bitmap at index 1 and a null bitmap, which still gets an item.
    form->IconsListClear();
    form->IconsListAddNewItem(QStringLiteral("star.png"));
    TBitmap icon(8, 8);
    form->IconsListAddNewItemByBitmap(&icon);
    form->IconsListAddNewItemByBitmap(nullptr);
    EXPECT_EQ(form->GetIconsListBox()->Count(), 3);
    EXPECT_EQ(form->GetIconsListBox()->ItemByIndex(1)->GetText(), "Bitmap");
}

TEST(SyntaxAndPythonForms, BuildTheirSkeletonsAndPythonRunsNothing)
{
    TOwnedForm<TvdSyntaxForm> syntax;
    EXPECT_EQ(syntax->GetCmbLanguage()->Items().Count(), 2);
    EXPECT_EQ(syntax->GetCmbLanguage()->Items()[1], "Basic");
    EXPECT_EQ(syntax->GetSyntaxMemo()->GetAlign(), TAlignLayout::Client);
    EXPECT_FALSE(syntax->GetAndroidMemo()->GetVisible());
    // The four buttons must sit directly on the one panel, not on the form.
    for (TControl *button : {syntax->GetBtnRun(), syntax->GetBtnSave(), syntax->GetBtnLoad(), syntax->GetBtnClearAll()})
        EXPECT_EQ(button->ParentControl(), syntax->GetVdProPanel1());

    TOwnedForm<TvdPythonForm> python;
    // An earlier line is put in first, so looking at the last line shows that the script text is
    // appended and the output is not replaced.
    python->GetpyOut()->Lines().Add(QStringLiteral("ilk"));
    EXPECT_EQ(python->ExecPyScript(QStringLiteral("print(1)")), QString());
    EXPECT_EQ(python->GetpyOut()->Lines()[python->GetpyOut()->Lines().Count() - 1], "print(1)");
}

TEST(LegacyFormKinds, ScriptsMakeEachKindAndCallItsMembers)
{
    // The second message is the width of a sprite made after AnimationWidth was set to 20, so the
    // property reaches the pool. The brackets around the Python result make an empty string
    // visible as "[]".
    TUiScriptHost host;
    host.Run(QStringLiteral("var g: TvdGameForm; p: TvdPythonForm; d: TvdDrawForm;\n"
                            "begin\n"
                            "  g := TvdGameForm.Create(nil);\n"
                            "  ShowMessage(IntToStr(g.AnimationWidth));\n"
                            "  g.AnimationWidth := 20;\n"
                            "  ShowMessage(g.CallGameAnimation(50, 50, 90).Width);\n"
                            "  p := TvdPythonForm.Create(nil);\n"
                            "  ShowMessage('[' + p.ExecPyScript('x = 1') + ']');\n"
                            "  d := TvdDrawForm.Create(nil);\n"
                            "  d.DrawApp(True);\n"
                            "  ShowMessage(FloatToStr(d.PaintBox.Thickness));\n"
                            "  g.Free; p.Free; d.Free;\n"
                            "end."));
    EXPECT_EQ(host.shown, QStringList({"75", "20", "[]", "3"}));
}

} // namespace

namespace {

// The stand-in's drawing demo: its buttons change the paint box's tool and colours, and its
// game form sets off explosions from the project's asset (the picture loader is a test's).
TEST(DrawingGameDemo, TheButtonsDriveThePadAndTheGameFormShowsSprites)
{
    // The project is read from the source tree named by VD_SOURCE_DIR; without that variable the
    // path is wrong and the next line stops the test.
    QFile file(qEnvironmentVariable("VD_SOURCE_DIR") + QStringLiteral("/examples/platform/projects/drawing-game/Main.pas"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString strip = qEnvironmentVariable("VD_SOURCE_DIR") + QStringLiteral("/examples/platform/assets/drawing-game/boom.png");
    // A global hook that captures the local path by reference, so it has to be cleared before the
    // test returns. It serves the one picture of the demo and answers false for other names.
    TVdFormBridge::BitmapLoader = [&](const QString &source, TBitmap *bitmap) {
        if (source != "boom.png")
            return false;
        bitmap->LoadFromFile(strip);
        return true;
    };
    TUiScriptHost host;
    host.Run(QString::fromUtf8(file.readAll()));
    TForm *form = nullptr;
    // Keeps the first form in order of creation, which is the demo's main form; later ones are
    // skipped by the inner check.
    for (TObject *object : host.created)
        if (!form)
            form = dynamic_cast<TForm *>(object);
    ASSERT_NE(form, nullptr);
    auto *pad = dynamic_cast<TvdPaintBox *>(form->FindComponent(QStringLiteral("Pad")));
    auto *tools = dynamic_cast<TControl *>(form->FindComponent(QStringLiteral("Tools")));
    ASSERT_TRUE(pad && tools);
    EXPECT_EQ(tools->GetAlign(), TAlignLayout::MostTop);
    EXPECT_EQ(tools->GetHeight(), 52);
    EXPECT_EQ(pad->GetForegroundColor(), TAlphaColor(0xFF000080));
    EXPECT_EQ(pad->GetThickness(), 4);
    // The ASSERT returns from the lambda and not from the test, so a missing button is reported by
    // name and the checks after it still run.
    auto click = [&](const char *name) {
        auto *button = dynamic_cast<TControl *>(form->FindComponent(QString::fromLatin1(name)));
        ASSERT_NE(button, nullptr) << name;
        button->Click();
    };
    // One button changes the tool, the next one both colours, so each is checked against what it
    // sets.
    click("RectButton");
    EXPECT_EQ(pad->FuncDraw(), TvdPaintBox::fdRectangle);
    click("BlueButton");
    EXPECT_EQ(pad->GetForegroundColor(), TAlphaColor(0xFF1E3A8A));
    EXPECT_EQ(pad->GetBackgroundColor(), TAlphaColor(0xFF87CEFA));
    click("GameButton");
    TvdGameForm *game = nullptr;
    // Searched after the click, because the game form does not exist until the button's handler
    // has run and the host has added it to its list.
    for (TObject *object : host.created)
        if (!game)
            game = dynamic_cast<TvdGameForm *>(object);
    ASSERT_NE(game, nullptr);
    auto *ticker = dynamic_cast<TTimer *>(game->FindComponent(QStringLiteral("Ticker")));
    ASSERT_NE(ticker, nullptr);
    // Calls the timer's handler directly, so one tick happens at once and the test need not wait
    // for the interval.
    ticker->GetOnTimer()(ticker);
    ASSERT_EQ(game->AnimationsPool()->Count(), 1);
    auto *sprite = dynamic_cast<TRectangle *>(game->AnimationsPool()->Objects(0));
    // The strip is 192 wide with 3 frames to a row, so one frame is 192 / 3 = 64.
    EXPECT_EQ(sprite->GetWidth(), 64); // one frame of the 3 x 3 strip
    EXPECT_EQ(game->ActiveAnimation()->GetAnimationBitmap()->GetWidth(), 192);
    // Cleared while the captured path still exists; afterwards the game form goes first, then the
    // main form, and deferred work is finished last.
    TVdFormBridge::BitmapLoader = nullptr;
    TObject::Free(game);
    TObject::Free(form);
    ProcessDeferred();
}

} // namespace
