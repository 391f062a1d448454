#pragma once
// TdiMRVScript: the script unit of Mirovan, the platform's own brace-style language and the
// default dialect. It adds to the shared generators the Mirovan grammar, the binding of
// generators to its rules, the reserved words, the string delimiter and comments, the operator
// tokens and the watch-script template.

#include "Languages.Base.h"

#include <span>

class TdiMRVScript : public TdiDialectScript {
public:
    explicit TdiMRVScript(TdiDirovas *collection);

    QString ClassName() const override { return QStringLiteral("TdiMRVScript"); }

    // The unit class for a scripter (TdiCustomScripter's script class).
    static TdiScriptClass ScriptClass();

    QString WatchScriptText(const QString &varName, const QString &expression) const override;

    // The rule <id> refuses a reserved word, except as a member name after a dot.
    bool IdAccept(TNoTerminalNode *node) const;

protected:
    // The dialect's refactor object (Languages.Refactor.cpp).
    std::unique_ptr<TdiDirovaRefactor> CreateRefactor() override;
};

// The rule bindings of the Mirovan grammar, in binding order.
std::span<const TRuleBinding> MRVRuleBindings();
