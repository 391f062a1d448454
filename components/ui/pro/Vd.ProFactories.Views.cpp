// The pro factory's procedures for the views: the list view, its designer panel and items, the
// image, the web browser, the grid and the vertical scroll box, with their member procedures.

#include "Vd.ProFactories.h"

#include "Vd.NativeComponents.h"
#include "Vd.ProComponents.Grid.h"
#include "Vd.ProComponents.Image.h"
#include "Vd.ProComponents.Lists.h"
#include "Vd.ScriptArgs.h"
#include "Vd.ScriptClassSupply.h"
#include "Vd.SystemGlobals.h"
#include "Vd.VandrelRttiBridge.h"

#include "Data.DB.h"
#include "System.SysUtils.h"
#include "diConvert.h"
#include "diVirtualMachine.h"

namespace {

using namespace VdProFactorySteps;

// Indexes of an indexed property: the getter's and the setter's, as the machine gives them.
int Index(TdiVirtualMachine *m, int dim)
{
    // The index goes to the grid as the script gave it, with no range check here. Dimension 0 is
    // the first index in the script's brackets and 1 the second, and the grid procedures pass them
    // on in that same order.
    return m->GetArrayIndexAsInteger(dim);
}

// Turns an ordinal from a script into an alignment, for the horizontal and the vertical setter
// alike. 0, 1 and 2 select the enum value of that number; anything else, such as 3 or -1, falls
// back to gtaLeading instead of producing an enum value that does not exist.
TUxGraphicsTextAlign AlignOf(qint64 value)
{
    // The range is tested on the full 64-bit value before the cast. Narrowing first would let
    // 4294967297 shrink to 1 and pass as a valid alignment.
    return (value >= 0 && value <= 2) ? TUxGraphicsTextAlign(value) : TUxGraphicsTextAlign::gtaLeading;
}

} // namespace

// --- Creation --------------------------------------------------------------------------------

void TVdProFactory::AddNewProWebBrowserProc(void *, TdiVirtualMachine *m)
{
    // The setup step is empty, so the browser gets no size or alignment here, unlike the other
    // components made through MakeInline.
    MakeInline<TVDProWebBrowser>(m, [](TVDProWebBrowser *) {});
}

void TVdProFactory::AddNewProListViewDesignerPanelProc(void *, TdiVirtualMachine *m)
{
    // A top-aligned control takes its width from its parent, so only the height needs a default.
    MakeInline<TVdProListViewDesignerPanel>(m, [](TVdProListViewDesignerPanel *p) {
        p->SetHeight(60);
        p->SetAlign(TAlignLayout::Top);
    });
}

void TVdProFactory::NewProItemsProc(void *, TdiVirtualMachine *m)
{
    // The items object has no defaults to set, so it is built directly instead of through
    // MakeInline. The owner must therefore be fetched and passed to the constructor here, and
    // AnnounceAndReturn must be called by hand, or the script would get no object back.
    auto *items = new TVdProItems(OwnerOf(m));
    AnnounceAndReturn(m, items);
}

void TVdProFactory::AddNewProListViewProc(void *, TdiVirtualMachine *m)
{
    // Centre alignment keeps the control's own size, so both width and height need a default here.
    MakeInline<TVdProListView>(m, [](TVdProListView *v) {
        v->SetWidth(200);
        v->SetHeight(300);
        v->SetAlign(TAlignLayout::Center);
    });
}

void TVdProFactory::AddNewProImageProc(void *, TdiVirtualMachine *m)
{
    // The pointer is kept because one more step has to follow the setup. The reset must come after
    // the lambda has set the height; done earlier, the default of 30 would still count as a chosen
    // size.
    TVdProImage *image = MakeInline<TVdProImage>(m, [](TVdProImage *i) {
        i->SetHeight(30);
        i->SetAlign(TAlignLayout::Center);
        // The path is read at the moment of creation, so the image starts with the files folder of
        // the application that is current then.
        i->SetPictureSourcePath(TVdSystemGlobals::CurrentAppFilesPath());
    });
    // The default height is not a size the script chose.
    image->ResetSizeTracking();
}

