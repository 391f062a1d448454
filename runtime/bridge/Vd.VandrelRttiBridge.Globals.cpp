// The bridge's global routines and the global object's console and notification members: most
// forward to a hook slot; the rest are thin conversions.

#include "Vd.VandrelRttiBridge.h"

#include "Vd.JsonQuery.h"
#include "System.SysUtils.h"
#include "diConvert.h"
#include "diScripter.h"
#include "diVirtualMachine.h"

namespace {

// Stored in LastNotificationError by SendWith when no send hook is set, so a script reads this
// Turkish text back through GetLastNotificationErrorProc.
const QString kNotificationsOffline = QStringLiteral(
    "Bildirim alt sistemi şu an bağlı değil (proje henüz tam açılmamış ya da kapanıyor olabilir).");

// Reads a one-argument text and passes it to hook when the hook is set.
template <typename Hook>
void ForwardText(const Hook &hook, TdiVirtualMachine *machine)
{
    // Without a hook the script call quietly does nothing; the argument is not even read.
    if (hook)
        hook(TVandrelRttiBridge::InputString(machine, 0));
}

int HexDigit(QChar c)
{
    // Compares plain ASCII ranges, so digits of other scripts are refused along with signs and
    // blanks.
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    // Zero is a valid digit, so failure needs a negative answer; HexByte tests for it with "< 0".
    return -1;
}

// Two hex digits as a byte; -1 when they are no hex byte (a sign or a blank is none either).
int HexByte(QStringView pair)
{
    // A lone trailing digit is refused here rather than read as a low half.
    if (pair.size() != 2)
        return -1;
    const int high = HexDigit(pair[0]);
    const int low = HexDigit(pair[1]);
    // "1F" gives 1 * 16 + 15 = 31; one bad digit spoils the whole pair.
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

using B = TVandrelRttiBridge;

// DefineRuntimeGlobals registers this table and RuntimeGlobalRows hands it out, so a row added
// here reaches both. "ShowMessage" and "TaskDialogMessage" share one procedure and behave alike.
const TdiMethodRow kRuntimeGlobals[] = {
    {u"VandrelLog", 1, tkNone, &B::VandrelLogProc, true, 1, u"AMessage:String"},
    {u"VandrelRunUnit", 1, tkNone, &B::VandrelRunUnitProc, true, 1, u"AUnitName:String"},
    {u"VandrelSleep", 1, tkNone, &B::VandrelSleepProc, true, 1, u"AMilliseconds:Integer"},
    {u"VandrelRunAutoTest", 1, tkNone, &B::VandrelRunAutoTestProc, true, 1, u"AUnitNamesCsv:String"},
    {u"VandrelRunStressTest", 2, tkNone, &B::VandrelRunStressTestProc, true, 2,
     u"AUnitNamesCsv:String; ARepeatCount:Integer"},
    {u"VandrelAskAndCall", 3, tkNone, &B::VandrelAskAndCallProc, true, 3,
     u"AAskStr:String; AYesProc:String; ANoProc:String"},
    {u"VandrelPlatformIsMobile", 0, tkVariant, &B::VandrelPlatformIsMobileProc, true, 0},
    // The result class (the data library's JSON data set) is not known down here.
    {u"VandrelDataSetFromJSON", 1, tkClass, &B::VandrelDataSetFromJSONProc, true, 1, u"AJson:String"},
    {u"VdHexToColor", 1, tkInteger, &B::VdHexToColorProc, true, 1, u"AHex:String"},
    {u"ShowMessage", 1, tkNone, &B::ShowMessageProc, true, 1, u"AMessage:String"},
    {u"TaskDialogMessage", 1, tkNone, &B::ShowMessageProc, true, 1, u"AMessage:String"},
};

// The procedures behind these rows do nothing for a nil object and raise for a member they cannot
// reach. "vdRTMethod" has no way to pass arguments on, so it calls only methods without
// parameters.
const TdiMethodRow kRttiRoutines[] = {
    {u"vdRTMethod", 2, tkVariant, &B::RTMethodProc, true, 2, u"MethodObject:TFmxObject; MethodName:String"},
    {u"vdRTGetProperty", 2, tkVariant, &B::RTGetPropertyProc, false, 2, u"PropertyObject:TFmxObject; PropName:String"},
    {u"vdRTSetProperty", 3, tkNone, &B::RTSetPropertyProc, false, 3,
     u"PropertyObject:TFmxObject; PropName:String; PropValue:Variant"},
};

} // namespace

// The span points at the static table, so it stays valid after the call and owns nothing.
std::span<const TdiMethodRow> TVandrelRttiBridge::RuntimeGlobalRows() { return kRuntimeGlobals; }
std::span<const TdiMethodRow> TVandrelRttiBridge::RttiRoutineRows() { return kRttiRoutines; }

void *TVandrelRttiBridge::ProcData()
{
    // Only the address matters: it is the same on every call and never null. The byte is not read,
    // and the procedures here ignore their data argument.
    static char token;
    return &token;
}

void TVandrelRttiBridge::DefineRuntimeGlobals(TdiCustomScripter &scripter)
{
    scripter.DefineMethods(kRuntimeGlobals, ProcData());
}

void TVandrelRttiBridge::DefineRttiRoutines(TdiCustomScripter &scripter)
{
    scripter.DefineMethods(kRttiRoutines, ProcData());
}

void TVandrelRttiBridge::VandrelLogProc(void *, TdiVirtualMachine *machine) { ForwardText(ScriptLogHook, machine); }
void TVandrelRttiBridge::VandrelRunUnitProc(void *, TdiVirtualMachine *machine) { ForwardText(RunUnitHook, machine); }
void TVandrelRttiBridge::VandrelRunAutoTestProc(void *, TdiVirtualMachine *machine) { ForwardText(RunAutoTestHook, machine); }

void TVandrelRttiBridge::VandrelSleepProc(void *, TdiVirtualMachine *machine)
{
    // Without a hook the script carries on at once, with no wait.
    if (SleepHook)
        SleepHook(machine->GetInputArgAsHostInteger(0));
}

void TVandrelRttiBridge::VandrelRunStressTestProc(void *, TdiVirtualMachine *machine)
{
    if (RunStressTestHook)
        RunStressTestHook(InputString(machine, 0), machine->GetInputArgAsHostInteger(1));
}

void TVandrelRttiBridge::VandrelAskAndCallProc(void *, TdiVirtualMachine *machine)
{
    if (AskAndCallHook)
        AskAndCallHook(InputString(machine, 0), InputString(machine, 1), InputString(machine, 2));
}

void TVandrelRttiBridge::VandrelPlatformIsMobileProc(void *, TdiVirtualMachine *machine)
{
#if defined(Q_OS_IOS) || defined(Q_OS_ANDROID)
    // Settled when the program is built, not by looking at the running device.
    machine->ReturnOutputArg(Variant(true));
#else
    machine->ReturnOutputArg(Variant(false));
#endif
}

void TVandrelRttiBridge::ShowMessageProc(void *, TdiVirtualMachine *machine)
{
    machine->ShowMessageHook(InputString(machine, 0));
}

// --- Colours and data sets -------------------------------------------------------------------

std::int32_t TVandrelRttiBridge::HexToColor(const QString &text)
{
    QString digits = text;
    // Removes these marks wherever they stand, not just in front, so the pairs below count hex
    // digits from position 0.
    digits.remove(u'#');
    digits.remove(u'$');
    // Starts as opaque black; the loop only adds bits, so a missing or unreadable pair leaves its
    // channel at 0.
    std::uint32_t color = 0xFF000000u;
    for (int pair = 0; pair < 3; ++pair) {
        // A pair cut short by the end of the text counts as missing, like an unreadable one.
        const int byte = HexByte(QStringView(digits).mid(pair * 2, 2));
        // Shifts are 16, 8 and 0 for red, green and blue: "#FF8000" gives 0xFFFF8000, and "#12"
        // gives 0xFF120000. The test must also keep out -1, which as an unsigned number would set
        // bits outside its own channel. Characters after the sixth are ignored.
        if (byte > 0)
            color |= std::uint32_t(byte) << (16 - 8 * pair);
    }
    // The alpha byte is always FF, so the signed result is always negative: black is -16777216.
    return std::int32_t(color);
}

void TVandrelRttiBridge::VdHexToColorProc(void *, TdiVirtualMachine *machine)
{
    machine->ReturnOutputArg(Variant(int(HexToColor(InputString(machine, 0)))));
}

TObject *TVandrelRttiBridge::MakeJsonDataSet(const QString &json)
{
    // A set maker replaces the built-in JSON query completely; its answer is returned as it is,
    // with no fallback.
    if (JsonDataSetMaker)
        return JsonDataSetMaker(json);
    return TVdJsonQuery::CreateFromJSON(json);
}

void TVandrelRttiBridge::VandrelDataSetFromJSONProc(void *, TdiVirtualMachine *machine)
{
    // Trimmed first, so that leading blanks cannot hide the brace tested next.
    QString json = Trim(InputString(machine, 0));
    if (json.startsWith(u'{'))
        json = u'[' + json + u']'; // a single object is a one-row array
    TObject *dataSet = MakeJsonDataSet(json);
    // Runs before the script receives the object, so the hook sees the data set ahead of any
    // script code that uses it.
    if (ObjectCreatedHook)
        ObjectCreatedHook(dataSet);
    machine->ReturnOutputArg(ObjectToVariant(dataSet));
}

// --- The global object's console and notifications ------------------------------------------

void TVandrelRttiBridge::ConsoleTextProc(void *, TdiVirtualMachine *machine)
{
    // Runs before the text is logged; the text is logged even when this hook is not set.
    if (ConsoleRevealHook)
        ConsoleRevealHook();
    ForwardText(ScriptLogHook, machine);
}

// The hook's answer for (title, body, users); without the hook the failure text is kept and
// the answer is False.
template <typename Hook>
static void SendWith(const Hook &hook, TdiVirtualMachine *machine)
{
    // Stays False unless the hook reports success, so the script gets an answer on both paths.
    bool sent = false;
    if (hook) {
        sent = hook(TVandrelRttiBridge::InputString(machine, 0), TVandrelRttiBridge::InputString(machine, 1),
                    TVandrelRttiBridge::InputString(machine, 2));
    } else {
        TVandrelRttiBridge::LastNotificationError = kNotificationsOffline;
    }
    machine->ReturnOutputArg(Variant(sent));
}

void TVandrelRttiBridge::SendNotificationProc(void *, TdiVirtualMachine *machine) { SendWith(SendNotificationHook, machine); }
void TVandrelRttiBridge::SendNotifyAllUsersProc(void *, TdiVirtualMachine *machine) { SendWith(SendNotifyAllUsersHook, machine); }

void TVandrelRttiBridge::GetLastNotificationErrorProc(void *, TdiVirtualMachine *machine)
{
    QString text;
    if (LastNotificationErrorHook)
        text = LastNotificationErrorHook();
    // The hook's text wins; an empty or blank one falls back to the text SendWith kept. Reading
    // does not clear that text, so asking again can give the same answer.
    if (Trim(text).isEmpty())
        text = LastNotificationError;
    machine->ReturnOutputArg(Variant(text));
}
