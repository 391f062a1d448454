// Form and class directives, and the reserved-word check the directive dialects share.

#include "Languages.Directives.h"

#include "diConvert.h"
#include "diDirova.ScriptBased.h"
#include "diErrors.h"
#include "diScriptBaseObject.h"
#include "diScripter.h"

#include "System.SysUtils.h"

#include <QFile>
#include <QFileInfo>


namespace {

// "Self" of a class unit: the script-based object that runs the unit. The unit itself runs
// none (each object's own copy answers its object), so here Self is nil.
void SelfObjectGetter(void *, TdiVirtualMachine *machine)
{
    machine->ReturnOutputArg(ObjectToVariant(nullptr));
}

// A form file is named by its plain name: no folder part, no "..", nothing absolute.
bool IsPlainFileName(const QString &name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && !name.contains(u':')
           && !name.contains(QStringLiteral("..")) && !QFileInfo(name).isAbsolute();
}

} // namespace

TdiDirectiveScript::~TdiDirectiveScript()
{
    try {
        FreeScriptForm();
    } catch (...) {
        // Freeing a unit never fails, whatever became of its form.
    }
}

void TdiDirectiveScript::FreeScriptForm()
{
    if (!FScriptFormClassName.isEmpty())
        UnuseObject(std::exchange(FScriptFormClassName, QString()));
    // The form may be gone already (a script freed it): then there is nothing more to do.
    TComponent *form = FScriptForm.data();
    FScriptForm.clear();
    if (form && !form->IsDestroying())
        TObject::Free(form);
}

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
    DefineScriptClass();
}

void TdiDirectiveScript::DefineScriptClass()
{
    // A copy that runs an object has its class and its Self already.
    if (!Scripter() || InstanceOfRunScript(this))
        return;
    DefineScriptObjectClass(Scripter(), ScriptInfo().ScriptClassName, this);
    if (TdiClass *own = InternalClass())
        own->DefineProp(QStringLiteral("Self"), tkVariant, TGenericProc{SelfObjectGetter, this}, TGenericProc{});
}

void TdiDirectiveScript::ApplyFormDirective(const QString &className, const QString &fileName)
{
    ScriptInfo().ScriptClassName = className;
    ScriptInfo().Behavior = sbForm;
    FFormClassName = className;
    FFormFileName = fileName;
    // A copy that runs a form instance has its form, its class and its design already.
    if (!Scripter() || InstanceOfRunScript(this))
        return;
    // Nothing to read a design into without a form class: checked before any file is read.
    if (!Scripter()->GetScriptFormClass() || !ScriptFormFactory())
        RaiseScriptFormClassMissing();
    // The file is read only when the unit carries no design of its own.
    ScriptInfo().FormResource = DesignFormResource.isEmpty() ? LoadFormFile(fileName) : DesignFormResource;
    DefineScriptForm();
}

void TdiDirectiveScript::DefineScriptForm()
{
    if (!Scripter() || InstanceOfRunScript(this))
        return;
    // The design is read by the user-interface side, which installs the form factory with the
    // form class: without either there is nothing to make the form of or to read its design.
    const TComponentClass *formClass = Scripter()->GetScriptFormClass();
    TScriptFormFactory *factory = ScriptFormFactory();
    if (!formClass || !factory)
        RaiseScriptFormClassMissing();
    const QString className = ScriptInfo().ScriptClassName;
    FreeScriptForm();
    RemoveObject(QStringLiteral("Self"));
    TComponent *form = formClass->Create(nullptr);
    FScriptForm = form;
    FScriptFormClassName = className;
    auto *based = dynamic_cast<IScriptBasedForm *>(form);
    if (!based)
        RaiseInternalError(QStringLiteral("IScriptBasedForm not found in ScriptFormClass"));
    factory->LoadFormDesign(based, ScriptInfo().FormResource, Scripter()->LoadFormEvents);

    // The common form class carries the constructor every form class inherits.
    TdiClass *common = Scripter()->DefineClass(formClass->MetaObject);
    common->DefineMethod(QStringLiteral("Create"), 1, tkClass, formClass->MetaObject,
                         TGenericProc{ScriptFormCreateProc, Scripter()}, true, 0, QStringLiteral("AOwner:TComponent"));
    Scripter()->DefineFormClass(form, className)->FBaseScript = this;
    UsesObject(form, QString(), className);
    AddObject(QStringLiteral("Self"), form);
}

QString TdiDirectiveScript::LoadFormFile(const QString &fileName)
{
    if (!IsPlainFileName(fileName))
        RuntimeError(QStringLiteral("Invalid form file name \"%1\": only a plain file name in the project's folder is allowed.")
                         .arg(fileName));
    const QString path = Scripter() ? Scripter()->FindFormFile(fileName) : QString();
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        RuntimeError(QStringLiteral("Cannot find form file \"%1\".").arg(fileName));
    return QString::fromUtf8(file.readAll());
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

bool TdiDirectiveScript::ScansWhileChecking() const
{
    // "$FORM", "#CLASS" and the like anywhere in the text, in any case (a directive's marker is
    // "{$" in Pascal and "#" in Basic): a text that only seems to hold one is scanned after the
    // check too, which makes the same code.
    const QString &text = Parser().Input();
    const QChar *c = text.constData();
    const qsizetype n = text.size();
    auto wordAt = [&](qsizetype at, QLatin1String word) {
        if (at + word.size() > n)
            return false;
        for (qsizetype k = 0; k < word.size(); ++k) {
            const char16_t ch = c[at + k].unicode();
            if ((ch >= u'a' && ch <= u'z' ? char16_t(ch - 32) : ch) != char16_t(word[k].unicode()))
                return false;
        }
        return true;
    };
    for (qsizetype i = 0; i + 1 < n; ++i) {
        if (c[i] != u'$' && c[i] != u'#')
            continue;
        if (wordAt(i + 1, QLatin1String("FORM")) || wordAt(i + 1, QLatin1String("CLASS")))
            return false;
    }
    return TdiDialectScript::ScansWhileChecking();
}

QString TdiDirectiveScript::RemarkText(const TdiSyntaxParser *parser, int startPos, int finalPos)
{
    return parser->Input().mid(startPos - 1, finalPos - startPos + 1);
}