void TVdProFactory::AddNewVertScrollBoxProc(void *, TdiVirtualMachine *m)
{
    // This call passes true as MakeInline's last argument, while the other creation procedures
    // here leave it at its default. Keep it when changing the setup.
    MakeInline<TVdVertScrollBox>(m, [](TVdVertScrollBox *b) { b->SetAlign(TAlignLayout::Center); }, true);
}

void TVdProFactory::AddNewProGridProc(void *, TdiVirtualMachine *m)
{
    MakeInline<TVDProGrid>(m, [](TVDProGrid *g) {
        g->SetWidth(200);
        g->SetHeight(300);
        // The settings object is obtained from the grid and edited in place, so there is nothing
        // to assign back.
        TVdProSettings *s = g->GetProSettings();
        // Colours are written as alpha, red, green, blue, one byte each: this is opaque white, and
        // the border below is FF alpha with E4, E9, F2, a light bluish grey. Leaving out the
        // leading FF would make them fully transparent.
        s->SetBackgroundColor(TAlphaColor(0xFFFFFFFF));
        s->SetIsFill(true);
        s->SetBorderColor(TAlphaColor(0xFFE4E9F2));
        g->SetAlign(TAlignLayout::Center);
    });
}

// --- List view -------------------------------------------------------------------------------

void TVdProFactory::ProListViewAddItemProc(void *, TdiVirtualMachine *m)
{
    // When Self gives null the call does nothing and reports no error from here. The member
    // procedures below follow the same rule: actions and setters are skipped, and getters return a
    // neutral value. The script's arguments are three strings followed by a colour, in that order.
    if (auto *view = Self<TVdProListView>(m))
        view->AddItem(VdArgs::Str(m, 0), VdArgs::Str(m, 1), VdArgs::Str(m, 2), VdArgs::Color(m, 3));
}

void TVdProFactory::ProListViewClearProc(void *, TdiVirtualMachine *m)
{
    if (auto *view = Self<TVdProListView>(m))
        view->ClearList();
}

// --- Web browser -----------------------------------------------------------------------------

void TVdProFactory::ProWebBrowserEvaluateJavaScriptProc(void *, TdiVirtualMachine *m)
{
    // Nothing is written to the output argument, so the script gets no result from the evaluated
    // code through this call.
    if (auto *browser = Self<TVDProWebBrowser>(m))
        browser->EvaluateJavaScript(VdArgs::Str(m, 0));
}

void TVdProFactory::ProWebBrowserNavigateProc(void *, TdiVirtualMachine *m)
{
    if (auto *browser = Self<TVDProWebBrowser>(m))
        browser->Navigate(VdArgs::Str(m, 0));
}

void TVdProFactory::ProWebBrowserGoBackProc(void *, TdiVirtualMachine *m)
{
    // No history check is made here; what happens when there is no earlier page is left to the
    // browser.
    if (auto *browser = Self<TVDProWebBrowser>(m))
        browser->GoBack();
}

void TVdProFactory::ProWebBrowserGoForwardProc(void *, TdiVirtualMachine *m)
{
    if (auto *browser = Self<TVDProWebBrowser>(m))
        browser->GoForward();
}

void TVdProFactory::ProWebBrowserReloadProc(void *, TdiVirtualMachine *m)
{
    if (auto *browser = Self<TVDProWebBrowser>(m))
        browser->Reload();
}

void TVdProFactory::ProWebBrowserLoadFileProc(void *, TdiVirtualMachine *m)
{
    if (auto *browser = Self<TVDProWebBrowser>(m))
        browser->LoadFile(VdArgs::Str(m, 0));
}

void TVdProFactory::ProWebBrowserClearCacheProc(void *, TdiVirtualMachine *m)
{
    if (auto *browser = Self<TVDProWebBrowser>(m))
        browser->ClearCache();
}

void TVdProFactory::ProWebBrowserLoadHTMLProc(void *, TdiVirtualMachine *m)
{
    if (auto *browser = Self<TVDProWebBrowser>(m))
        browser->LoadHTML(VdArgs::Str(m, 0));
}

// --- Grid ------------------------------------------------------------------------------------

void TVdProFactory::ProGridConnectDataSetProc(void *, TdiVirtualMachine *m)
{
    auto *grid = Self<TVDProGrid>(m);
    // The cast gives null both for a null object and for an object of another class. In either
    // case the call is skipped, so passing null leaves the grid's present connection as it is and
    // does not disconnect it.
    auto *dataSet = dynamic_cast<TDataSet *>(VdArgs::Obj(m, 0));
    if (grid && dataSet)
        grid->ConnectDataSet(dataSet);
}

