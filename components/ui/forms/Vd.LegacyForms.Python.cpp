/*
 * Puts the memo over the whole form when the content is built; ExecPyScript writes to it only
 * while it exists.
 */
#include "Vd.LegacyForms.Python.h"

void TvdPythonForm::InitializeContent()
{
    TFrmVandrelBasisForm::InitializeContent();
    pyOut = new TMemo(this);
    pyOut->SetName(QStringLiteral("pyOut"));
    pyOut->SetParent(this);
    pyOut->SetAlign(TAlignLayout::Client);
}

QString TvdPythonForm::ExecPyScript(const QString &pyScript)
{
    if (pyOut)
        pyOut->Lines().Add(pyScript);
    return QString();
}
