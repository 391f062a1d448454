// The legacy global routines: one table row per routine in registration order, then the
// handlers by concern. Every argument may be left out (the handler then reads the engine's
// empty value), as older scripts were written against that.

#include "Vd.LegacyGlobalFunctions.h"

#include "Vd.VandrelRttiBridge.h"

#include "FMX.Ani.h"
#include "FMX.ScripterMachine.h"
#include "FMX.Types.h"
#include "System.DateUtils.Format.h"
#include "System.IOUtils.h"
#include "System.DateUtils.h"
#include "System.SysUtils.Format.h"

#include "diConvert.h"
#include "diConvertStrict.h"
#include "diRegistryTable.h"
#include "diRunWatch.h"
#include "diScripter.h"
#include "diVariant.h"
#include "diVirtualMachine.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTimeZone>

#include <cmath>
#include <memory>

// ---------------------------------------------------------------------------------------------
// TVdSuperRecord

TVdSuperRecord::TVdSuperRecord() : FDef(MakeHeld<TStringList>()) {}

// The lines are copied into the new record's own list, so later changes to one record do not show
// in the other. A null source leaves a fresh record.
TVdSuperRecord::TVdSuperRecord(TVdSuperRecord *source) : TVdSuperRecord()
{
    if (!source)
        return;
    FX = source->FX;
    FY = source->FY;
    FDef->Assign(*source->FDef);
}

void TVdSuperRecord::SetDef(const TStringList *lines)
{
    // Null empties the list. The record's own list is passed over, because it already holds those
    // lines and assigning a list to itself gains nothing.
    if (!lines)
        FDef->Clear();
    else if (lines != FDef.get())
        FDef->Assign(*lines);
}

// ---------------------------------------------------------------------------------------------
// The waiting input dialog

bool VdWaitInputQuery(const QString &caption, const QString &prompt, QString &value)
{
    struct TCompletion {
        bool Done = false;
        bool Accepted = false;
        QString Value;
    };
    // Shared with the close callback, which may outlive this call if the dialog does.
    auto completion = std::make_shared<TCompletion>();
    // Starts as the caller's value, so a cancelled or abandoned question hands the same text back.
    completion->Value = value;
    // The QPointer turns null when the dialog is destroyed, which ends the wait below even if the
    // callback was not called.
    QPointer<QObject> dialog = ScripterDialogs().OpenInputQuery(
        caption, prompt, value, [completion](bool accepted, const QString &entered) {
            completion->Accepted = accepted;
            if (accepted)
                completion->Value = entered;
            completion->Done = true;
        });
    // A stopped script (its project closing) gives up the question: the dialog goes unanswered.
    while (!completion->Done && dialog && QCoreApplication::instance() && !TdiRunWatch::Stopping()) {
        // Runs the event loop from inside the script's call: posted events go first, then the
        // dispatcher sleeps until something arrives. The loop's conditions are tested again after
        // that batch, so an answer given during it ends the wait.
        QCoreApplication::sendPostedEvents();
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    }
    // Reached with the dialog still open when the wait was given up. deleteLater leaves the
    // deletion to the event loop, in case the dialog is still handling an event further up the
    // stack.
    if (!completion->Done && dialog)
        dialog->deleteLater();
    value = completion->Value;
    // True takes both flags: a dialog destroyed without an answer counts as not accepted.
    return completion->Done && completion->Accepted;
}