void TVdProFactory::ProGridBeginUpdateProc(void *, TdiVirtualMachine *m)
{
    // Begin and end calls are neither counted nor paired here. A script that begins an update has
    // to end it itself, also when its own work in between fails.
    if (auto *grid = Self<TVDProGrid>(m))
        grid->GridBeginUpdate();
}

void TVdProFactory::ProGridEndUpdateProc(void *, TdiVirtualMachine *m)
{
    if (auto *grid = Self<TVDProGrid>(m))
        grid->GridEndUpdate();
}

void TVdProFactory::ProGridClearSelectionProc(void *, TdiVirtualMachine *m)
{
    if (auto *grid = Self<TVDProGrid>(m))
        grid->GridClearSelection();
}

void TVdProFactory::ProGridCellsGetProc(void *, TdiVirtualMachine *m)
{
    auto *grid = Self<TVDProGrid>(m);
    // A value is returned even without a grid, so the script's expression still gets an empty
    // string. The indexes are read only when there is a grid to use them.
    m->ReturnOutputArg(Variant(grid ? grid->GetCell(Index(m, 0), Index(m, 1)) : QString()));
}

void TVdProFactory::ProGridCellsSetProc(void *, TdiVirtualMachine *m)
{
    // Indexes and arguments are separate on the machine: the cell position comes from the array
    // indexes, so the new value is input argument 0, not 2. The other indexed setters below work
    // the same way.
    if (auto *grid = Self<TVDProGrid>(m))
        grid->SetCell(Index(m, 0), Index(m, 1), m->GetInputArgAsString(0));
}

void TVdProFactory::ProGridColumnWidthsGetProc(void *, TdiVirtualMachine *m)
{
    auto *grid = Self<TVDProGrid>(m);
    // The width is widened to double for the variant, and 0.0 stands in when there is no grid. A
    // script therefore cannot tell a missing grid from a column of width zero.
    m->ReturnOutputArg(Variant(grid ? double(grid->GetColumnWidth(Index(m, 0))) : 0.0));
}

void TVdProFactory::ProGridColumnWidthsSetProc(void *, TdiVirtualMachine *m)
{
    // The script's number is narrowed to float, so small differences can show on reading back:
    // 20.1 becomes about 20.1000004.
    if (auto *grid = Self<TVDProGrid>(m))
        grid->SetColumnWidth(Index(m, 0), float(m->GetInputArgAsHostFloat(0)));
}

void TVdProFactory::ProGridRowHeightsGetProc(void *, TdiVirtualMachine *m)
{
    auto *grid = Self<TVDProGrid>(m);
    m->ReturnOutputArg(Variant(grid ? double(grid->GetRowHeights(Index(m, 0))) : 0.0));
}

void TVdProFactory::ProGridRowHeightsSetProc(void *, TdiVirtualMachine *m)
{
    if (auto *grid = Self<TVDProGrid>(m))
        grid->SetRowHeights(Index(m, 0), float(m->GetInputArgAsHostFloat(0)));
}

void TVdProFactory::ProGridHorzAlignmentsGetProc(void *, TdiVirtualMachine *m)
{
    auto *grid = Self<TVDProGrid>(m);
    // The alignment is returned as its ordinal, the same numbering that AlignOf accepts, so a
    // value read here can be written back through the setter.
    m->ReturnOutputArg(Variant(grid ? int(grid->GetHorzAlignments(Index(m, 0), Index(m, 1))) : 0));
}

void TVdProFactory::ProGridHorzAlignmentsSetProc(void *, TdiVirtualMachine *m)
{
    // The argument is fetched as a 64-bit integer so that AlignOf sees the whole number and can
    // reject what is out of range.
    if (auto *grid = Self<TVDProGrid>(m))
        grid->SetHorzAlignments(Index(m, 0), Index(m, 1), AlignOf(m->GetInputArgAsHostOrdinal(0, kHostInt64)));
}

