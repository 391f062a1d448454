#pragma once
// TdiMRVPascalScript: the script unit of the Pascal dialect. Form and class units are always
// Pascal, so its remark handler is the one that applies the form and class directives. It
// shares every generator with Mirovan and differs only in the grammar, the reserved words, the
// order of the comment delimiters, the directives and the watch-script template.

#include "Languages.Directives.h"

class TdiMRVPascalScript : public TdiDirectiveScript {
public:
    explicit TdiMRVPascalScript(TdiDirovas *collection);

    QString ClassName() const override { return QStringLiteral("TdiMRVPascalScript"); }

    // The unit class for a scripter (TdiCustomScripter's script class).
    static TdiScriptClass ScriptClass();

    QString WatchScriptText(const QString &varName, const QString &expression) const override;

    // The rule <id> refuses a reserved word, except as a member name after a dot.
    bool IdAccept(TNoTerminalNode *node) const;

    // The parser's remark handler: a comment holding "{$FORM" or "{$CLASS" anywhere.
    void ApplyRemarkDirectives(TdiSyntaxParser *parser, int startPos, int finalPos);

    // The argument text of a directive comment: what follows "{$CLASS" (else "{$FORM") up to
    // the first "}" after it, trimmed; empty when the comment has neither.
    static QString ExtractDirectiveArgs(const QString &text);

protected:
    // The dialect's refactor object (Languages.Refactor.cpp).
    std::unique_ptr<TdiDirovaRefactor> CreateRefactor() override;
};
