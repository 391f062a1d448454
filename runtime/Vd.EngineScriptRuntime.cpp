#include "Vd.EngineScriptRuntime.h"

#include "Vd.EngineScriptRuntime.UnitText.h"
#include "Vd.ErrorTranslator.h"
#include "Vd.ScriptApiExport.h"
#include "Vd.ScriptRegistry.h"
#include "Vd.ScriptValidator.h"
#include "Vd.UiLan.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.ScripterInit.h"
#include "diBulkMemory.h"
#include "diVirtualMachines.h"

#include "System.SysUtils.Format.h"
#include "System.SysUtils.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// Frees a runtime whose last reference went, but never under a native call of its own machine:
// the engine is halted and the runtime tried again on a later turn of the event loop.
void DeleteWhenIdle(TVdEngineScriptRuntime *runtime)
{
    bool running = false;
    try {
        running = runtime->IsRunning();
        if (running)
            runtime->Stop();
        running = runtime->IsRunning();
    } catch (...) {
        running = runtime->IsRunning();
    }
    if (running && QCoreApplication::instance()) {
        QTimer::singleShot(0, QCoreApplication::instance(), [runtime] { DeleteWhenIdle(runtime); });
        return;
    }
    delete runtime;
}

// The unit's text as its parser holds it whole: SourceText() would cut a copy into lines and
// join them again, megabytes for a large unit. (While a compile stopped inside an included
// file, the parser's input is that file's.)
QString UnitInput(const TdiDirova *unit)
{
    const TdiSyntaxParser &parser = unit->Parser();
    return parser.CurrentInclude() ? unit->SourceText() : parser.Input();
}

bool IsFormOrClassUnit(const TdiDirova *unit)
{
    return !Trim(unit->DesignFormResource).isEmpty() || IsClassUnitText(UnitInput(unit));
}

// Where a position text begins after marker in message, and how long it runs (blanks, commas
// and digits); false when the marker is absent.
bool FindPositionText(const QString &message, const QString &marker, qsizetype from, qsizetype &start,
                      qsizetype &length)
{
    const qsizetype at = message.indexOf(marker, from);
    if (at < 0)
        return false;
    start = at + marker.size();
    while (start < message.size() && (message.at(start) == QLatin1Char(' ') || message.at(start) == QLatin1Char('\t')))
        ++start;
    qsizetype end = start;
    while (end < message.size()) {
        const QChar c = message.at(end);
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t') && c != QLatin1Char(',') && !c.isDigit())
            break;
        ++end;
    }
    length = end - start;
    return true;
}