void TVdProFactory::ProGridVertAlignmentsGetProc(void *, TdiVirtualMachine *m)
{
    auto *grid = Self<TVDProGrid>(m);
    m->ReturnOutputArg(Variant(grid ? int(grid->GetVertAlignments(Index(m, 0), Index(m, 1))) : 0));
}

void TVdProFactory::ProGridVertAlignmentsSetProc(void *, TdiVirtualMachine *m)
{
    // Vertical alignment shares the enum and the fallback of the horizontal one, so an unknown
    // ordinal ends up as gtaLeading here too.
    if (auto *grid = Self<TVDProGrid>(m))
        grid->SetVertAlignments(Index(m, 0), Index(m, 1), AlignOf(m->GetInputArgAsHostOrdinal(0, kHostInt64)));
}

void TVdProFactory::ProGridFontSizesGetProc(void *, TdiVirtualMachine *m)
{
    auto *grid = Self<TVDProGrid>(m);
    m->ReturnOutputArg(Variant(grid ? double(grid->GetFontSizes(Index(m, 0), Index(m, 1))) : 0.0));
}

void TVdProFactory::ProGridFontSizesSetProc(void *, TdiVirtualMachine *m)
{
    if (auto *grid = Self<TVDProGrid>(m))
        grid->SetFontSizes(Index(m, 0), Index(m, 1), float(m->GetInputArgAsHostFloat(0)));
}

void TVdProFactory::ProGridFontStylesGetProc(void *, TdiVirtualMachine *m)
{
    auto *grid = Self<TVDProGrid>(m);
    // The set of styles is packed into one integer for the script, with 0 returned when there is
    // no grid.
    m->ReturnOutputArg(Variant(grid ? FontStylesToInt(grid->GetFontStylesAt(Index(m, 0), Index(m, 1))) : 0));
}

void TVdProFactory::ProGridFontStylesSetProc(void *, TdiVirtualMachine *m)
{
    // The value is taken as a variant, not as an ordinal, because FontStylesFromVariant does the
    // conversion and needs to see the form in which the script passed it.
    if (auto *grid = Self<TVDProGrid>(m))
        grid->SetFontStylesAt(Index(m, 0), Index(m, 1), FontStylesFromVariant(m->GetInputArgAsVariant(0)));
}

void TVdProFactory::ProGridFontNamesGetProc(void *, TdiVirtualMachine *m)
{
    auto *grid = Self<TVDProGrid>(m);
    m->ReturnOutputArg(Variant(grid ? grid->GetFontNames(Index(m, 0), Index(m, 1)) : QString()));
}

void TVdProFactory::ProGridFontNamesSetProc(void *, TdiVirtualMachine *m)
{
    if (auto *grid = Self<TVDProGrid>(m))
        grid->SetFontNames(Index(m, 0), Index(m, 1), m->GetInputArgAsString(0));
}

void TVdProFactory::ProGridColorsGetProc(void *, TdiVirtualMachine *m)
{
    auto *grid = Self<TVDProGrid>(m);
    // The 32 colour bits are returned as a signed integer, so opaque colours come out negative:
    // 0xFFFFFFFF reads as -1 and 0xFF000000 as -16777216. Scripts should compare bits, not
    // magnitudes.
    m->ReturnOutputArg(Variant(grid ? std::int32_t(grid->GetCellColor(Index(m, 0), Index(m, 1)).Value) : 0));
}

void TVdProFactory::ProGridColorsSetProc(void *, TdiVirtualMachine *m)
{
    // The cast to quint32 undoes the sign seen by the getter: -1 becomes 0xFFFFFFFF again.
    if (auto *grid = Self<TVDProGrid>(m))
        grid->SetCellColor(Index(m, 0), Index(m, 1), TAlphaColor(quint32(m->GetInputArgAsHostOrdinal(0, kHostColor))));
}

void TVdProFactory::ProGridFontColorsGetProc(void *, TdiVirtualMachine *m)
{
    auto *grid = Self<TVDProGrid>(m);
    // Same signed form as the cell colour. The 0 returned without a grid has zero alpha, so it
    // reads as a fully transparent colour.
    m->ReturnOutputArg(Variant(grid ? std::int32_t(grid->GetCellFontColor(Index(m, 0), Index(m, 1)).Value) : 0));
}

