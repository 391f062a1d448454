/*
 * Adds the controls of a code editor to the base form's furniture. The form owns every control
 * made here, while the parent decides where it shows, so the panel comes before what sits on it
 * and MemoLyt before the two memos.
 */
#include "Vd.LegacyForms.Syntax.h"

#include "Vd.DesignerCatalog.h"

#include "FMX.StdCtrls.h"

namespace {

// A control of the named class through the catalogue, else of the stand-in class T.
template <typename T>
TControl *MakeByName(TComponent *owner, TFmxObject *parent, const char *className, const char *name)
{
    // An unknown class, one without Create, or a made object that is no TControl (freed at once)
    // all end in a new T, so the caller gets a control in each case.
    TControl *control = nullptr;
    if (const TComponentClass *known = ComponentClassByName(QString::fromLatin1(className)); known && known->Create) {
        TComponent *made = known->Create(owner);
        control = dynamic_cast<TControl *>(made);
        if (!control)
            TObject::Free(made);
    }
    if (!control)
        control = new T(owner);
    control->SetName(QString::fromLatin1(name));
    control->SetParent(parent);
    return control;
}

} // namespace

void TvdSyntaxForm::InitializeContent()
{
    TFrmVandrelBasisForm::InitializeContent();
    VdProPanel1 = MakeByName<TPanel>(this, this, "TVdProPanel", "VdProPanel1");
    CmbLanguage = new TComboBox(this);
    CmbLanguage->SetName(QStringLiteral("CmbLanguage"));
    CmbLanguage->SetParent(VdProPanel1);
    CmbLanguage->Items().Add(QStringLiteral("Pascal"));
    CmbLanguage->Items().Add(QStringLiteral("Basic"));
    BtnRun = MakeByName<TButton>(this, VdProPanel1, "TVdProButton", "BtnRun");
    BtnSave = MakeByName<TButton>(this, VdProPanel1, "TVdProButton", "BtnSave");
    BtnLoad = MakeByName<TButton>(this, VdProPanel1, "TVdProButton", "BtnLoad");
    BtnClearAll = MakeByName<TButton>(this, VdProPanel1, "TVdProButton", "BtnClearAll");
    // The buttons are held as TControl because their class is settled at run time; one that is no
    // TTextControl is passed over.
    for (TControl *button : {BtnRun.data(), BtnSave.data(), BtnLoad.data(), BtnClearAll.data()})
        if (auto *text = qobject_cast<TTextControl *>(button))
            text->SetText(QString()); // no captions
    MemoLyt = new TLayout(this);
    MemoLyt->SetName(QStringLiteral("MemoLyt"));
    MemoLyt->SetParent(this);
    MemoLyt->SetAlign(TAlignLayout::Client);
    SyntaxMemo = new TVdSyntaxMemo(this);
    SyntaxMemo->SetName(QStringLiteral("SyntaxMemo"));
    SyntaxMemo->SetParent(MemoLyt);
    SyntaxMemo->SetAlign(TAlignLayout::Client);
    AndroidMemo = new TMemo(this);
    AndroidMemo->SetName(QStringLiteral("AndroidMemo"));
    AndroidMemo->SetParent(MemoLyt);
    AndroidMemo->SetAlign(TAlignLayout::Client);
    // Both memos are aligned to the whole of MemoLyt, so only one of them is meant to show at a
    // time.
    AndroidMemo->SetVisible(false);
}
