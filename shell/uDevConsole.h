#pragma once
// The collapsible developer console at the bottom of the window: a header bar (chevron, title
// with the line count, clear button) over a list of the running project's log lines. It keeps
// the last MaxLines lines; the count in the title goes on counting what was added since the
// last clear.

#include "FMX.Layouts.h"
#include "FMX.ListBox.h"
#include "FMX.Objects.h"
#include "FMX.StdCtrls.h"

class TDevConsolePanel : public TLayout {
    Q_OBJECT

public:
    static constexpr int MaxLines = 500;
    static constexpr float HeaderHeight = 30;
    static constexpr float BodyHeight = 220;

    explicit TDevConsolePanel(TComponent *AOwner = nullptr);

    void AddLine(const QString &AMessage);
    void ClearLines();
    void SetExpanded(bool AValue);

    bool Expanded() const { return FExpanded; }
    int LineCount() const { return FLineCount; }
    TListBox *ListBox() const { return FListBox; }
    TLabel *HeaderLabel() const { return FHandleLabel; }
    TLabel *Chevron() const { return FChevron; }
    TRectangle *Header() const { return FHandle; }
    TRectangle *ClearButton() const { return FClearButton; }
    TRectangle *Body() const { return FBody; }

private:
    void HandleClick(TObject *Sender);
    void ClearClick(TObject *Sender);
    void UpdateHeader();
    void SelectLastLine();

    TRectangle *FHandle = nullptr;
    TLabel *FHandleLabel = nullptr;
    TLabel *FChevron = nullptr;
    TRectangle *FClearButton = nullptr;
    TRectangle *FBody = nullptr;
    TListBox *FListBox = nullptr;
    bool FExpanded = false;
    int FLineCount = 0;
};
