// The component set-up object: layout keys on any control, settings keys on the pro controls
// (stand-ins here with the pro controls' class names and published members), the key lookup
// that falls back to ASCII case, the readings of numbers and colours, and bad input.

#include "UiScriptHost.h"

#include "Vd.LegacyComponentSetup.h"
#include "Vd.ProSettings.h"

#include "FMX.Ani.h"
#include "FMX.Forms.h"
#include "FMX.Layouts.h"

#include <QCoreApplication>

namespace {

// Stand-ins that answer to the pro classes' names, with their own settings object.
class TVdProVisualControl : public TControl {
    Q_OBJECT
    Q_PROPERTY(TVdProSettings *ProSettings READ ProSettings)

public:
    // The control takes ownership of the settings it is handed. The default argument is evaluated
    // anew on each call, so two controls do not share a settings object, and a subclass can pass a
    // derived one instead.
    explicit TVdProVisualControl(TComponent *owner, TVdProSettings *settings = new TVdProSettings)
        : TControl(owner), m_settings(settings)
    {
        // Bound in the constructor, so a change made later through ProSettings() reaches
        // SettingsChanged without further wiring.
        m_settings->OnChange = TNotifyEvent::Bind<&TVdProVisualControl::SettingsChanged>(this);
    }
    TVdProSettings *ProSettings() const { return m_settings.get(); }
    // Counts notifications and does nothing else; the test asks for more than zero, which leaves
    // the number raised per key open.
    void SettingsChanged(TObject *) { ++Applied; }
    int Applied = 0;

private:
    std::unique_ptr<TVdProSettings> m_settings;
};

class TVdProButton : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(QString Caption MEMBER Caption)

public:
    using TVdProVisualControl::TVdProVisualControl;
    // Records the source and loads nothing, so a test can pass an address that leads nowhere.
    Q_INVOKABLE void vdSetImage(const QString &source) { Image = source; }
    QString Caption = QStringLiteral("OK");
    QString Image;
};

class TVdProEdit : public TVdProVisualControl {
    Q_OBJECT
    Q_PROPERTY(QString TextPrompt MEMBER TextPrompt)

public:
    using TVdProVisualControl::TVdProVisualControl;
    QString TextPrompt;
};

class TVdProLabel : public TVdProVisualControl {
    Q_OBJECT

public:
    using TVdProVisualControl::TVdProVisualControl;
};

class TVdProListView : public TVdProVisualControl {
    Q_OBJECT

public:
    // Hands the list settings to the base class, which is what makes the cast in List() valid.
    explicit TVdProListView(TComponent *owner) : TVdProVisualControl(owner, new TVdProListViewSettings) {}
    // The static_cast relies on the constructor above being the sole way to set the settings. A
    // constructor that accepted another settings type would make this undefined behaviour.
    TVdProListViewSettings &List() const { return *static_cast<TVdProListViewSettings *>(ProSettings()); }
};

class TVdProImage : public TVdProVisualControl {
    Q_OBJECT

public:
    using TVdProVisualControl::TVdProVisualControl;
    Q_INVOKABLE void vdSetImage(const QString &source) { Image = source; }
    QString Image;
};

class SetupFixture : public testing::Test {
protected:
    void SetUp() override
    {
        form = new TForm(nullptr);
        form->SetClientSize(400, 300);
    }
    void TearDown() override
    {
        TObject::Free(form);
        QCoreApplication::processEvents();
    }
    // The form stays the owner even when another parent is given, so freeing the form in TearDown
    // also frees controls nested in a layout.
    template <typename T>
    T *Add(TFmxObject *parent = nullptr)
    {
        auto *control = new T(form);
        control->SetParent(parent ? parent : form);
        return control;
    }
    void Setup(TComponent *c, const char *json) { setup.SetupComponent(c, QString::fromUtf8(json)); }

    TvdComponentSetup setup;
    TForm *form = nullptr;
};

TEST_F(SetupFixture, LayoutKeysAreFoundIgnoringCaseAndUnreadableNumbersKeepTheValue)
{
    auto *layout = Add<TLayout>();
    layout->SetBounds(0, 0, 50, 50);
    // "12.5" arrives as text and is still read as a number, while "x" cannot be read and leaves Y
    // at the 0 that SetBounds gave it.
    Setup(layout, R"({"width": 120, "HEIGHT": "12.5", "PositionX": 7, "positiony": "x", "MarginTop": 3})");
    EXPECT_EQ(layout->GetWidth(), 120);
    EXPECT_EQ(layout->GetHeight(), 12.5);
    EXPECT_EQ(layout->Position()->GetX(), 7);
    EXPECT_EQ(layout->Position()->GetY(), 0);
    EXPECT_EQ(layout->Margins()->GetTop(), 3);

    // Both spellings are present, so the result tells which one is taken: 80 from "Width", not 1
    // from "width". "wide" is unreadable and the height stays 12.5.
    Setup(layout, R"({"width": 1, "Width": 80, "Height": "wide"})"); // the exact name first
    EXPECT_EQ(layout->GetWidth(), 80);
    EXPECT_EQ(layout->GetHeight(), 12.5);

    // An unknown word leaves None in place; the known words match whatever their case. Client
    // alignment lets the parent decide the size, so the size checks belong above this point.
    Setup(layout, R"({"Align": "nowhere"})");
    EXPECT_EQ(layout->GetAlign(), TAlignLayout::None);
    Setup(layout, R"({"Align": "client"})");
    EXPECT_EQ(layout->GetAlign(), TAlignLayout::Client);
    Setup(layout, R"({"Align": "MostLeft"})");
    EXPECT_EQ(layout->GetAlign(), TAlignLayout::MostLeft);
}