void SplitPosition(const QString &text, int &row, int &col)
{
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    row = StrToIntDef(Trim(comma < 0 ? text : text.left(comma)), 0);
    col = comma < 0 ? 0 : StrToIntDef(Trim(text.mid(comma + 1)), 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Life cycle

std::shared_ptr<TVdEngineScriptRuntime> TVdEngineScriptRuntime::Create()
{
    return std::shared_ptr<TVdEngineScriptRuntime>(new TVdEngineScriptRuntime, &DeleteWhenIdle);
}

TVdEngineScriptRuntime::TVdEngineScriptRuntime()
{
    InitializeScripterEngine();
    // Every machine made from now on, in any scripter, is the runtime's.
    TdiCustomScripter::SetDefaultMachineClass(MachineClassOf<TVdScripterMachine>);
    FScripter = std::make_unique<TVdScripter>();
    FScripter->SetScriptFormClass(&TVdLifecycleScriptForm::FormClass());
    FDebugger = std::make_unique<TVdScriptDebugger>(FScripter.get(), [this](const QString &line) { EmitLog(line); });
    FScripter->OnBreakpointStop = [this](TObject *) {
        if (FDebugger)
            FDebugger->BreakpointStopped();
    };
    // Once stopped, the scripts' state is gone: what the project's close frees afterwards raises
    // no event into them.
    FScripter->EventBroker().OnExecuteEvent = [this](TdiEventDispatcher *, bool &execute) {
        if (FStopped)
            execute = false;
    };
}

TVdEngineScriptRuntime::~TVdEngineScriptRuntime()
{
    try {
        Stop();
    } catch (...) {
        // Freeing goes on: the scripter's own destructor releases what Clear could not.
    }
    FDebugger.reset(); // before the scripter it hooks into
    FScripter.reset();
    if (FSelf)
        TObject::Free(FSelf);
}

void TVdEngineScriptRuntime::Prepare()
{
    try {
        FStopped = false;
        TVdScriptRegistry::RegisterTo(FScripter.get());
        TVdScriptValidator::BuildKnownIdentifiers(FScripter.get());
        InstallHooks();

        auto *self = new TComponent(nullptr);
        try {
            FScripter->AddObject(QStringLiteral("Self"), self);
            if (TVandrelRttiBridge::ObjectCreatedHook)
                TVandrelRttiBridge::ObjectCreatedHook(self); // the project session tracks and frees it
            else
                FSelf = self;
        } catch (...) {
            TObject::Free(self);
            throw;
        }
        EmitLog(Localize(QStringLiteral("[Runtime] Script engine ready|[Runtime] Betik motoru hazır")));
    } catch (...) {
        Stop();
        throw;
    }
}

void TVdEngineScriptRuntime::GiveMemoryBack()
{
    dibulk::ReleaseIdle(); // the compiler's records keep a pool of their own
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// ---------------------------------------------------------------------------------------------
// Units

const TdiDirova *TVdEngineScriptRuntime::UnitNamedIn(const QString &message, const TdiDirova *fallback) const
{
    static const QRegularExpression unitPrefix(QStringLiteral(R"(^Unit ([A-Za-z_][A-Za-z0-9_.]*): )"));
    const QRegularExpressionMatch m = unitPrefix.match(message);
    const TdiDirova *named = m.hasMatch() ? FindUnit(m.captured(1)) : nullptr;
    return named ? named : fallback;
}

QString TVdEngineScriptRuntime::WrittenTextOf(const TdiDirova *unit) const
{
    const auto written = FWrittenTexts.constFind(UpperCase(unit->UnitName()));
    return written == FWrittenTexts.cend() ? UnitInput(unit) : *written;
}

TdiDirova *TVdEngineScriptRuntime::FindUnit(const QString &unitName) const
{
    return FScripter ? FScripter->Scripts().FindByUnitName(unitName) : nullptr;
}

void TVdEngineScriptRuntime::AddUnit(const QString &unitName, const QString &sourceCode, const QString &designResource)
{
    try {
        const bool hasDesign = !Trim(designResource).isEmpty();
        TdiDirova *unit = FindUnit(unitName);
        // The dialect decides how strings and comments look, so it is chosen before the text is
        // prepared; the preparation changes no keyword the choice counts.
        const TVdScriptLanguage language =
            unit ? TVdScripter::LanguageOf(unit) : TVdScripter::ProjectUnitLanguage(sourceCode, hasDesign);
        const QString source = NormalizeUnitText(sourceCode, language);
        if (!unit) {
            unit = FScripter->AddScriptOf(language, source);
            unit->SetUnitName(unitName);
        }

        QString formClassName;
        if (hasDesign) {
            unit->DesignFormResource = ConvertDesignEvents(NormalizeUnitText(designResource), unitName);
            formClassName = FormClassNameOf(unit->DesignFormResource, unitName);
        }
        const QString rewritten = RewriteUnitDirectives(source, hasDesign, formClassName, unitName);
        const bool classUnit = IsClassUnitText(rewritten);
        // The rewriting keeps every line where the author wrote it, but may put a directive
        // line in front: the unit reports its positions in the author's lines all the same.
        unit->SetSourceText(rewritten, int(rewritten.count(QLatin1Char('\n')) - source.count(QLatin1Char('\n'))));
        const QString written = UnifyLineBreaks(sourceCode);
        if (written == rewritten)
            FWrittenTexts.remove(UpperCase(unitName));
        else
            FWrittenTexts.insert(UpperCase(unitName), written);

        if (hasDesign || classUnit) {
            if (hasDesign)
                unit->ScriptInfo().FormResource = unit->DesignFormResource;
            unit->SelfRegisterAsLibrary(unitName); // compiles it: other units' uses clauses find it
            if (hasDesign) {
                unit->ScriptInfo().FormResource = unit->DesignFormResource;
                TVdScriptRegistry::RegisterFormShowMethods(FScripter.get(), formClassName);
            }
        }
    } catch (const Exception &e) {
        EmitLog(Localize(QStringLiteral("[Runtime] Error (Compile |[Runtime] HATA (Derleme ")) + unitName +
                QStringLiteral("): ") + e.Message);
        throw;
    }
}

// ---------------------------------------------------------------------------------------------
// Compile and run

void TVdEngineScriptRuntime::Compile()
{
    QStringList errors;
    int compiled = 0;
    auto compileUnit = [&](TdiDirova *unit) {
        try {
            if (!unit->Compiled())
                unit->Compile();
            if (!Trim(unit->DesignFormResource).isEmpty())
                unit->ScriptInfo().FormResource = unit->DesignFormResource;
            ++compiled;
            EmitLog(Format(Localize(QStringLiteral("[Compile] Success: %s|[Derleme] Başarılı: %s")), {unit->UnitName()}));
        } catch (const Exception &e) {
            // A unit loaded through the uses clause fails under the name of the unit that used
            // it; the engine's text names the one at fault, whose line the explanation shows.
            const TdiDirova *faulty = UnitNamedIn(e.Message, unit);
            const QString explained =
                TranslateCompileError(faulty->UnitName(), RedactStackDump(e.Message), WrittenTextOf(faulty));
            errors << explained;
            EmitLog(Localize(QStringLiteral("[Compile] Error: |[Derleme] HATA: ")) + explained);
        }
    };

    TdiDirovas &units = FScripter->Scripts();
    // Form and class units first, then the entry unit; the others are compiled when a
    // compiled unit loads them through its uses clause.
    for (int pass = 1; pass <= 2; ++pass)
        for (int i = 0; i < units.Count(); ++i) {
            TdiDirova *unit = units.Items(i);
            if (Trim(unit->UnitName()).isEmpty())
                continue;
            const bool formOrClass = IsFormOrClassUnit(unit);
            if (pass == 1 ? formOrClass : (!formOrClass && SameText(unit->UnitName(), QStringLiteral("Main")))) {
                // The entry unit runs once compiled; the units it loads wait for their first call.
                unit->SetRunsOnceCompiled(pass == 2);
                compileUnit(unit);
            }
        }

    if (!errors.isEmpty())
        throw Exception(Format(Localize(QStringLiteral(
                                   "Compile failed: %d unit(s) have errors. The script was not run.%s%s|"
                                   "Derleme başarısız: %d unit hatalı. Script çalıştırılmadı.%s%s")),
                               {std::int32_t(errors.size()), QStringLiteral("\n"), Trim(errors.join(QLatin1Char('\n')))}));
    EmitLog(Format(Localize(QStringLiteral("[Compile] Project ready: %d unit(s) compiled.|"
                                           "[Derleme] Proje hazır: %d unit başarıyla derlendi.")),
                   {std::int32_t(compiled)}));
    FDebugger->PrepareDebugInfo();
}

void TVdEngineScriptRuntime::RunUnit(const QString &unitName)
{
    const auto keepAlive = shared_from_this(); // not freed under its own run
    TdiDirova *unit = FindUnit(unitName);
    if (!unit) {
        EmitLog(Localize(QStringLiteral("[Runtime] Error: unit not found |[Runtime] HATA: unit bulunamadı ")) + unitName);
        return;
    }
    FDebugger->ClearRecordedError();
    try {
        if (!unit->Compiled())
            unit->Compile();
        FScripter->SetCurrentScript(unit);
        unit->VirtualMachine()->Execute();
    } catch (const Exception &e) {
        // The machine's stack dump holds host addresses: the caller sees the text the log sees.
        const QString adjusted = RedactStackDump(AdjustErrorPosition(e.Message, WrittenTextOf(unit)));
        if (FDebugger->DebugEnabled()) {
            // Held for the debugger until released; then the caller learns the run failed. The
            // hold may have stopped the runtime: the unit is not touched again.
            FDebugger->HandleScriptException(adjusted);
            throw Exception(adjusted);
        }
        EmitLog(Localize(QStringLiteral("[Runtime] Error (RunUnit |[Runtime] HATA (RunUnit ")) + unitName +
                QStringLiteral("): ") + adjusted);
        throw Exception(adjusted);
    }
}

void TVdEngineScriptRuntime::RunProc(const QString &procPath)
{
    const auto keepAlive = shared_from_this();
    const qsizetype dot = procPath.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0) {
        EmitLog(Localize(QStringLiteral("[Runtime] Error (RunProc): invalid path |[Runtime] HATA (RunProc): geçersiz yol ")) +
                procPath);
        return;
    }
    const QString unitName = procPath.left(dot);
    TdiDirova *unit = FindUnit(unitName);
    if (!unit) {
        EmitLog(Localize(QStringLiteral("[Runtime] Error (RunProc): unit not found |[Runtime] HATA (RunProc): unit bulunamadı ")) +
                unitName);
        return;
    }
    try {
        if (!unit->VirtualMachine())
            throw Exception(QStringLiteral("Unit %1 has no machine").arg(unitName));
        unit->VirtualMachine()->ExecuteSubroutine(procPath.mid(dot + 1));
    } catch (const Exception &e) {
        if (FDebugger->DebugEnabled()) {
            FDebugger->HandleScriptException(e.Message); // logged there
            return;
        }
        EmitLog(Localize(QStringLiteral("[Runtime] Error (RunProc |[Runtime] HATA (RunProc ")) + procPath +
                QStringLiteral("): ") + e.Message);
    }
}

void TVdEngineScriptRuntime::Stop()
{
    FDebugger->ReleaseHold();
    FStopped = true;
    ClearHooks();
    if (!FScripter)
        return;
    if (FScripter->Running())
        FScripter->Halt();
    if (FScripter->Running()) {
        EmitLog(Localize(QStringLiteral(
            "[Runtime] Stop: VM is still running (blocked in a native call); Clear was skipped.|"
            "[Runtime] Stop: VM hâlâ çalışıyor (native çağrıda bloke); Clear atlandı.")));
        return;
    }
    FScripter->Clear();
}

bool TVdEngineScriptRuntime::IsRunning() const
{
    return FScripter && FScripter->Running();
}

void TVdEngineScriptRuntime::ExportApiJSON(const QString &fileName)
{
    TVdScriptApiExport::ExportToFile(FScripter.get(), fileName);
    EmitLog(Localize(QStringLiteral("[Runtime] Script API JSON exported: |[Runtime] Script API JSON dışa aktarıldı: ")) +
            fileName);
}

// ---------------------------------------------------------------------------------------------
// Positions and the log

QString TVdEngineScriptRuntime::AdjustErrorPosition(const QString &message, const QString &unitSource)
{
    static const QString sourceMarker = QStringLiteral("Source position:");
    qsizetype start = 0;
    qsizetype length = 0;
    if (!FindPositionText(message, sourceMarker, 0, start, length))
        return message;
    int row = 0;
    int col = 0;
    SplitPosition(message.mid(start, length), row, col);
    if (row <= 1 || !GetSourceLine(unitSource, row).isEmpty() || GetSourceLine(unitSource, row - 1).isEmpty())
        return message;

    QString result = message;
    const QString moved = QStringLiteral("%1,%2").arg(row - 1).arg(col);
    result.replace(start, length, moved);
    // The engine repeats the position on a closing "Position: row, col" line: it moves too, so
    // the two never disagree.
    static const QString lineMarker = QStringLiteral("\nPosition:");
    qsizetype at = 0;
    qsizetype len = 0;
    if (FindPositionText(result, lineMarker, start + moved.size(), at, len)) {
        int lineRow = 0;
        int lineCol = 0;
        SplitPosition(result.mid(at, len), lineRow, lineCol);
        if (lineRow == row)
            result.replace(at, len, QStringLiteral("%1, %2").arg(row - 1).arg(lineCol));
    }
    return result;
}

QString TVdEngineScriptRuntime::RedactStackDump(const QString &line)
{
    static const QString stack = QStringLiteral("Stack content is:");
    static const QString position = QStringLiteral("Source position:");
    const qsizetype cut = line.indexOf(stack);
    if (cut < 0)
        return line;
    QString result = line.left(cut) + stack + QStringLiteral(" [REDACTED].");
    const qsizetype at = line.indexOf(position, cut);
    if (at >= 0)
        result += QLatin1Char('\n') + line.mid(at);
    return result;
}

void TVdEngineScriptRuntime::EmitLog(const QString &line) const
{
    if (FOnLog)
        FOnLog(RedactStackDump(line));
}