void TVdProFactory::ProGridFontColorsSetProc(void *, TdiVirtualMachine *m)
{
    if (auto *grid = Self<TVDProGrid>(m))
        grid->SetCellFontColor(Index(m, 0), Index(m, 1), TAlphaColor(quint32(m->GetInputArgAsHostOrdinal(0, kHostColor))));
}

void TVdProFactory::ProGridRowCountGetProc(void *, TdiVirtualMachine *m)
{
    auto *grid = Self<TVDProGrid>(m);
    m->ReturnOutputArg(Variant(grid ? grid->RowCount() : 0));
}

void TVdProFactory::ProGridRowCountSetProc(void *, TdiVirtualMachine *m)
{
    // The count is passed on unchecked, so the handling of zero or negative numbers rests with the
    // grid.
    if (auto *grid = Self<TVDProGrid>(m))
        grid->SetRowCount(m->GetInputArgAsHostInteger(0));
}

void TVdProFactory::ProGridColumnCountGetProc(void *, TdiVirtualMachine *m)
{
    auto *grid = Self<TVDProGrid>(m);
    m->ReturnOutputArg(Variant(grid ? grid->ColumnCount() : 0));
}

void TVdProFactory::ProGridColumnCountSetProc(void *, TdiVirtualMachine *m)
{
    if (auto *grid = Self<TVDProGrid>(m))
        grid->SetColumnCount(m->GetInputArgAsHostInteger(0));
}

void TVdProFactory::ProGridAutoSizeColumnsProc(void *, TdiVirtualMachine *m)
{
    auto *grid = Self<TVDProGrid>(m);
    if (!grid)
        return;
    // Both arguments are optional, so the count is tested before each is read. No arguments gives
    // true and 5, a single 0 gives false and 5, and 1 with 12 gives true and 12. Padding is the
    // second argument, so a script can set it only by passing the first as well.
    const bool accurate = m->InputArgCount() == 0 || m->GetInputArgAsHostInteger(0) != 0;
    const int padding = m->InputArgCount() >= 2 ? m->GetInputArgAsHostInteger(1) : 5;
    grid->AutoSizeColumns(accurate, padding);
}

// --- Supply ----------------------------------------------------------------------------------

