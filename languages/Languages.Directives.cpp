// Form and class directives, and the reserved-word check the directive dialects share.

#include "Languages.Directives.h"

#include "diConvert.h"
#include "diScripter.h"

#include "System.SysUtils.h"

#include <cstring>

namespace {

// "Self" of a class unit: the script-based object that runs the unit. Such objects are made
// by the script-object layer; until one runs this unit there is none, and Self is nil.
void SelfObjectGetter(void *, TdiVirtualMachine *machine)
{
    machine->ReturnOutputArg(ObjectToVariant(nullptr));
}

} // namespace

void TdiDirectiveScript::Clear()
{
    TdiDialectScript::Clear();
    FFormClassName.clear();
    FFormFileName.clear();
}

void TdiDirectiveScript::ApplyClassDirective(const QString &className)
{
    ScriptInfo().ScriptClassName = className;
    ScriptInfo().Behavior = sbClass;
    if (!Scripter())
        return;
    TdiClass *c = Scripter()->DefineClass(nullptr, className);
    c->FBaseScript = this;
    if (TdiClass *own = InternalClass())
        own->DefineProp(QStringLiteral("Self"), tkVariant, TGenericProc{SelfObjectGetter, this}, TGenericProc{});
}

void TdiDirectiveScript::ApplyFormDirective(const QString &className, const QString &fileName)
{
    ScriptInfo().ScriptClassName = className;
    ScriptInfo().Behavior = sbForm;
    if (!DesignFormResource.isEmpty())
        ScriptInfo().FormResource = DesignFormResource;
    FFormClassName = className;
    FFormFileName = fileName;
}

void TdiDirectiveScript::ApplyFormArgs(const QString &args, int pos, const QString &syntaxMessage)
{
    const int comma = args.indexOf(QLatin1Char(','));
    const QString className = comma < 0 ? QString() : Trim(args.left(comma));
    const QString fileName = Trim(comma < 0 ? args : args.mid(comma + 1));
    // A silent compile goes on without the directive.
    if (className.isEmpty() || fileName.isEmpty())
        CompileError(syntaxMessage, pos);
    else
        ApplyFormDirective(className, fileName);
}

void TdiDirectiveScript::ApplyClassName(const QString &className, int pos, const QString &syntaxMessage)
{
    if (className.isEmpty())
        CompileError(syntaxMessage, pos);
    else
        ApplyClassDirective(className);
}

QString TdiDirectiveScript::RemarkText(const TdiSyntaxParser *parser, int startPos, int finalPos)
{
    return parser->Input().mid(startPos - 1, finalPos - startPos + 1);
}

bool IsReservedWord(const TNoTerminalNode *node, const char *const *words, int count, int longest)
{
    constexpr int kMaxWord = 15;
    const int length = node->TokenLenght();
    if (length < 1 || length > longest || length > kMaxWord)
        return false;
    char word[kMaxWord + 1] = {};
    for (int i = 0; i < length; ++i) {
        const char16_t c = node->GetInputChar(i).unicode();
        if (c >= 0x80)
            return false;
        word[i] = char(c >= u'A' && c <= u'Z' ? c + 32 : c);
    }
    for (int i = 0; i < count; ++i)
        if (std::strcmp(word, words[i]) == 0)
            return true;
    return false;
}

bool IsMemberName(const TNoTerminalNode *node)
{
    const TNoTerminalNode *parent = node->ParentNode();
    const TNoTerminalNode *grandparent = parent ? parent->ParentNode() : nullptr;
    return grandparent && parent->NoTerminalIndex == grandparent->NoTerminalIndex;
}
