#pragma once
// TvdSyntaxForm: the skeleton of a code editor, with no handlers: a panel holding a language
// choice ("Pascal", "Basic") and four caption-less buttons (run, save, load, clear), and a
// syntax memo filling the rest (with a plain memo behind it, hidden).
//
// The panel and the buttons are the pro panel and pro buttons, made by class name through the
// component catalogue so this unit needs none of their headers; where the pro library is not
// part of the program, a plain panel and plain buttons stand in.

#include "Vd.LegacyForms.h"

#include "FMX.Layouts.h"
#include "FMX.ListBox.h"
#include "FMX.Memo.h"

class TvdSyntaxForm : public TFrmVandrelBasisForm {
    Q_OBJECT
    Q_PROPERTY(TComboBox *CmbLanguage READ GetCmbLanguage)
    Q_PROPERTY(TControl *BtnRun READ GetBtnRun)
    Q_PROPERTY(TControl *VdProPanel1 READ GetVdProPanel1)
    Q_PROPERTY(TControl *BtnSave READ GetBtnSave)
    Q_PROPERTY(TControl *BtnLoad READ GetBtnLoad)
    Q_PROPERTY(TControl *BtnClearAll READ GetBtnClearAll)
    Q_PROPERTY(TLayout *MemoLyt READ GetMemoLyt)
    Q_PROPERTY(TVdSyntaxMemo *SyntaxMemo READ GetSyntaxMemo)
    Q_PROPERTY(TMemo *AndroidMemo READ GetAndroidMemo)

public:
    explicit TvdSyntaxForm(TComponent *owner = nullptr) : TFrmVandrelBasisForm(owner) {}

    TComboBox *GetCmbLanguage() const { return CmbLanguage; }
    TControl *GetBtnRun() const { return BtnRun; }
    TControl *GetVdProPanel1() const { return VdProPanel1; }
    TControl *GetBtnSave() const { return BtnSave; }
    TControl *GetBtnLoad() const { return BtnLoad; }
    TControl *GetBtnClearAll() const { return BtnClearAll; }
    TLayout *GetMemoLyt() const { return MemoLyt; }
    TVdSyntaxMemo *GetSyntaxMemo() const { return SyntaxMemo; }
    TMemo *GetAndroidMemo() const { return AndroidMemo; }

protected:
    void InitializeContent() override;

    QPointer<TComboBox> CmbLanguage;
    QPointer<TControl> BtnRun;
    QPointer<TControl> VdProPanel1;
    QPointer<TControl> BtnSave;
    QPointer<TControl> BtnLoad;
    QPointer<TControl> BtnClearAll;
    QPointer<TLayout> MemoLyt;
    QPointer<TVdSyntaxMemo> SyntaxMemo;
    QPointer<TMemo> AndroidMemo;
};
