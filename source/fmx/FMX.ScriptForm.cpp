// Script forms, their loader and their factory.

#include "FMX.ScriptForm.h"

#include "diScriptBaseObject.h"
#include "FMX.ScriptForm.Design.h"
#include "diConvert.h"
#include "diDirova.h"
#include "diEvents.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

namespace {

// Takes ASCII letters, digits and the underscore only, where QChar's own letter test would also
// accept accented ones. ReaderError relies on this to find where a name in a message begins and
// ends.
bool IsIdentChar(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_';
}

// An empty text or a leading digit fails, so "2nd" is refused while "Button1" passes.
bool IsValidIdent(QStringView s)
{
    if (s.isEmpty() || (s[0] >= u'0' && s[0] <= u'9'))
        return false;
    for (QChar c : s) {
        if (!IsIdentChar(c))
            return false;
    }
    return true;
}

// Splits the SaveProps lines into two groups, ignoring case. FormReadState applies every line
// outside this pair, and LoadFormResource applies the pair once the reader has returned.
bool IsPositionOrBorder(const QString &name)
{
    return SameText(name, QStringLiteral("Position")) || SameText(name, QStringLiteral("BorderStyle"));
}

// The whole trimmed text has to be a number, with a point as the decimal sign whatever the locale:
// " 1.5 " gives 1.5, while "1,5" and an empty text raise EConvertError. The message quotes the
// text as it came, blanks included.
double StrToFloat(const QString &text)
{
    bool ok = false;
    const double value = Trim(text).toDouble(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// TScriptFormStrings

QStringList TScriptFormStrings::GetStrings() const
{
    QStringList lines;
    for (int i = 0; i < FList.Count(); ++i)
        lines << FList.Strings(i);
    return lines;
}

void TScriptFormStrings::SetStrings(const QStringList &lines)
{
    // Clearing first means that a list written in a design also replaces the "Visible=False" line
    // the constructor put into SaveProps.
    FList.Clear();
    for (const QString &line : lines)
        FList.Add(line);
}

// ---------------------------------------------------------------------------------------------
// TScriptForm

TScriptForm::TScriptForm(TComponent *owner)
    : TForm(owner), FSaveProps(new TScriptFormStrings), FSaveEvents(new TScriptFormStrings)
{
    SetVisible(false);
    // Hiding the form above covers the time until the design is read. This line is applied in
    // FormReadState, and so hides the form again should the design have set Visible.
    FSaveProps->List().SetValue(QStringLiteral("Visible"), QStringLiteral("False"));
}

TScriptForm::~TScriptForm()
{
    // Goes first, while the form and both lists still exist, because freeing the script can call
    // back into the form through OnDestroy.
    SetRunScript(nullptr);
    delete FSaveProps;
    delete FSaveEvents;
}

void TScriptForm::SetRunScript(TdiDirova *script)
{
    // Without this test, setting the same script again would free the very script the form is to
    // keep.
    if (script == FRunScript)
        return;
    // The field is emptied before the old script is freed, so code running during the release sees
    // no run script. The new one is stored only afterwards, so an OnDestroy call that clears the
    // field cannot wipe it out.
    if (FRunScript)
        FreeRunScript(std::exchange(FRunScript, nullptr));
    FRunScript = script;
    // A script destroyed from elsewhere tells the form, which then forgets it. Otherwise the
    // destructor would free it a second time.
    if (FRunScript)
        FRunScript->OnDestroy = [this](TdiDirova *gone) {
            DetachRunScript(gone);
            FRunScript = nullptr;
        };
}

void TScriptForm::ReadState()
{
    if (FOnReadState)
        FOnReadState();
}

void TScriptForm::LoadFromScript(TdiVirtualMachine *machine)
{
    // The run script has to be in place before the load: the design text is taken from it, and
    // BindEvent looks up the form's run script to bind the routines.
    SetRunScript(CreateScriptForm(machine, this));
    TScriptFormLoader loader(this);
    loader.LoadFormResource(FRunScript->ScriptInfo().FormResource,
                            FRunScript->Scripter() && FRunScript->Scripter()->LoadFormEvents);
}

// ---------------------------------------------------------------------------------------------
// TScriptFormLoader

TScriptFormLoader::TScriptFormLoader(IScriptBasedForm *form) : FForm(form)
{
    // The handler holds a pointer to this loader, so it may stay on the form no longer than the
    // loader lives. The destructor takes it off again, after which the form's ReadState does
    // nothing.
    FForm->SetOnReadState([this] { FormReadState(); });
}

TScriptFormLoader::~TScriptFormLoader()
{
    FForm->SetOnReadState({});
}

void TScriptFormLoader::LoadFormResource(const QString &resource, bool loadEvents)
{
    FLastSearchedMethod.clear();
    TFormDesignReader reader;
    if (loadEvents) {
        reader.OnFindMethod = [this](const QString &name) { ReaderFindMethod(name); };
        reader.OnError = [this](const QString &message) { return ReaderError(message); };
    }
    TComponent *form = FForm->GetForm();
    // A TScriptForm is told through its own ReadState, which comes back here by the handler set in
    // the constructor. For other forms the loader calls FormReadState directly, so both ways end
    // in the same step.
    auto *scriptForm = qobject_cast<TScriptForm *>(form);
    reader.OnReadState = [this, scriptForm] {
        if (scriptForm)
            scriptForm->ReadState();
        else
            FormReadState();
    };
    reader.Read(form, resource);
    // Runs only when Read has returned normally; an exception from the reader skips it.
    ApplySavedProps(true);
}

void TScriptFormLoader::ReaderFindMethod(const QString &methodName)
{
    // Kept until the reader reports its error, since ReaderError gets only a message and needs the
    // routine name to go with it.
    FLastSearchedMethod = methodName;
}

// The reader's message names the component and the property: "... Button1.OnClick: ...".
bool TScriptFormLoader::ReaderError(const QString &message)
{
    // Without a remembered routine name the error is not about an event, so it is not recorded and
    // the answer is false.
    if (FLastSearchedMethod.isEmpty())
        return false;
    // For "... Button1.OnClick: ..." the scan walks back from the dot to the blank, giving
    // "Button1", then forward to the colon, giving seven characters, "OnClick". With the routine
    // Button1Click the saved line becomes "Button1.OnClick=Button1Click".
    const qsizetype dot = message.indexOf(u'.');
    qsizetype start = dot;
    while (start > 0 && IsIdentChar(message[start - 1]))
        --start;
    const QString componentName = dot < 0 ? QString() : message.mid(start, dot - start);
    qsizetype length = 0;
    while (dot >= 0 && dot + 1 + length < message.size() && IsValidIdent(QStringView(message).mid(dot + 1, length + 1)))
        ++length;
    const QString eventName = dot < 0 ? QString() : message.mid(dot + 1, length);
    FForm->GetSaveEvents().Add(QStringLiteral("%1.%2=%3").arg(componentName, eventName, FLastSearchedMethod));
    // Forgotten once used, so that a later error of another kind is not saved as an event too.
    FLastSearchedMethod.clear();
    return true;
}

void TScriptFormLoader::FormReadState()
{
    // Events are bound before the properties are written, so a routine is already in place if a
    // write fires its event.
    BindSavedEvents();
    ApplySavedProps(false);
}

void TScriptFormLoader::BindSavedEvents()
{
    const TStrings &events = FForm->GetSaveEvents();
    for (int i = 0; i < events.Count(); ++i) {
        const QString name = events.Names(i);
        const qsizetype dot = name.indexOf(u'.');
        // "Button1.OnClick=Button1Click" is passed on as the component Button1, the event OnClick
        // and the routine Button1Click. A name without a dot counts as a component with an empty
        // event name.
        BindEvent(dot < 0 ? name : name.left(dot), dot < 0 ? QString() : name.mid(dot + 1), events.Values(name));
    }
}

void TScriptFormLoader::BindEvent(const QString &componentName, const QString &eventName, const QString &routineName)
{
    TComponent *form = FForm->GetForm();
    // The form itself is "Self", or its own name (the reader reports the root by its name).
    TComponent *component = SameText(componentName, QStringLiteral("SELF")) || SameText(componentName, form->GetName())
                                ? form
                                : form->FindComponent(componentName);
    TdiDirova *script = FForm->GetRunScript();
    // A line whose component is not found, or a form without a run script or scripter, is passed
    // over without an error, and the loop goes on to the next line.
    if (!component || !script || !script->Scripter())
        return;
    TdiCustomScripter *scripter = script->Scripter();
    scripter->EventBroker().SetEvent(component, eventName, routineName, scripter, epReplaceCall, script);
}

void TScriptFormLoader::ApplySavedProps(bool positionAndBorder)
{
    const TStrings &props = FForm->GetSaveProps();
    TComponent *form = FForm->GetForm();
    for (int i = 0; i < props.Count(); ++i) {
        const QString name = props.Names(i);
        // "Visible=False" is applied in the pass with false and skipped in the one with true;
        // "Position=..." the other way round.
        if (IsPositionOrBorder(name) != positionAndBorder)
            continue;
        // A line naming no published property of the form is passed over.
        const QMetaProperty property = FindDesignProperty(form, name);
        if (property.isValid())
            ApplyProp(property, props.ValueFromIndex(i));
    }
}

void TScriptFormLoader::ApplyProp(const QMetaProperty &property, const QString &value)
{
    TComponent *form = FForm->GetForm();
    const QMetaType type = property.metaType();
    QVariant written;
    // Flags have to be tested before enums, because Qt reports a flag property as an enum type as
    // well and a set text would then be read as a single value.
    if (property.isFlagType()) {
        written = IntegralVariant(type, ParseSet(value, property.enumerator()));
    } else if (property.isEnumType()) {
        const QMetaEnum enumerator = property.enumerator();
        written = IntegralVariant(type, VariantToEnumValue(Variant(value), &enumerator));
    } else if (type == QMetaType::fromType<bool>()) {
        // Only the two words count, in either case; "1" or an empty text raises EConvertError.
        if (!SameText(value, QStringLiteral("True")) && !SameText(value, QStringLiteral("False")))
            throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(value));
        written = SameText(value, QStringLiteral("True"));
    } else if (type == QMetaType::fromType<int>() || type == QMetaType::fromType<uint>()) {
        written = StrToInt(value);
    } else if (type == QMetaType::fromType<qint64>()) {
        written = StrToInt64(value);
    } else if (type == QMetaType::fromType<float>() || type == QMetaType::fromType<double>()) {
        written = StrToFloat(value);
    } else if (type == QMetaType::fromType<QString>() || type == QMetaType::fromType<QVariant>()) {
        written = value;
    } else if (type.flags().testFlag(QMetaType::PointerToQObject)) {
        QObject *component = FindPropComponent(value);
        written = QVariant(type, &component);
    } else {
        return; // no text form for this kind
    }
    property.write(form, written);
}

TComponent *TScriptFormLoader::FindPropComponent(const QString &name) const
{
    return FForm->GetForm()->FindComponent(name);
}

int TScriptFormLoader::ParseSet(const QString &text, const QMetaEnum &elementType)
{
    if (text.size() <= 2)
        return 0;
    QString body = text;
    if (body.startsWith(u'['))
        body.remove(0, 1);
    if (body.endsWith(u']'))
        body.chop(1);
    // With a = 1 and b = 4, "[a, b]" loses its brackets, splits into "a" and "b" and gives 1 | 4 =
    // 5.
    int bits = 0;
    for (const QString &part : body.split(u',')) {
        const QString element = Trim(part);
        bool ok = false;
        // An empty element, as in "[a,,b]", adds no bits and leaves ok false, which is why the
        // test below asks for a non-empty name before it raises.
        const int bit = element.isEmpty() ? 0 : elementType.keyToValue(element.toLatin1().constData(), &ok);
        if (!ok && !element.isEmpty())
            throw EReadError(QStringLiteral("Invalid set element %1").arg(element));
        bits |= bit;
    }
    return bits;
}

// ---------------------------------------------------------------------------------------------
// The factory

TComponent *TFMXScriptFormFactory::CreateScriptForm(TComponent *owner, TdiVirtualMachine *machine)
{
    // The forms are of the calling scripter's form class.
    auto *script = dynamic_cast<TdiDirova *>(machine->Script());
    // Stays null when the machine runs no TdiDirova or the script has no scripter; both end in the
    // exception below.
    const TComponentClass *formClass = script && script->Scripter() ? script->Scripter()->GetScriptFormClass() : nullptr;
    // Checked before anything is created. The cast below relies on it, as its result is used
    // without a null test.
    if (!formClass || !formClass->MetaObject || !formClass->MetaObject->inherits(&TScriptForm::staticMetaObject))
        throw EAssertionFailed(QStringLiteral("The script form class does not derive from TScriptForm"));
    auto *form = qobject_cast<TScriptForm *>(formClass->Create(owner));
    // A form whose load fails is freed here rather than left half read with its owner, and the
    // same exception then goes on to the caller.
    try {
        form->LoadFromScript(machine);
    } catch (...) {
        TObject::Free(form);
        throw;
    }
    return form;
}

void TFMXScriptFormFactory::LoadFormDesign(IScriptBasedForm *form, const QString &design, bool loadEvents)
{
    // The loader is a temporary, so its handler is off the form again when this statement ends. No
    // run script is made here: events bind to the one the form already has.
    TScriptFormLoader(form).LoadFormResource(design, loadEvents);
}