namespace {

using M = TdiVirtualMachine;

QString Str(M *m, int i) { return m->GetInputArgAsString(i); }
std::int32_t Int(M *m, int i) { return m->GetInputArgAsInteger(i); }
double Float(M *m, int i) { return m->GetInputArgAsFloat(i); }
bool Bool(M *m, int i) { return m->GetInputArgAsBoolean(i); }

void Return(M *m, const Variant &v) { m->ReturnOutputArg(v); }
void ReturnStr(M *m, const QString &s) { m->ReturnOutputArg(Variant(s)); }
void ReturnInt(M *m, std::int32_t v) { m->ReturnOutputArg(Variant(int(v))); }
void ReturnInt64(M *m, std::int64_t v) { m->ReturnOutputArg(Variant(static_cast<long long>(v))); }
void ReturnFloat(M *m, double v) { m->ReturnOutputArg(Variant(v)); }

// --- Dialogs, routine calls and stubs ---------------------------------------------------------

void APISearchBooksProc(void *, M *m) { ReturnStr(m, QString()); }
void AskProc(void *, M *m) { Return(m, Variant(false)); }

void AskAndCallProc(void *, M *m)
{
    const QString question = Str(m, 0);
    const QString yes = Str(m, 1);
    const QString no = Str(m, 2);
    // The handler takes no decision itself: the question and both routine names go to the hook
    // together, and without a hook nothing happens.
    if (TVandrelRttiBridge::AskAndCallHook)
        TVandrelRttiBridge::AskAndCallHook(question, yes, no);
}

void InputAndCallProc(void *, M *m)
{
    const QString defaultText = Str(m, 1);
    const QString title = Str(m, 0);
    QString text = defaultText;
    // Blocks the script until the dialog is answered or given up; a given-up dialog takes the
    // cancel path below.
    const bool accepted = VdWaitInputQuery(title, QString(), text);
    QString routine;
    if (accepted) {
        // The entered text is stored as the global result before the routine is called, so the
        // routine can already read it. On cancel the global result is left as it was.
        if (TVandrelRttiBridge::SetGlobalResultHook)
            TVandrelRttiBridge::SetGlobalResultHook(text);
        // The name is read after the answer is known, so just one of the two routine arguments is
        // fetched.
        routine = Str(m, 2);
    } else {
        text = defaultText;
        routine = Str(m, 3);
    }
    if (TVandrelRttiBridge::CallRoutineHook)
        TVandrelRttiBridge::CallRoutineHook(routine);
    // Returned once the called routine has finished: the entered text after OK, the default text
    // after cancel.
    ReturnStr(m, text);
}

void ShowMessageProc(void *, M *m) { ScripterDialogs().ShowMessage(Str(m, 0)); }

void CallProcProc(void *, M *m)
{
    const QString routine = Str(m, 0);
    if (TVandrelRttiBridge::CallRoutineHook)
        TVandrelRttiBridge::CallRoutineHook(routine);
}

void LastExceptionMessageProc(void *, M *m) { ReturnStr(m, m->LastExceptionMessage()); }

// --- Text, number and file routines -------------------------------------------------------------

// Every routine that makes a text refuses, before building it, one longer than a script text may
// be (the engine's "Out of memory").
void QuotedStrProc(void *, M *m)
{
    const QString text = Str(m, 0);
    // Inner quotes are doubled and two outer ones added: it's has 4 characters and 1 quote, so 4 +
    // 1 + 2 = 7, the length of 'it''s'.
    CheckTextLength(text.size() + text.count(QLatin1Char('\'')) + 2);
    ReturnStr(m, QuotedStr(text));
}

void GetStringToProc(void *, M *m)
{
    const QString main = Str(m, 0);
    const QString condition = Str(m, 1);
    // An empty condition counts as not found; indexOf would report it at 0, and the result would
    // be cut to nothing.
    const qsizetype at = condition.isEmpty() ? -1 : main.indexOf(condition);
    // "key=value" with "=" gives "key"; without a match the whole text comes back.
    ReturnStr(m, at < 0 ? main : main.left(at));
}

void GetStringAfterProc(void *, M *m)
{
    const QString main = Str(m, 0);
    const QString condition = Str(m, 1);
    const qsizetype at = condition.isEmpty() ? -1 : main.indexOf(condition);
    // Skips the condition itself: "key=value" with "=" gives "value". Without a match the result
    // is empty, unlike vdGetStringTo, which returns the whole text.
    ReturnStr(m, at < 0 ? QString() : main.mid(at + condition.size()));
}

void GetStringReplaceProc(void *, M *m)
{
    const QString main = Str(m, 0);
    const QString from = Str(m, 1);
    const QString to = Str(m, 2);
    // Counting overlapping matches bounds the non-overlapping ones the replacement makes.
    if (!from.isEmpty() && to.size() > from.size())
        CheckTextLength(main.size() + main.count(from, Qt::CaseInsensitive) * (to.size() - from.size()));
    // The final true asks for matching without regard to case, as the count above does; the two
    // must agree or the bound would not hold. For "aaa" with "aa" replaced by "bbbb" the bound is
    // 3 + 2 * 2 = 7, while the one replacement made gives 5 characters.
    ReturnStr(m, StringReplaceAll(main, from, to, true));
}

// Folder and name joined; a character no path may hold is refused.
QString CombinePath(const QString &folder, const QString &name)
{
    if (folder.contains(QChar(0)) || name.contains(QChar(0)))
        throw EArgumentException(QStringLiteral("Illegal characters in path"));
    // An empty part adds no separator: the other one is returned as it stands.
    if (folder.isEmpty())
        return name;
    if (name.isEmpty())
        return folder;
    // filePath puts the separator in where needed, "data" and "a.txt" giving "data/a.txt", and
    // returns an absolute name unchanged, without the folder.
    return QDir(folder).filePath(name);
}

void FileExistsProc(void *, M *m)
{
    // The script passes the file name first and the folder second, the reverse of CombinePath's
    // order.
    const QFileInfo info(CombinePath(Str(m, 1), Str(m, 0)));
    // A folder of that name answers False.
    Return(m, Variant(info.exists() && info.isFile()));
}

void StrToLanProc(void *, M *m)
{
    const QString text = Str(m, 0);
    // Keeps what stands before the first bar: "Hello|Hallo" gives "Hello", "|Hallo" gives an empty
    // text, and a text without a bar is returned whole.
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    ReturnStr(m, bar < 0 ? text : text.left(bar));
}

void IntegerProc(void *, M *m) { ReturnInt(m, Int(m, 0)); }

void LoadFromFileProc(void *, M *m)
{
    // The limit for script texts goes to the reader along with the name, so the size is bounded at
    // the read and not after decoding.
    QByteArray bytes = TFile::ReadAllBytes(Str(m, 0), MaxTextLength());
    // Drops the mark that vdSaveToFile writes, so a saved text reads back without it; files that
    // have no mark are read the same way.
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    ReturnStr(m, QString::fromUtf8(bytes));
}

void SaveToFileProc(void *, M *m)
{
    const QString fileName = Str(m, 0);
    const QString content = Str(m, 1);
    // Written aside and moved in place: a failed write leaves the old file whole.
    TFile::WriteAllBytes(fileName, {"\xEF\xBB\xBF", content.toUtf8()});
    ReturnStr(m, fileName);
}

void BoolToStrProc(void *, M *m) { ReturnStr(m, Bool(m, 0) ? QStringLiteral("True") : QStringLiteral("False")); }

void StrToBoolProc(void *, M *m)
{
    const QString text = Str(m, 0);
    // Numbers are tried before words, and a number other than zero means True: "2" is True, "0" is
    // False. The words match without regard to case or outer blanks, so " true " is accepted while
    // "yes" raises.
    qint64 whole = 0;
    double number = 0;
    if (TryStrToInt64(text, whole))
        Return(m, Variant(whole != 0));
    else if (TryStrToFloat(text, number))
        Return(m, Variant(number != 0));
    else if (SameText(Trim(text), QStringLiteral("True")))
        Return(m, Variant(true));
    else if (SameText(Trim(text), QStringLiteral("False")))
        Return(m, Variant(false));
    else
        throw EConvertError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
}

// Only the chosen value is read.
void IfThenStrProc(void *, M *m) { ReturnStr(m, Str(m, Bool(m, 0) ? 1 : 2)); }
// The condition picks the argument index: 1 for the true value, 2 for the false one.
void IfThenIntProc(void *, M *m) { ReturnInt(m, Int(m, Bool(m, 0) ? 1 : 2)); }
void IfThenFloatProc(void *, M *m) { ReturnFloat(m, Float(m, Bool(m, 0) ? 1 : 2)); }

void UpperCaseProc(void *, M *m) { ReturnStr(m, UpperCase(Str(m, 0))); }
// Every integer a script holds, 64-bit and colours read back included.
void IntToStrProc(void *, M *m) { ReturnStr(m, VariantToIntegerText(m->GetInputArg(0))); }
void IntToHexProc(void *, M *m)
{
    const int digits = Int(m, 1);
    // The script chooses the width freely, up to the largest 32-bit integer, so it is checked
    // before a text that wide is built.
    CheckTextLength(digits);
    ReturnStr(m, VariantToHexText(m->GetInputArg(0), digits));
}
void StrToIntProc(void *, M *m) { ReturnInt(m, StrToInt(Str(m, 0))); }
void FormatFloatProc(void *, M *m) { ReturnStr(m, FormatFloat(Str(m, 0), Float(m, 1))); }

void RoundProc(void *, M *m)
{
    // nearbyint follows the current rounding mode, by default half to even: 2.5 becomes 2 and 3.5
    // becomes 4.
    const double x = std::nearbyint(Float(m, 0));
    // The bounds are -2^63 and 2^63, the upper one excluded because it does not fit in 64 bits.
    // Written as a negated test so that NaN, which fails both comparisons, raises too; casting
    // such a value would be undefined.
    if (!(x >= -9223372036854775808.0 && x < 9223372036854775808.0))
        throw EInvalidOp(QStringLiteral("Invalid floating point operation"));
    ReturnInt64(m, std::int64_t(x));
}

// --- Float animations -----------------------------------------------------------------------------

struct TAnimationArgs {
    // Stays null when the script passes nil; the callers must test it, since StartAnimation does
    // not.
    TFmxObject *Target = nullptr;
    QString PropertyName;
    float NewValue = 0;
    float Duration = 0;
    float Delay = 0;
    TAnimationType Type = TAnimationType::In;
    TInterpolationType Interpolation = TInterpolationType::Linear;
};

TAnimationArgs ReadAnimationArgs(M *m, bool withDelay)
{
    TAnimationArgs a;
    TObject *object = TVandrelRttiBridge::InputObject(m, 0);
    if (object) {
        // The cast separates two cases: nil leaves the target null and the animation is silently
        // skipped, while an object that is no TFmxObject raises before the other arguments are
        // read.
        a.Target = dynamic_cast<TFmxObject *>(object);
        if (!a.Target)
            throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    }
    a.PropertyName = Str(m, 1);
    a.NewValue = float(Float(m, 2));
    a.Duration = float(Float(m, 3));
    // The delay sits in the middle of the list: without it type and interpolation are arguments 4
    // and 5, with it the delay is 4 and they move to 5 and 6.
    int next = 4;
    if (withDelay)
        a.Delay = float(Float(m, next++));
    // A number outside the range goes to the nearest end, so type 7 becomes 2 and -1 becomes 0,
    // and the cast yields a value from 0 to 2.
    a.Type = TAnimationType(std::clamp(Int(m, next), 0, 2));
    // Clamped in the same way, to 0 through 10.
    a.Interpolation = TInterpolationType(std::clamp(Int(m, next + 1), 0, 10));
    return a;
}

// A one-off animation from the property's current value that frees itself once it ends.
TFloatAnimation *StartAnimation(const TAnimationArgs &a)
{
    // The routines without a delay come here too; ReadAnimationArgs leaves Delay at 0 for them.
    return TAnimator::AnimateFloatDelay(a.Target, a.PropertyName, a.NewValue, a.Duration, a.Delay, a.Type,
                                        a.Interpolation);
}

void AnimateFloatProc(void *, M *m)
{
    const TAnimationArgs a = ReadAnimationArgs(m, false);
    if (a.Target)
        StartAnimation(a);
}

void AnimateFloatDelayProc(void *, M *m)
{
    const TAnimationArgs a = ReadAnimationArgs(m, true);
    if (a.Target)
        StartAnimation(a);
}

void AnimateFloatWaitProc(void *, M *m)
{
    const TAnimationArgs a = ReadAnimationArgs(m, false);
    if (!a.Target)
        return;
    // The animation frees itself at its end, so it is held by a QPointer: the loop tests it for
    // null before asking GetRunning, where a plain pointer would dangle.
    QPointer<TFloatAnimation> animation = StartAnimation(a);
    while (animation && animation->GetRunning() && QCoreApplication::instance()) {
        // Events must keep flowing here, or the timer that drives the animation could not fire and
        // the wait would not end.
        QCoreApplication::sendPostedEvents();
        if (QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance())
            dispatcher->processEvents(QEventLoop::WaitForMoreEvents);
    }
}

// --- Conversions with a by-reference result -------------------------------------------------------

void TryStrToIntProc(void *, M *m)
{
    // The parsed number goes to the script's second argument on success alone; after a failure
    // that variable keeps its old value and the result is False. The three routines that follow
    // work the same way.
    int v = 0;
    const bool ok = TryStrToInt(Str(m, 0), v);
    if (ok)
        m->SetInputArg(1, Variant(v));
    Return(m, Variant(ok));
}

void TryStrToFloatProc(void *, M *m)
{
    double v = 0;
    const bool ok = TryStrToFloat(Str(m, 0), v);
    if (ok)
        m->SetInputArg(1, Variant(v));
    Return(m, Variant(ok));
}

void TryStrToDateProc(void *, M *m)
{
    // Written back through Variant::Date and not as a bare number, so the script's variable holds
    // a date.
    TDateTime v = 0;
    const bool ok = TryStrToDate(Str(m, 0), v);
    if (ok)
        m->SetInputArg(1, Variant::Date(v));
    Return(m, Variant(ok));
}

void TryStrToDateTimeProc(void *, M *m)
{
    TDateTime v = 0;
    const bool ok = TryStrToDateTime(Str(m, 0), v);
    if (ok)
        m->SetInputArg(1, Variant::Date(v));
    Return(m, Variant(ok));
}

// --- Date and time ----------------------------------------------------------------------------------

constexpr std::int64_t kMsPerSecond = 1000;
// The units build on one another: 60,000 for a minute, 3,600,000 for an hour and 86,400,000 for a
// day. A day is a fixed 24 hours here, with no daylight saving.
constexpr std::int64_t kMsPerMinute = 60 * kMsPerSecond;
constexpr std::int64_t kMsPerHour = 60 * kMsPerMinute;
constexpr std::int64_t kMsPerDay = 24 * kMsPerHour;

// A date-time argument; one outside the calendar (or not a number) raises rather than being
// taken apart into an arbitrary date.
TDateTime DateArg(M *m, int i)
{
    return CheckedDateTime(VariantToFloatStrict(m->GetInputArg(i)));
}

// Moves in exact milliseconds, so that day counts before 1899 keep their time of day.
template <std::int64_t Unit>
void IncProc(void *, M *m)
{
    const TDateTime value = DateArg(m, 0);
    // The count is widened before it is multiplied: 30 days are 2,592,000,000 ms, more than 32
    // bits hold. A negative count moves back. As plain day counts, -1.25 (06:00 on 1899-12-29)
    // plus 2 would give 0.75, which is 18:00; in milliseconds the result is 1.25, still 06:00.
    ReturnFloat(m, UnixMsToDateTime(DateTimeToUnixMs(value) + std::int64_t(Int(m, 1)) * Unit));
}

template <std::int64_t Unit>
std::int64_t Between(M *m)
{
    const std::int64_t a = DateTimeToUnixMs(DateArg(m, 0));
    const std::int64_t b = DateTimeToUnixMs(DateArg(m, 1));
    // The order of the two dates does not matter, and the division drops the unfinished unit: 90
    // minutes apart are 1 hour, 23 hours 59 minutes apart are 0 days.
    return (a > b ? a - b : b - a) / Unit;
}

// Days between two calendar dates fit easily in 32 bits. Seconds may not, as 100 years already
// exceed 3.1 billion of them, so the other units return 64 bits.
void DaysBetweenProc(void *, M *m) { ReturnInt(m, std::int32_t(Between<kMsPerDay>(m))); }
template <std::int64_t Unit>
void BetweenProc(void *, M *m)
{
    ReturnInt64(m, Between<Unit>(m));
}

struct TParts {
    int Year, Month, Day, Hour, Minute, Second, Ms;
};

TParts Decode(TDateTime value)
{
    // The braces set the fields to zero before DecodeDateTime fills them in through references.
    TParts p{};
    DecodeDateTime(value, p.Year, p.Month, p.Day, p.Hour, p.Minute, p.Second, p.Ms);
    return p;
}

// The field is a template argument, so one body serves the six routines from YearOf to SecondOf,
// and each instance has the plain function address a table row needs.
template <int TParts::*Field>
void PartProc(void *, M *m)
{
    ReturnInt(m, Decode(DateArg(m, 0)).*Field);
}

constexpr TDateTime kUnixEpoch = 25569; // 1970-01-01 as a day count

// The whole seconds elapsed since the epoch, counted in exact milliseconds: 00:00:01.6 is second
// 1 and 23:59:59.500 still the day's last second; before the epoch the count goes down, so
// 23:59:59.500 of 1969-12-31 is second -1.
void DateTimeToUnixProc(void *, M *m)
{
    const std::int64_t ms = DateTimeToUnixMs(DateArg(m, 0));
    // Integer division cuts towards zero, so a negative remainder takes one more off: -500 ms
    // gives 0 - 1 = -1, -1000 ms gives -1 - 0 = -1, and 1600 ms gives 1.
    ReturnInt64(m, ms / kMsPerSecond - (ms % kMsPerSecond < 0 ? 1 : 0));
}

void UnixToDateTimeProc(void *, M *m)
{
    const std::int64_t seconds = VariantToInt64Rounded(m->GetInputArg(0));
    // A day has 86400 seconds, so 86400 gives 25569 + 1 = 25570, which is 1970-01-02.
    ReturnFloat(m, kUnixEpoch + double(seconds) / 86400.0);
}

void DateToISO8601Proc(void *, M *m)
{
    const TParts p = Decode(DateArg(m, 0));
    // The "Z" is fixed text and no zone is converted, so the value is taken to be UTC already.
    // Fields are padded with zeros to fixed widths: 5 March 2024, 7:08:09 and 5 ms gives
    // "2024-03-05T07:08:09.005Z".
    ReturnStr(m, QStringLiteral("%1-%2-%3T%4:%5:%6.%7Z")
                     .arg(p.Year, 4, 10, QLatin1Char('0'))
                     .arg(p.Month, 2, 10, QLatin1Char('0'))
                     .arg(p.Day, 2, 10, QLatin1Char('0'))
                     .arg(p.Hour, 2, 10, QLatin1Char('0'))
                     .arg(p.Minute, 2, 10, QLatin1Char('0'))
                     .arg(p.Second, 2, 10, QLatin1Char('0'))
                     .arg(p.Ms, 3, 10, QLatin1Char('0')));
}

void ISO8601ToDateProc(void *, M *m)
{
    const QString text = Trim(Str(m, 0));
    // The milliseconds are optional in this format. The length test below asks for at least the 10
    // characters of a full date such as "2024-03-05", so shorter forms raise even if Qt can parse
    // them.
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid() || text.size() < 10)
        throw EConvertError(QStringLiteral("'%1' is not a valid ISO 8601 date").arg(text));
    // A text without a zone is taken as UTC.
    if (parsed.timeSpec() == Qt::LocalTime)
        parsed.setTimeZone(QTimeZone::utc());
    // A text with an offset is shifted to UTC: 02:00 at +02:00 becomes 00:00. One without a zone
    // was relabelled as UTC above with its clock time kept; otherwise toUTC would move it by the
    // machine's own offset.
    ReturnFloat(m, QDateTimeToDateTime(parsed.toUTC()));
}

