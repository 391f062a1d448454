#pragma once
// Standard controls: TLabel and TButton.

#include "FMX.Controls.h"

// A text that lets the mouse through to what lies below.
class TLabel : public TTextControl {
    Q_OBJECT

public:
    explicit TLabel(TComponent *owner = nullptr);
};

// A push button: clicked with the mouse, or with Enter or Space while focused. A button
// with a ModalResult closes the modal form it is on with that result.
class TButton : public TTextControl {
    Q_OBJECT
    Q_PROPERTY(int ModalResult READ GetModalResult WRITE SetModalResult)

public:
    explicit TButton(TComponent *owner = nullptr);

    TModalResult GetModalResult() const { return m_modalResult; }
    void SetModalResult(TModalResult r) { m_modalResult = r; }

    void Click() override;
    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;

protected:
    void Paint(QPainter &painter) override;

private:
    TModalResult m_modalResult = mrNone;
};
