#pragma once
// A fixture that runs small Pascal units in a fully prepared scripter and answers what each
// showed, then "error: " and the message if it failed.

#include "UiScriptHost.h"

class CollectedRuns : public testing::Test {
protected:
    void TearDown() override { ProcessDeferred(); }

    QStringList Run(const QString &source)
    {
        host.shown.clear();
        const QString error = host.RunForError(source);
        QStringList shown = host.shown;
        if (!error.isEmpty())
            shown << QStringLiteral("error: ") + error;
        return shown;
    }

    TUiScriptHost host;
};