void DateTimeToStrProc(void *, M *m) { ReturnStr(m, DateTimeToStr(DateArg(m, 0))); }
// The format is argument 0 and the date argument 1, the order of the hint text in the table.
void FormatDateTimeProc(void *, M *m) { ReturnStr(m, FormatDateTime(Str(m, 0), DateArg(m, 1))); }
void StrToDateTimeProc(void *, M *m) { ReturnFloat(m, StrToDateTime(Str(m, 0))); }

// --- The table ------------------------------------------------------------------------------------

// Class-method flag set and every argument optional.
#define ROW(name, hints, result, handler) {name, HintArgCount(hints), result, handler, true, HintArgCount(hints), hints}
// Like ROW, with a bit mask of the by-reference arguments at the end: 0b10 sets bit 1, the second
// argument, which is the one the TryStrTo handlers write with SetInputArg(1).
#define REF(name, hints, result, handler) {name, HintArgCount(hints), result, handler, true, HintArgCount(hints), hints, nullptr, 0b10}

constexpr const char16_t *kBetween = u"AValue1:DateTime; AValue2:DateTime";
constexpr const char16_t *kDateTime = u"AValue:DateTime";
// The order must match the positions ReadAnimationArgs reads without a delay; vdAnimateFloatDelay
// spells out its own list with Delay at index 4.
constexpr const char16_t *kAnimate =
    u"AFMXObject:TFMXObject; APropertyName:String; NewValue:Single; Duration:Single; AType:Integer; AInterpolation:Integer";

