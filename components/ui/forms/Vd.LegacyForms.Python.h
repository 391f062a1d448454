#pragma once
// TvdPythonForm: a script form with a text output area "pyOut". ExecPyScript runs nothing
// (nothing on this platform runs Python): it appends the text as a line of pyOut and answers
// an empty text.

#include "Vd.LegacyForms.h"

#include "FMX.Memo.h"

class TvdPythonForm : public TFrmVandrelBasisForm {
    Q_OBJECT
    Q_PROPERTY(TMemo *pyOut READ GetpyOut)

public:
    explicit TvdPythonForm(TComponent *owner = nullptr) : TFrmVandrelBasisForm(owner) {}

    Q_INVOKABLE QString ExecPyScript(const QString &pyScript);
    TMemo *GetpyOut() const { return pyOut; }

protected:
    void InitializeContent() override;

    QPointer<TMemo> pyOut;
};
