// The harness bodies. Every engine error is an ordinary outcome and is swallowed here; anything
// else that leaves a target (a crash, a sanitizer report, an exception of another kind) is what
// the fuzzer looks for.

#include "FuzzTargets.h"

#include "FMX.Forms.h"
#include "FMX.ScriptForm.Design.h"
#include "Languages.Basic.h"
#include "Languages.MRV.h"
#include "Languages.MRVPascal.h"
#include "diDirova.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

#include "System.DateUtils.Format.h"
#include "System.IniFiles.h"
#include "System.JSON.h"
#include "System.SysUtils.Format.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QString>

#include <cstring>
#include <memory>
#include <vector>

namespace fuzz {

namespace {

QString TextOf(const std::uint8_t *data, std::size_t size)
{
    return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
}

TdiScriptClass ScriptClassOf(const std::string &dialect)
{
    if (dialect == "pas")
        return TdiMRVPascalScript::ScriptClass();
    if (dialect == "bas")
        return TdiBasicScript::ScriptClass();
    return TdiMRVScript::ScriptClass();
}

// A machine that counts its steps and halts the run once the budget is spent. Stepping runs
// every instruction through the machine's step hook, so the slow loop does the work.
class TBudgetMachine : public TBaseScripterMachine {
public:
    explicit TBudgetMachine(IdiScriptHost *script) : TBaseScripterMachine(script) {}
    bool InputQueryHook(const QString &, const QString &, QString &) override { return false; }
};

std::unique_ptr<TdiCustomScripter> NewScripter(const std::string &dialect)
{
    // Texts of 16 Mi units still show the limit at work, at a fraction of the time per input.
    SetMaxTextLength(std::int64_t(1) << 24);
    TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TBudgetMachine>);
    return std::make_unique<TdiCustomScripter>(ScriptClassOf(dialect));
}

// Runs the unit's main block with the step budget; true when it ended within the budget.
bool RunStepped(TdiDirova &unit)
{
    TdiVirtualMachine *machine = unit.VirtualMachine();
    int steps = 0;
    bool spent = false;
    machine->OnExecHook = [&](TdiVirtualMachine *m) {
        if (++steps > kStepBudget && !spent) {
            spent = true;
            m->Halt();
        }
    };
    machine->SetCallExecHookEvent(true);
    try {
        machine->Execute();
    } catch (const Exception &) {
    }
    machine->SetCallExecHookEvent(false);
    machine->OnExecHook = nullptr;
    return !spent;
}

// The same run by the fast loop: only after a stepped run ended within the budget, since fast
// and stepped runs of any code agree.
void RunFast(TdiDirova &unit)
{
    try {
        unit.VirtualMachine()->Execute();
    } catch (const Exception &) {
    }
}

void RunBoth(TdiDirova &unit)
{
    if (RunStepped(unit))
        RunFast(unit);
}

} // namespace

void CompileAndRun(const std::string &dialect, const std::uint8_t *data, std::size_t size)
{
    auto scripter = NewScripter(dialect);
    TdiDirova *unit = scripter->CurrentScript();
    unit->SetUnitName(QStringLiteral("Main"));
    try {
        unit->SetSourceText(TextOf(data, size));
        unit->Compile();
    } catch (const Exception &) {
        return;
    }
    RunBoth(*unit);
}

void LoadAndRunImage(const std::uint8_t *data, std::size_t size)
{
    auto scripter = NewScripter("pas");
    TdiDirova *unit = scripter->CurrentScript();
    unit->SetUnitName(QStringLiteral("Main"));
    try {
        unit->LoadCodeFromStream(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    } catch (const Exception &) {
        return;
    }
    RunBoth(*unit);
}

void ReadFormDesign(const std::uint8_t *data, std::size_t size)
{
    TForm *form = new TForm(nullptr);
    try {
        TFormDesignReader reader;
        reader.OnError = [](const QString &) { return true; };
        reader.Read(form, TextOf(data, size));
    } catch (const Exception &) {
    }
    TObject::Free(form);
}

void ParseJson(const std::uint8_t *data, std::size_t size)
{
    const std::unique_ptr<TJSONValue> value =
        TJSONValue::ParseJSONValue(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size)));
    if (!value)
        return;
    QString text;
    TJSONValue::Write(*value, text, true);
    // What was written reads back.
    if (!TJSONValue::ParseJSONValue(text))
        __builtin_trap();
}

void ReadIni(const std::uint8_t *data, std::size_t size)
{
    TMemIniFile ini{QString()};
    ini.SetText(TextOf(data, size));
    const QString written = ini.GetText();
    for (const QString &section : ini.ReadSections()) {
        for (const QString &key : ini.ReadSection(section))
            (void)ini.ReadInteger(section, key, 0);
    }
    TMemIniFile again{QString()};
    again.SetText(written);
    (void)again.GetText();
}

void FormatText(const std::uint8_t *data, std::size_t size)
{
    // The first bytes give the numbers, the rest is the format string.
    std::int64_t i = 0;
    double d = 0;
    if (size >= 16) {
        std::memcpy(&i, data, 8);
        std::memcpy(&d, data + 8, 8);
        data += 16;
        size -= 16;
    }
    const QString format = TextOf(data, size);
    const TFormatSettingsScope pinned{TFormatSettings::Invariant()};
    const std::vector<TFormatArg> args{std::int32_t(i), i, d, TCurrency{i}, QStringLiteral("text"), d, std::int32_t(i >> 32)};
    try {
        (void)Format(format, std::span<const TFormatArg>(args));
    } catch (const Exception &) {
    }
    try {
        (void)FormatFloat(format, d);
    } catch (const Exception &) {
    }
    try {
        (void)FormatDateTime(format, d);
    } catch (const Exception &) {
    }
}

bool RunTarget(const std::string &target, const std::uint8_t *data, std::size_t size)
{
    // No event loop runs between inputs: what an input left to deferred deletion (forms and
    // their controls) goes now, so that memory stays flat and leak detection stays meaningful.
    struct DeferredDeletes {
        ~DeferredDeletes()
        {
            if (QCoreApplication::instance())
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    } drain;
    if (target == "mrv" || target == "pas" || target == "bas")
        CompileAndRun(target, data, size);
    else if (target == "image")
        LoadAndRunImage(data, size);
    else if (target == "design")
        ReadFormDesign(data, size);
    else if (target == "json")
        ParseJson(data, size);
    else if (target == "ini")
        ReadIni(data, size);
    else if (target == "format")
        FormatText(data, size);
    else
        return false;
    return true;
}

std::string ImageOfScript(const std::string &dialect, const std::string &source)
{
    auto scripter = NewScripter(dialect);
    TdiDirova *unit = scripter->CurrentScript();
    unit->SetUnitName(QStringLiteral("Main"));
    try {
        unit->SetSourceText(QString::fromStdString(source));
        const QByteArray image = unit->SaveCodeToStream();
        return std::string(image.constData(), std::size_t(image.size()));
    } catch (const Exception &) {
        return std::string();
    }
}

} // namespace fuzz