// The parameters in a hint text stand in the order of the indexes its handler reads, so changing
// one means changing the other. ROW and REF derive both counts from that text, which keeps them in
// step with it.
const TdiMethodRow kRoutines[] = {
    ROW(u"APISearchBooks", u"Query:String", tkString, &APISearchBooksProc),
    ROW(u"QuotedStr", u"S:String", tkString, &QuotedStrProc),
    ROW(u"Ask", u"AskStr:String", tkVariant, &AskProc),
    ROW(u"AskAndCall", u"AskStr:String; CallYesProc:String; CallNoProc:String", tkNone, &AskAndCallProc),
    ROW(u"InputAndCall", u"TitleStr:String; DefaultStr:String; CallOKProc:String; CallCancelProc:String", tkString,
        &InputAndCallProc),
    ROW(u"vdGetStringTo", u"MainString:String; ConditionString:String", tkString, &GetStringToProc),
    ROW(u"vdGetStringAfter", u"MainString:String; ConditionString:String", tkString, &GetStringAfterProc),
    ROW(u"vdGetStringReplace", u"MainString:String; OldString:String; NewString:String", tkString,
        &GetStringReplaceProc),
    ROW(u"vdFileExists", u"FileNameString:String; CombinePathString:String", tkVariant, &FileExistsProc),
    ROW(u"vdAnimateFloat", kAnimate, tkVariant, &AnimateFloatProc),
    ROW(u"vdAnimateFloatWait", kAnimate, tkVariant, &AnimateFloatWaitProc),
    ROW(u"vdAnimateFloatDelay",
        u"AFMXObject:TFMXObject; APropertyName:String; NewValue:Single; Duration:Single; Delay:Single; AType:Integer; "
        u"AInterpolation:Integer",
        tkVariant, &AnimateFloatDelayProc),
    ROW(u"vdShowMessage", u"MessageText:String", tkNone, &ShowMessageProc),
    ROW(u"vdStrToLan", u"SourceText:String", tkString, &StrToLanProc),
    ROW(u"vdInteger", u"Value:Variant", tkInteger, &IntegerProc),
    ROW(u"vdLoadFromFile", u"AFileName:String", tkString, &LoadFromFileProc),
    ROW(u"vdSaveToFile", u"AFileName:String; AContent:String", tkString, &SaveToFileProc),
    ROW(u"BoolToStr", u"AData:Boolean", tkString, &BoolToStrProc),
    ROW(u"StrToBool", u"S:String", tkVariant, &StrToBoolProc),
    ROW(u"IfThenStr", u"Condition:Boolean; TrueValue:String; FalseValue:String", tkString, &IfThenStrProc),
    ROW(u"IfThenInt", u"Condition:Boolean; TrueValue:Integer; FalseValue:Integer", tkInteger, &IfThenIntProc),
    ROW(u"IfThenFloat", u"Condition:Boolean; TrueValue:Float; FalseValue:Float", tkFloat, &IfThenFloatProc),
    REF(u"TryStrToInt", u"S:String; Value:Integer", tkVariant, &TryStrToIntProc),
    REF(u"TryStrToFloat", u"S:String; Value:Float", tkVariant, &TryStrToFloatProc),
    REF(u"TryStrToDate", u"S:String; Value:Date", tkVariant, &TryStrToDateProc),
    REF(u"TryStrToDateTime", u"S:String; Value:DateTime", tkVariant, &TryStrToDateTimeProc),
    ROW(u"CallProc", u"AProcStr:String", tkNone, &CallProcProc),
    ROW(u"IncDay", u"AValue:DateTime; ANumberOfDays:Integer", tkFloat, &IncProc<kMsPerDay>),
    ROW(u"IncHour", u"AValue:DateTime; ANumberOfHours:Integer", tkFloat, &IncProc<kMsPerHour>),
    ROW(u"IncMinute", u"AValue:DateTime; ANumberOfMinutes:Integer", tkFloat, &IncProc<kMsPerMinute>),
    ROW(u"IncSecond", u"AValue:DateTime; ANumberOfSeconds:Integer", tkFloat, &IncProc<kMsPerSecond>),
    ROW(u"DaysBetween", kBetween, tkInteger, &DaysBetweenProc),
    ROW(u"HoursBetween", kBetween, tkInteger, &BetweenProc<kMsPerHour>),
    ROW(u"MinutesBetween", kBetween, tkInteger, &BetweenProc<kMsPerMinute>),
    ROW(u"SecondsBetween", kBetween, tkInteger, &BetweenProc<kMsPerSecond>),
    ROW(u"YearOf", kDateTime, tkInteger, &PartProc<&TParts::Year>),
    ROW(u"MonthOf", kDateTime, tkInteger, &PartProc<&TParts::Month>),
    ROW(u"DayOf", kDateTime, tkInteger, &PartProc<&TParts::Day>),
    ROW(u"HourOf", kDateTime, tkInteger, &PartProc<&TParts::Hour>),
    ROW(u"MinuteOf", kDateTime, tkInteger, &PartProc<&TParts::Minute>),
    ROW(u"SecondOf", kDateTime, tkInteger, &PartProc<&TParts::Second>),
    ROW(u"DateTimeToUnix", kDateTime, tkInteger, &DateTimeToUnixProc),
    ROW(u"UnixToDateTime", u"AValue:Int64", tkFloat, &UnixToDateTimeProc),
    ROW(u"DateToISO8601", kDateTime, tkString, &DateToISO8601Proc),
    ROW(u"ISO8601ToDate", u"AValue:String", tkFloat, &ISO8601ToDateProc),
    ROW(u"FormatFloat", u"Format:String; Value:Extended", tkString, &FormatFloatProc),
    ROW(u"LastExceptionMessage", u"", tkString, &LastExceptionMessageProc),
    ROW(u"DateTimeToStr", kDateTime, tkString, &DateTimeToStrProc),
    ROW(u"UpperCase", u"S:String", tkString, &UpperCaseProc),
    ROW(u"IntToStr", u"Value:Integer", tkString, &IntToStrProc),
    ROW(u"IntToHex", u"Value:Integer; Digits:Integer", tkString, &IntToHexProc),
    ROW(u"StrToInt", u"S:String", tkInteger, &StrToIntProc),
    ROW(u"FormatDateTime", u"Format:String; DateTime:TDateTime", tkString, &FormatDateTimeProc),
    ROW(u"StrToDateTime", u"S:String", tkFloat, &StrToDateTimeProc),
    ROW(u"Round", u"X:Extended", tkInteger, &RoundProc),
};

#undef ROW
#undef REF

// Stops the build when a row is added or lost without this number being changed along with it.
static_assert(std::size(kRoutines) == 55);

} // namespace

void TVdLegacyGlobalFunctions::RegisterTo(TdiCustomScripter *scripter)
{
    if (!scripter)
        return;
    // Scripts know the class as "TSuperRecord", without the "Vd" of its C++ name, so renaming the
    // C++ class must leave this text alone.
    scripter->DefineClassByRTTI(&TVdSuperRecord::staticMetaObject, QStringLiteral("TSuperRecord"),
                                kDefaultVisibilityFilter, false, roInclude);
    scripter->DefineMethods(kRoutines, scripter); // a handler needs data to count as assigned
}