void TVdProFactory::SupplyViews()
{
    // The flag is shared by all calls in the process, so the classes and procedures are registered
    // once however often this runs.
    static bool supplied = false;
    if (supplied)
        return;
    // Set before the work starts, so a nested call would return at once instead of registering
    // everything twice. It also means that a run cut short by an exception is not repeated.
    supplied = true;
    // Pairs the name a script uses with the class's Qt meta-object. The bindings, the image
    // picture and the image properties have no creation procedure among those above, but are
    // listed so that scripts can know their classes too.
    const struct {
        const char16_t *Name;
        TClass Class;
    } classes[] = {
        {u"TVDProWebBrowser", &TVDProWebBrowser::staticMetaObject},
        {u"TVdProListViewDesignerPanel", &TVdProListViewDesignerPanel::staticMetaObject},
        {u"TVdProBindings", &TVdProBindings::staticMetaObject},
        {u"TVdProBinding", &TVdProBinding::staticMetaObject},
        {u"TVdProItems", &TVdProItems::staticMetaObject},
        {u"TVdProListView", &TVdProListView::staticMetaObject},
        {u"TVdProImagePicture", &TVdProImagePicture::staticMetaObject},
        {u"TVdProImageProperties", &TVdProImageProperties::staticMetaObject},
        {u"TVdProImage", &TVdProImage::staticMetaObject},
        {u"TVDProGrid", &TVDProGrid::staticMetaObject},
    };
    for (const auto &c : classes)
        AddScriptClass(QString::fromUtf16(c.Name), c.Class);

    using F = TVdProFactory;
    // Every procedure defined above has a row here. A new one needs its own row, since the
    // compiler does not notice a missing entry and the script would simply not find the name. The
    // text must match what scripts look up, as it is not derived from the function.
    const struct {
        const char16_t *Name;
        TGenericProcCode Code;
    } procs[] = {
        {u"AddNewProWebBrowserProc", &F::AddNewProWebBrowserProc},
        {u"AddNewProListViewDesignerPanelProc", &F::AddNewProListViewDesignerPanelProc},
        {u"NewProItemsProc", &F::NewProItemsProc},
        {u"AddNewProListViewProc", &F::AddNewProListViewProc},
        {u"AddNewProImageProc", &F::AddNewProImageProc},
        {u"AddNewVertScrollBoxProc", &F::AddNewVertScrollBoxProc},
        {u"AddNewProGridProc", &F::AddNewProGridProc},
        {u"ProListViewAddItemProc", &F::ProListViewAddItemProc},
        {u"ProListViewClearProc", &F::ProListViewClearProc},
        {u"ProWebBrowserEvaluateJavaScriptProc", &F::ProWebBrowserEvaluateJavaScriptProc},
        {u"ProWebBrowserNavigateProc", &F::ProWebBrowserNavigateProc},
        {u"ProWebBrowserGoBackProc", &F::ProWebBrowserGoBackProc},
        {u"ProWebBrowserGoForwardProc", &F::ProWebBrowserGoForwardProc},
        {u"ProWebBrowserReloadProc", &F::ProWebBrowserReloadProc},
        {u"ProWebBrowserLoadFileProc", &F::ProWebBrowserLoadFileProc},
        {u"ProWebBrowserClearCacheProc", &F::ProWebBrowserClearCacheProc},
        {u"ProWebBrowserLoadHTMLProc", &F::ProWebBrowserLoadHTMLProc},
        {u"ProGridConnectDataSetProc", &F::ProGridConnectDataSetProc},
        {u"ProGridBeginUpdateProc", &F::ProGridBeginUpdateProc},
        {u"ProGridEndUpdateProc", &F::ProGridEndUpdateProc},
        {u"ProGridClearSelectionProc", &F::ProGridClearSelectionProc},
        {u"ProGridCellsGetProc", &F::ProGridCellsGetProc},
        {u"ProGridCellsSetProc", &F::ProGridCellsSetProc},
        {u"ProGridColumnWidthsGetProc", &F::ProGridColumnWidthsGetProc},
        {u"ProGridColumnWidthsSetProc", &F::ProGridColumnWidthsSetProc},
        {u"ProGridRowHeightsGetProc", &F::ProGridRowHeightsGetProc},
        {u"ProGridRowHeightsSetProc", &F::ProGridRowHeightsSetProc},
        {u"ProGridHorzAlignmentsGetProc", &F::ProGridHorzAlignmentsGetProc},
        {u"ProGridHorzAlignmentsSetProc", &F::ProGridHorzAlignmentsSetProc},
        {u"ProGridVertAlignmentsGetProc", &F::ProGridVertAlignmentsGetProc},
        {u"ProGridVertAlignmentsSetProc", &F::ProGridVertAlignmentsSetProc},
        {u"ProGridFontSizesGetProc", &F::ProGridFontSizesGetProc},
        {u"ProGridFontSizesSetProc", &F::ProGridFontSizesSetProc},
        {u"ProGridFontStylesGetProc", &F::ProGridFontStylesGetProc},
        {u"ProGridFontStylesSetProc", &F::ProGridFontStylesSetProc},
        {u"ProGridFontNamesGetProc", &F::ProGridFontNamesGetProc},
        {u"ProGridFontNamesSetProc", &F::ProGridFontNamesSetProc},
        {u"ProGridColorsGetProc", &F::ProGridColorsGetProc},
        {u"ProGridColorsSetProc", &F::ProGridColorsSetProc},
        {u"ProGridFontColorsGetProc", &F::ProGridFontColorsGetProc},
        {u"ProGridFontColorsSetProc", &F::ProGridFontColorsSetProc},
        {u"ProGridRowCountGetProc", &F::ProGridRowCountGetProc},
        {u"ProGridRowCountSetProc", &F::ProGridRowCountSetProc},
        {u"ProGridColumnCountGetProc", &F::ProGridColumnCountGetProc},
        {u"ProGridColumnCountSetProc", &F::ProGridColumnCountSetProc},
        {u"ProGridAutoSizeColumnsProc", &F::ProGridAutoSizeColumnsProc},
    };
    // The table holds bare names and the class prefix is added here, so the grid's creation is
    // registered as TVdProFactory.AddNewProGridProc.
    for (const auto &p : procs)
        TVdScriptClassSupply::AddProc(QStringLiteral("TVdProFactory.") + QString::fromUtf16(p.Name), p.Code);
}