TEST_F(SetupFixture, BadInputChangesNothing)
{
    auto *layout = Add<TLayout>();
    layout->SetBounds(0, 0, 50, 50);
    // None of these has an object at the top level: an array around one, text that is not JSON,
    // nothing, null, and a JSON string whose content merely looks like an object and must not be
    // parsed a second time.
    for (const char *json : {R"([{"Width": 9}])", "Width: 9", "", "null", R"("{\"Width\": 9}")"})
        Setup(layout, json);
    // A null component and a component that is not a control must both be passed over; getting
    // past these calls is the whole check.
    Setup(nullptr, R"({"Width": 9})");
    TBitmapListAnimation notAControl;
    Setup(&notAControl, R"({"Width": 9})");
    EXPECT_EQ(layout->GetWidth(), 50);
}

TEST_F(SetupFixture, ColoursBorderAndTransparencyOfAProControl)
{
    auto *label = Add<TVdProLabel>();
    TVdProSettings &s = *label->ProSettings();
    // Six digits get full alpha, so #112233 becomes FF112233. Eight digits carry their alpha
    // first, so #80FF0000 is red with alpha 80.
    Setup(label, R"({"BackgroundColor": "#112233", "TextColor": "#80FF0000", "BorderColor": "#zz", "RoundWidth": 4})");
    EXPECT_EQ(s.GetBackgroundColor(), TAlphaColor(0xFF112233));
    EXPECT_TRUE(s.GetIsFill());
    EXPECT_FALSE(s.GetIsTransparent());
    EXPECT_EQ(s.GetFontColor(), TAlphaColor(0x80FF0000));
    EXPECT_EQ(s.GetBorderColor(), TAlphaColor(0xFF000000)); // unreadable: kept
    EXPECT_EQ(s.GetRoundWidth(), 4);
    EXPECT_TRUE(s.GetIsRound());
    EXPECT_GT(label->Applied, 0); // the control heard of the changes

    // "none" stays transparent though a black border clears transparency on its way.
    Setup(label, R"({"backgroundcolor": "None", "BorderColor": "#000000", "BorderWidth": 2})");
    EXPECT_EQ(s.GetBackgroundColor(), TAlphaColor(0));
    EXPECT_FALSE(s.GetIsFill());
    EXPECT_TRUE(s.GetIsTransparent());
    EXPECT_EQ(s.GetBorderColor(), TAlphaColor(0xFF000000));
    EXPECT_EQ(s.GetBorderWidth(), 2);

    // A null border colour removes the border: the width falls from 2 to 0 and the colour to 0.
    // This differs from the unreadable "#zz" above, which kept what was there.
    Setup(label, R"({"BorderColor": null, "BackgroundColor": "transparent"})");
    EXPECT_EQ(s.GetBorderWidth(), 0);
    EXPECT_EQ(s.GetBorderColor(), TAlphaColor(0));
}

TEST_F(SetupFixture, TextKeysOfAProControl)
{
    auto *label = Add<TVdProLabel>();
    TVdProSettings &s = *label->ProSettings();
    Setup(label, R"({"TextSize": "18.5", "TextBold": "YES", "TextHorizontalAlign": "right",
                     "TextVerticalAlign": "Top", "AutoSize": "Vertical", "ImgStretch": "yes"})");
    EXPECT_EQ(s.GetFontSize(), 18.5f);
    EXPECT_TRUE(s.GetFontStyle().testFlag(TFontStyle::fsBold));
    // Sides are stored as leading and trailing on both axes: "right" becomes faTrailing and "Top"
    // becomes faLeading.
    EXPECT_EQ(s.GetFontHorzAlign(), TVdFontAlign::faTrailing);
    EXPECT_EQ(s.GetFontVertAlign(), TVdFontAlign::faLeading);
    EXPECT_TRUE(s.GetAutoSize());
    EXPECT_TRUE(s.GetWordWrap());
    EXPECT_TRUE(s.GetPictureStretch());
    EXPECT_FALSE(s.GetPictureAutoFit());
    // "middle" is not accepted as a horizontal alignment, and "no" does not take bold away, so
    // both earlier values survive. ImgFit and ImgStretch exclude each other: the later key turns
    // the earlier one off.
    Setup(label, R"({"TextHorizontalAlign": "middle", "TextBold": "no", "ImgFit": "yes"})");
    EXPECT_EQ(s.GetFontHorzAlign(), TVdFontAlign::faTrailing);
    EXPECT_TRUE(s.GetFontStyle().testFlag(TFontStyle::fsBold));
    EXPECT_TRUE(s.GetPictureAutoFit());
    EXPECT_FALSE(s.GetPictureStretch());

    auto *edit = Add<TVdProEdit>();
    // The key is PromptText, but the property it fills is TextPrompt.
    Setup(edit, R"({"PromptText": "Ad", "AutoSize": "Horizontal"})");
    EXPECT_EQ(edit->TextPrompt, "Ad");
    EXPECT_FALSE(edit->ProSettings()->GetAutoSize()); // labels only
}

TEST_F(SetupFixture, AButtonDockedToASideIsCentredAndTakesCaptionAndPicture)
{
    auto *bar = Add<TLayout>();
    bar->SetBounds(0, 0, 300, 60);
    auto *button = Add<TVdProButton>(bar);
    // Docked before Setup runs, because the centring under test depends on the button already
    // being aligned to a side.
    button->SetAlign(TAlignLayout::Left);
    // The bar is 60 high and the button 40, so the 20 left over is split into margins of 10 above
    // and below.
    Setup(button, R"({"Height": 40, "caption": "Kaydet"})");
    EXPECT_EQ(button->Margins()->GetTop(), 10);
    EXPECT_EQ(button->Margins()->GetBottom(), 10);
    EXPECT_EQ(button->Caption, "Kaydet");

    // Padding of 30 leaves 60 - 30 = 30 for a button of 40; the negative remainder must not turn
    // into a negative margin.
    bar->Padding()->SetTop(30);
    Setup(button, R"({"Height": 40})"); // no room left: margins 0
    EXPECT_EQ(button->Margins()->GetTop(), 0);

    // A picture replaces the text: the caption set above is emptied and the address goes to
    // vdSetImage unchanged.
    Setup(button, R"({"ImgUrl": "https://example.invalid/a.png"})");
    EXPECT_EQ(button->Caption, "");
    EXPECT_EQ(button->Image, "https://example.invalid/a.png");
    auto *image = Add<TVdProImage>();
    Setup(image, R"({"imgurl": "b.png"})");
    EXPECT_EQ(image->Image, "b.png");
}

TEST_F(SetupFixture, AListViewTakesItsLayoutFromTheListSettings)
{
    auto *list = Add<TVdProListView>();
    // A fractional column count is cut, not rounded: 3.9 gives 3.
    Setup(list, R"({"ItemHeight": 90, "ItemWidth": 120, "ItemSpace": 4, "ItemColumnCount": 3.9, "ListType": "fluid"})");
    EXPECT_EQ(list->List().GetItemHeight(), 90);
    EXPECT_EQ(list->List().GetItemWidth(), 120);
    EXPECT_EQ(list->List().GetItemSpace(), 4);
    EXPECT_EQ(list->List().GetColCount(), 3);
    EXPECT_EQ(list->List().GetViewType(), TVdListViewType::lvWaterFall);
    Setup(list, R"({"ListType": "Cart"})");
    EXPECT_EQ(list->List().GetViewType(), TVdListViewType::lvIcon);
    // The type was lvIcon a moment ago, so lvList shows that this word sets a type instead of
    // leaving the previous one.
    Setup(list, R"({"ListType": "grid"})");
    EXPECT_EQ(list->List().GetViewType(), TVdListViewType::lvList);
}

TEST(LegacyComponentSetup, ScriptsReachItAsTheGlobalObjectVdComponent)
{
    // The JSON sits in a single-quoted Pascal string, so its double quotes need no doubling there.
    // The sizes are reported before f.Free, which takes the rectangle with it because f is its
    // owner.
    TUiScriptHost host;
    host.Run(QStringLiteral("var f: TForm; r: TRectangle;\n"
                            "begin\n"
                            "  f := TForm.Create(nil);\n"
                            "  r := TRectangle.Create(f);\n"
                            "  r.Parent := f;\n"
                            "  vdComponent.SetupComponent(r, '{\"width\": 123, \"Height\": 45}');\n"
                            "  ShowMessage(FloatToStr(r.Width) + ' ' + FloatToStr(r.Height));\n"
                            "  f.Free;\n"
                            "end."));
    EXPECT_EQ(host.shown, QStringList({"123 45"}));
}

} // namespace

#include "LegacyComponentSetupTest.moc"
