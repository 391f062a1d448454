// TVdSystemGlobals::RegisterTo: the system globals' part of the script API, and the native
// procedures behind it. A global function and its twin on the global object share one
// procedure: the twin is registered with kOnGlobalObject as its data and does nothing when it
// is called on another object.

#include "Vd.SystemGlobals.h"

#include "Vd.GlobalFunctions.h"
#include "Vd.ScriptArgs.h"
#include "Vd.ScriptNotification.h"
#include "Vd.ScriptStringList.h"
#include "Vd.SystemGlobals.Colors.h"
#include "Vd.SystemGlobals.Objects.h"
#include "Vd.SystemSeams.h"
#include "Vd.VandrelGlobalObj.h"
#include "Vd.VandrelGlobalObj.Methods.h"
#include "Vd.VandrelRttiBridge.h"

#include "FMX.Controls.h"
#include "FMX.Forms.h"
#include "FMX.Graphics.h"
#include "FMX.Objects.h"
#include "Vd.JsonQuery.h"
#include "System.Classes.Streams.h"
#include "System.IOUtils.h"
#include "diConvert.h"
#include "diRegistryTable.h"
#include "diRunWatch.h"
#include "diScripter.h"
#include "diVariant.h"
#include "diVirtualMachine.h"

#include <QCoreApplication>
#include <QTimer>
#include <QFile>
#include <QMap>

#include <limits>

namespace {

using M = TdiVirtualMachine;
using namespace VdArgs;

// The engine counts a handler as set only with both halves, so every procedure carries data:
// kPlain, or kOnGlobalObject for the global object's twins of the global functions.
int g_plainTag;
// A second variable gives the twins' tag an address of its own. Applies compares the two pointers;
// the values of the ints play no part.
int g_onGlobalObjectTag;
void *const kPlain = &g_plainTag;
void *const kOnGlobalObject = &g_onGlobalObjectTag;

// The utility objects other units hand over, by script name.
QMap<QString, TObject *> &UtilityObjects()
{
    // Created on first use, so an object can be handed over during another unit's static start-up.
    // The map holds plain pointers and does not free the objects.
    static QMap<QString, TObject *> objects;
    return objects;
}

// The object a method is called on when it is a global object; nullptr otherwise.
TVandrelGlobalObj *Self(M *m)
{
    // A null current object and an object of another class both come out as nullptr, so callers
    // handle the two cases alike.
    return dynamic_cast<TVandrelGlobalObj *>(m->CurrentObject());
}

// False for a method twin called on an object that is no global object: it then does nothing.
bool Applies(void *data, M *m)
{
    // With kPlain the answer is true without a look at the object. With kOnGlobalObject it is true
    // only if Self(m) is not null, which is why procedures registered solely with that tag may
    // dereference Self(m) after this test.
    return data != kOnGlobalObject || Self(m);
}

// Reports a newly made object to the bridge and returns the same pointer, so it can wrap the
// creation inside a return. Without a hook the object still reaches the script, but nothing is
// told about it.
template <typename T>
T *Tracked(T *object)
{
    if (TVandrelRttiBridge::ObjectCreatedHook)
        TVandrelRttiBridge::ObjectCreatedHook(object);
    return object;
}

void ReturnObject(M *m, const TObject *object)
{
    // Null is accepted here too: NilProc passes nullptr to answer a script with nil.
    m->ReturnOutputArg(ObjectToVariant(object));
}

[[noreturn]] void InvalidCast()
{
    // Because the function is marked noreturn, callers can use the result of their cast on the
    // next line without a return after the failed check.
    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}

// --- The global functions and their twins -----------------------------------------------------

void RandomProc(void *, M *m)
{
    // Needs no Applies test, since this procedure appears in the global function table alone and
    // has no twin on the global object.
    m->ReturnOutputArg(Variant(TVdGlobalFunctions::Random(Int(m, 0), Int(m, 1))));
}

void SetClipboardProc(void *data, M *m)
{
    if (!Applies(data, m))
        return;
    // Trim only decides whether there is something to copy; the text itself is stored untrimmed. "
    // a " is copied with its spaces, while "   " leaves the clipboard as it was. An unavailable
    // clipboard is skipped without an error.
    const QString text = Str(m, 0);
    IVdClipboard &clipboard = TVdSystemSeams::Clipboard();
    if (!Trim(text).isEmpty() && clipboard.Available())
        clipboard.SetText(text);
}

void ParseJsonProc(void *data, M *m)
{
    // When Applies is false, no output argument is set at all. The other shared procedures with a
    // result follow the same pattern.
    if (Applies(data, m))
        m->ReturnOutputArg(Variant(TVdGlobalFunctions::ParseJsonPath(Str(m, 0), Str(m, 1))));
}

void AskProc(void *data, M *m)
{
    if (!Applies(data, m))
        return;
    (void)Str(m, 0);
    m->ReturnOutputArg(Variant(false));
}

void DateDiffProc(void *data, M *m)
{
    if (!Applies(data, m))
        return;
    const std::int64_t diff = TVdGlobalFunctions::DateDiff(Str(m, 0), Float(m, 1), Float(m, 2));
    if (diff <= std::numeric_limits<std::int32_t>::max())
        m->ReturnOutputArg(Variant(int(diff)));
    else
        m->ReturnOutputArg(Variant(static_cast<long long>(diff)));
}

void CreateGuidProc(void *data, M *m)
{
    if (Applies(data, m))
        m->ReturnOutputArg(Variant(TVdGlobalFunctions::CreateGuid()));
}

void ScrambleProc(void *data, M *m)
{
    // Four script names lead here: VandrelSysEncrypt, VandrelProjectEncryptAES and their twins on
    // the global object. A change to Scramble therefore changes all four, and Unscramble has to
    // follow it.
    if (Applies(data, m))
        m->ReturnOutputArg(Variant(TVdGlobalFunctions::Scramble(Str(m, 0))));
}

void UnscrambleProc(void *data, M *m)
{
    if (Applies(data, m))
        m->ReturnOutputArg(Variant(TVdGlobalFunctions::Unscramble(Str(m, 0))));
}

void StreamToBase64Proc(void *data, M *m)
{
    if (!Applies(data, m))
        return;
    TObject *object = Obj(m, 0);
    // A missing stream and a wrong one fail differently: nil raises EArgumentException with its
    // own message, an object that is no TMemoryStream raises EInvalidCast.
    if (!object)
        throw EArgumentException(QStringLiteral("StreamToBase64: gecersiz veya atanmamis stream nesnesi."));
    auto *stream = dynamic_cast<TMemoryStream *>(object);
    if (!stream)
        InvalidCast();
    // This moves the script's own stream, not a copy, so the position it had before the call is
    // lost.
    stream->SetPosition(0);
    m->ReturnOutputArg(Variant(TVdGlobalFunctions::ToBase64Lines(stream->Data())));
}

void FileToBase64Proc(void *data, M *m)
{
    if (!Applies(data, m))
        return;
    m->ReturnOutputArg(Variant(TVdGlobalFunctions::ToBase64Lines(TFile::ReadAllBytes(Str(m, 0), MaxBlockBytes()))));
}

void FileToStreamProc(void *data, M *m)
{
    if (!Applies(data, m))
        return;
    // The unique_ptr owns the stream while the file loads. If LoadFromFile throws, the stream is
    // freed and the hook has not yet heard of it; release() gives it up only after a successful
    // load.
    auto stream = std::make_unique<TMemoryStream>();
    stream->LoadFromFile(Str(m, 0));
    ReturnObject(m, Tracked(stream.release()));
}

void Base64ToFileProc(void *data, M *m)
{
    if (!Applies(data, m))
        return;
    TMemoryStream stream;
    // The content is argument 1 and the file name argument 0. Decoding comes before SaveToFile, so
    // an exception while decoding leaves the target file untouched.
    stream.SetData(TVdGlobalFunctions::FromBase64(Str(m, 1)));
    stream.SaveToFile(Str(m, 0));
}

void Base64ToStreamProc(void *data, M *m)
{
    if (!Applies(data, m))
        return;
    auto *stream = new TMemoryStream;
    stream->SetData(TVdGlobalFunctions::FromBase64(Str(m, 0)));
    ReturnObject(m, Tracked(stream));
}

void ShellExecProc(void *data, M *m)
{
    if (Applies(data, m))
        TVdSystemSeams::Shell().Execute(Str(m, 0), Str(m, 1));
}

void DeleteFileProc(void *data, M *m)
{
    if (Applies(data, m))
        m->ReturnOutputArg(Variant(TVdGlobalFunctions::DeleteFileFromPath(Str(m, 0))));
}

void ProcessMessagesProc(void *data, M *m)
{
    // Pending events are handled inside this call, before the script's next statement. Event
    // handlers, and a routine whose CallRoutineLater timer has run out, can therefore run in the
    // middle of the calling script.
    if (Applies(data, m))
        QCoreApplication::processEvents();
}

void VandrelIdProc(void *data, M *m)
{
    if (Applies(data, m))
        m->ReturnOutputArg(Variant(4));
}

void ClearTemporaryProc(void *data, M *m)
{
    if (Applies(data, m))
        TVdGlobalFunctions::ClearTemporary();
}

void UrlImageDownloadProc(void *data, M *m)
{
    if (Applies(data, m))
        m->ReturnOutputArg(Variant(TVdGlobalFunctions::UrlImageDownload(Str(m, 0), Str(m, 1))));
}

void DoClickProc(void *, M *m)
{
    // An argument that is nil or no TControl, or a control without a click handler, makes the call
    // do nothing. Otherwise the handler runs at once, with the control itself as the sender, and
    // the script goes on when it returns.
    auto *control = dynamic_cast<TControl *>(Obj(m, 0));
    if (control && control->GetOnClick())
        control->GetOnClick()(control);
}

void PathCombineProc(void *, M *m)
{
    m->ReturnOutputArg(Variant(TVdGlobalFunctions::PathCombine(Str(m, 0), Str(m, 1))));
}

// The global functions, in registration order (every argument may be left out).
const TdiMethodRow kGlobalFunctions[] = {
    {u"VandrelRandom", 2, tkInteger, &RandomProc, false, 2, u"AMinRange:Integer; AMaxRange:Integer"},
    {u"VandrelSaveToClipboard", 1, tkNone, &SetClipboardProc, false, 1, u"AText:String"},
    {u"VandrelParseJSON", 2, tkString, &ParseJsonProc, false, 2, u"AJson:String; AKeys:String"},
    {u"VandrelAsk", 1, tkVariant, &AskProc, false, 1, u"AAskStr:String"},
    {u"VandrelDateDiff", 3, tkInteger, &DateDiffProc, false, 3,
     u"ADatePart:String; AStartDate:DateTime; AEndDate:DateTime"},
    {u"VandrelCreateGUID", 0, tkString, &CreateGuidProc, false, 0, nullptr},
    {u"VandrelSysEncrypt", 1, tkString, &ScrambleProc, false, 1, u"AData:String"},
    {u"VandrelSysDecrypt", 1, tkString, &UnscrambleProc, false, 1, u"AData:String"},
    {u"VandrelProjectEncryptAES", 1, tkString, &ScrambleProc, false, 1, u"AValue:String"},
    {u"VandrelProjectDecryptAES", 1, tkString, &UnscrambleProc, false, 1, u"AValue:String"},
    {u"VandrelStreamToBase64", 1, tkString, &StreamToBase64Proc, false, 1, u"AStream:TMemoryStream"},
    {u"VandrelFileToBase64", 1, tkString, &FileToBase64Proc, false, 1, u"AFileName:String"},
    {u"VandrelFileToStream", 1, tkClass, &FileToStreamProc, false, 1, u"AFileName:String",
     &TMemoryStream::staticMetaObject},
    {u"VandrelBase64ToFile", 2, tkNone, &Base64ToFileProc, false, 2, u"AFileName:String; ABase64:String"},
    {u"VandrelBase64ToStream", 1, tkClass, &Base64ToStreamProc, false, 1, u"ABase64:String",
     &TMemoryStream::staticMetaObject},
    {u"VandrelShellExec", 2, tkNone, &ShellExecProc, false, 2, u"ACommand:String; AParams:String"},
    {u"VandrelDeleteFileFromPath", 1, tkVariant, &DeleteFileProc, false, 1, u"AFilePath:String"},
    {u"VandrelProcessMessages", 0, tkNone, &ProcessMessagesProc, false, 0, nullptr},
    {u"VandrelID", 0, tkInteger, &VandrelIdProc, false, 0, nullptr},
    {u"VandrelClearTemporary", 0, tkNone, &ClearTemporaryProc, false, 0, nullptr},
    {u"VandrelUrlImageDownload", 2, tkVariant, &UrlImageDownloadProc, false, 2, u"AUrl:String; ALocalPath:String"},
};

// These two have a table of their own because RegisterTo defines them in its last step, after the
// global object and the classes.
const TdiMethodRow kLastGlobalFunctions[] = {
    {u"vdDoClick", 1, tkNone, &DoClickProc, false, 1, u"AFMXObject:TFmxObject"},
    {u"vdPathCombine", 2, tkString, &PathCombineProc, false, 2, u"FileNameString:String; CombinePathString:String"},
};

// --- Methods of the global object alone --------------------------------------------------------

void RunUnitProc(void *data, M *m)
{
    // The hook is tested at each call, not at registration, so it may be filled or emptied while
    // scripters exist. Without it the call does nothing and the unit name is not even read.
    if (Applies(data, m) && TVandrelRttiBridge::RunUnitHook)
        TVandrelRttiBridge::RunUnitHook(Str(m, 0));
}

void LogProc(void *data, M *m)
{
    // Serves both Log and vdWriteLog. Without a log hook the message is dropped.
    if (Applies(data, m) && TVandrelRttiBridge::ScriptLogHook)
        TVandrelRttiBridge::ScriptLogHook(Str(m, 0));
}

void ConsoleTextProc(void *data, M *m)
{
    if (!Applies(data, m))
        return;
    // The console is revealed before the line is logged, so it is already open when the text
    // arrives. The two hooks are tested separately: with just one of them set, that half still
    // works.
    if (TVandrelRttiBridge::ConsoleRevealHook)
        TVandrelRttiBridge::ConsoleRevealHook();
    if (TVandrelRttiBridge::ScriptLogHook)
        TVandrelRttiBridge::ScriptLogHook(Str(m, 0));
}

void SleepProc(void *data, M *m)
{
    if (!Applies(data, m))
        return;
    const int milliseconds = Int(m, 0);
    // Without a SleepHook the call returns at once and does not wait.
    if (TVandrelRttiBridge::SleepHook)
        TVandrelRttiBridge::SleepHook(milliseconds);
}

void DataSetFromJsonProc(void *data, M *m)
{
    // Adds the Applies test and nothing else: the bridge's procedure gets the same machine, and
    // this wrapper sets no result of its own.
    if (Applies(data, m))
        TVandrelRttiBridge::VandrelDataSetFromJSONProc(data, m);
}

void HexToColorProc(void *data, M *m)
{
    if (Applies(data, m))
        m->ReturnOutputArg(Variant(TVdGlobalFunctions::HexToColor(Str(m, 0))));
}

void AskAndCallProc(void *data, M *m)
{
    // The strings go on in the order question, routine for yes, routine for no. The script gets no
    // return value; the answer reaches it through one of the routines.
    if (Applies(data, m) && TVandrelRttiBridge::AskAndCallHook)
        TVandrelRttiBridge::AskAndCallHook(Str(m, 0), Str(m, 1), Str(m, 2));
}

void GetClipboardProc(void *data, M *m)
{
    if (!Applies(data, m))
        return;
    IVdClipboard &clipboard = TVdSystemSeams::Clipboard();
    // An unavailable clipboard reads as an empty string and raises no error.
    m->ReturnOutputArg(Variant(clipboard.Available() ? clipboard.Text() : QString()));
}

void SetHoldScreenProc(void *, M *m)
{
    // Unlike the procedures that use Applies, this one falls back to the process's global object
    // when it is called on something else. It does nothing only when that object is missing as
    // well.
    TVandrelGlobalObj *target = Self(m) ? Self(m) : TVdSystemGlobals::GlobalObject();
    if (target)
        target->SetHoldScreen(Bool(m, 0));
}

void StringListNewProc(void *data, M *m)
{
    if (Applies(data, m))
        ReturnObject(m, Tracked(new TVdStringList));
}

void StringListItemStringProc(void *data, M *m)
{
    if (!Applies(data, m))
        return;
    auto *list = dynamic_cast<TStrings *>(Obj(m, 0));
    const int index = Int(m, 1);
    // The lenient way to read a line: a nil or foreign object and an index out of range all give
    // an empty string. With three lines, indexes 0 to 2 return text, while -1 and 3 return "".
    m->ReturnOutputArg(Variant(list && index >= 0 && index < list->Count() ? list->Get(index) : QString()));
}

void StringListItemObjectProc(void *data, M *m)
{
    if (!Applies(data, m))
        return;
    TObject *object = Obj(m, 0);
    // The strict counterpart of StringListItemString: nil, an object that is no string list and a
    // bad index each raise their own exception type, so a script can tell them apart.
    if (!object)
        throw EArgumentNilException(QStringLiteral("StringListItemObject: AStringList boş olamaz."));
    auto *list = dynamic_cast<TStrings *>(object);
    if (!list)
        InvalidCast();
    const int index = Int(m, 1);
    // An empty list rejects every index, 0 included, because Count() is 0. With three lines, index
    // 3 raises and the message names 3.
    if (index < 0 || index >= list->Count())
        throw EArgumentOutOfRangeException(QStringLiteral("StringListItemObject: indeks aralık dışında (%1).").arg(index));
    // Returned without Tracked, because the object already existed and was merely looked up here,
    // not created.
    ReturnObject(m, list->GetObject(index));
}

void GlobalBitmapSaveToFileProc(void *data, M *m)
{
    // Self(m) is not null here because this row is registered with kOnGlobalObject, so Applies has
    // already checked it. Registered with kPlain, the procedure would pass the test on a foreign
    // object and dereference null.
    if (Applies(data, m))
        Self(m)->GlobalBitmapSaveToFile(Str(m, 0));
}

void GetGlobalVarStringListItemStringProc(void *data, M *m)
{
    if (Applies(data, m))
        m->ReturnOutputArg(Variant(Self(m)->GetGlobalVarStringListItemString(Int(m, 0))));
}

void GetCurrentLocationProc(void *data, M *m)
{
    if (Applies(data, m))
        Self(m)->StartCurrentLocation();
}

// The asset methods act on the called-on global object's files folder, else the process's.
QString AssetFolder(M *m)
{
    // The folder is looked up in three steps: the global object the method was called on, then the
    // process's global object, and, when neither exists, the static CurrentAppFilesPath.
    const TVandrelGlobalObj *target = Self(m) ? Self(m) : TVdSystemGlobals::GlobalObject();
    return target ? target->AppFilesPath() : TVdSystemGlobals::CurrentAppFilesPath();
}

void GetAssetsProc(void *, M *m)
{
    // The unique_ptr frees the list if the handler throws. Without a handler the script still
    // receives a list, an empty one, so it can loop over the result without testing for nil.
    auto list = std::make_unique<TVdStringList>();
    if (TVdSystemGlobals::ListAssetsHandler) {
        for (const QString &path : TVdSystemGlobals::ListAssetsHandler(AssetFolder(m)))
            list->Add(path);
    }
    ReturnObject(m, Tracked(list.release()));
}

void AddAssetProc(void *, M *m)
{
    const QString source = Str(m, 0);
    const QString fileName = Str(m, 1);
    // Stays empty when no handler is set, so an empty result tells the script that nothing was
    // added.
    QString added;
    if (TVdSystemGlobals::AddAssetHandler)
        added = TVdSystemGlobals::AddAssetHandler(AssetFolder(m), source, fileName);
    m->ReturnOutputArg(Variant(added));
}

void ImageChooserProc(void *, M *m)
{
    // Both arguments are cast before either is checked, and nil fails the cast like a wrong class
    // does. The form is checked first, so when both are wrong the error names the first parameter.
    auto *form = dynamic_cast<TCommonCustomForm *>(Obj(m, 0));
    auto *image = dynamic_cast<TImage *>(Obj(m, 1));
    if (!form)
        throw EArgumentException(QStringLiteral("ImageChooser: ilk parametre TForm olmalıdır."));
    if (!image)
        throw EArgumentException(QStringLiteral("ImageChooser: ikinci parametre TImage olmalıdır."));
    // The arguments are validated even without a handler, so a wrong call raises everywhere; a
    // correct call then simply does nothing.
    if (TVdSystemGlobals::PickImageHandler)
        TVdSystemGlobals::PickImageHandler(form, image);
}

QString ExceptionText(const std::exception &e)
{
    // An Exception carries its message as a QString, which is used as it is. Any other
    // std::exception offers only bytes from what(), which are decoded in the local 8-bit encoding.
    if (const auto *ours = dynamic_cast<const Exception *>(&e))
        return ours->Message;
    return QString::fromLocal8Bit(e.what());
}

// The after routine runs on a later turn of the main thread's event loop, once the time is up
// (a timer instead of a sleeping thread: the same order, nothing to outlive the application).
// It finds the routine hook empty when the project closed meanwhile, and then calls nothing.
void CallRoutineLater(int milliseconds, const QString &routine)
{
    // The application object is the timer's context, so Qt drops the call if that object is
    // destroyed first. The routine name is captured by value, because the script call and its
    // arguments are gone by the time the timer fires.
    QTimer::singleShot(milliseconds, QCoreApplication::instance(), [routine] {
        try {
            if (TVandrelRttiBridge::CallRoutineHook)
                TVandrelRttiBridge::CallRoutineHook(routine);
        } catch (const std::exception &e) {
            // The exception must not leave the lambda, since Qt's event loop does not support
            // exceptions passing through it. No script is waiting to receive it either, so its
            // text goes to the log, or is dropped when there is no log hook.
            if (TVandrelRttiBridge::ScriptLogHook)
                TVandrelRttiBridge::ScriptLogHook(QStringLiteral("SleepAndCall: ") + ExceptionText(e));
        }
    });
}

void SleepAndCallProc(void *, M *m)
{
    const int timeOut = Int(m, 0);
    const QString before = Trim(Str(m, 1));
    const QString after = Trim(Str(m, 2));
    // Checked before any routine runs: a negative time raises without the before routine having
    // been called.
    if (timeOut < 0)
        throw EArgumentOutOfRangeException(QStringLiteral("SleepAndCall: bekleme süresi negatif olamaz."));
    // Runs inside this call, so the wait or the timer starts only when the routine has returned.
    // An exception from it goes to the script and the after routine is not scheduled.
    if (!before.isEmpty() && TVandrelRttiBridge::CallRoutineHook)
        TVandrelRttiBridge::CallRoutineHook(before);
    // The after routine decides who waits. With 500 and a routine name, the script goes on at once
    // and the routine is called about 500 ms later; with 500 and a blank name, the script itself
    // waits 500 ms here. Both names were trimmed, so one made of spaces counts as blank.
    if (!after.isEmpty())
        CallRoutineLater(timeOut, after);
    else
        TdiRunWatch::Sleep(timeOut); // the stop question and a stop reach the wait
}

void SetAnchorsProc(void *data, M *m)
{
    if (!Applies(data, m))
        return;
    TObject *object = Obj(m, 0);
    // A nil control is passed over quietly, while an object of another class raises an invalid
    // cast.
    if (!object)
        return;
    auto *control = dynamic_cast<TControl *>(object);
    if (!control)
        InvalidCast();
    TAnchors anchors;
    const TAnchorKind kinds[] = {TAnchorKind::akLeft, TAnchorKind::akTop, TAnchorKind::akRight, TAnchorKind::akBottom};
    // Argument 0 is the control, so the four flags are arguments 1 to 4, in the order of kinds.
    // SetAnchors(c, True, False, True, False) sets i = 0 and i = 2, which are akLeft and akRight.
    for (int i = 0; i < 4; ++i)
        anchors.setFlag(kinds[i], Bool(m, i + 1));
    // The call also takes the control out of its alignment: one that was aligned to its parent has
    // no alignment afterwards and is placed by its position and the new anchors. Clearing it first
    // means the anchors are set last.
    control->SetAlign(TAlignLayout::None);
    control->SetAnchors(anchors);
}

// --- Compatibility members: older scripts compile; they do nothing useful ---------------------

void NothingProc(void *, M *) {}

// The rows with this procedure declare a result, so it must be set even though no work is done.
// There is no Applies test: the answer is the same on any object. NilProc and EmptyTextProc do the
// same for object and text results.
void FalseProc(void *, M *m)
{
    m->ReturnOutputArg(Variant(false));
}

void NilProc(void *, M *m)
{
    ReturnObject(m, nullptr);
}

void EmptyTextProc(void *, M *m)
{
    m->ReturnOutputArg(Variant(QString()));
}

// A new, empty JSON data set: project parameters are read through the remote service now.
void GetProjectUserDefParamProc(void *, M *m)
{
    (void)Str(m, 0);
    ReturnObject(m, Tracked(new TVdJsonQuery));
}

// The global object's methods before its properties, in registration order.
const TdiMethodRow kObjectMethods[] = {
    {u"RunUnit", 1, tkNone, &RunUnitProc, false, 1, u"AUnitName:String"},
    {u"Log", 1, tkNone, &LogProc, false, 1, u"AMessage:String"},
    {u"vdWriteLog", 1, tkNone, &LogProc, false, 1, u"AMessage:String"},
    {u"text", 1, tkNone, &ConsoleTextProc, false, 1, u"AMessage:String"},
    {u"Sleep", 1, tkNone, &SleepProc, false, 1, u"AMilliseconds:Integer"},
    // The result class (the data library's JSON data set) is not known down here.
    {u"VdDataSetFromJSON", 1, tkClass, &DataSetFromJsonProc, false, 1, u"payload:String"},
    {u"HexToColor", 1, tkInteger, &HexToColorProc, false, 1, u"AHexStr:String"},
    {u"VandrelID", 0, tkInteger, &VandrelIdProc, false, 0, nullptr},
    {u"Ask", 1, tkVariant, &AskProc, false, 1, u"AAskStr:String"},
    {u"AskAndCall", 3, tkNone, &AskAndCallProc, false, 3, u"AAskStr:String; ACallYesProc:String; ACallNoProc:String"},
    {u"SendNotification", 3, tkVariant, &TVandrelRttiBridge::SendNotificationProc, false, 3,
     u"TitleStr:String; BodyStr:String; UserGUID:String"},
    {u"SendNotifyAllUsers", 3, tkVariant, &TVandrelRttiBridge::SendNotifyAllUsersProc, false, 3,
     u"TitleStr:String; BodyStr:String; WithoutUsers:String"},
    {u"GetLastNotificationError", 0, tkString, &TVandrelRttiBridge::GetLastNotificationErrorProc, false, 0, nullptr},
    {u"DateDiff", 3, tkInteger, &DateDiffProc, false, 3, u"ADatePart:String; AStartDate:DateTime; AEndDate:DateTime"},
    {u"CreateGUID", 0, tkString, &CreateGuidProc, false, 0, nullptr},
    {u"SysEncrypt", 1, tkString, &ScrambleProc, false, 1, u"AData:String"},
    {u"SysDecrypt", 1, tkString, &UnscrambleProc, false, 1, u"AData:String"},
    {u"ProjectEncryptAES", 1, tkString, &ScrambleProc, false, 1, u"AValue:String"},
    {u"ProjectDecryptAES", 1, tkString, &UnscrambleProc, false, 1, u"AValue:String"},
    {u"StreamToBase64", 1, tkString, &StreamToBase64Proc, false, 1, u"AStream:TMemoryStream"},
    {u"FileToBase64", 1, tkString, &FileToBase64Proc, false, 1, u"AFileName:String"},
    {u"FileToStream", 1, tkClass, &FileToStreamProc, false, 1, u"AFileName:String", &TMemoryStream::staticMetaObject},
    {u"Base64ToFile", 2, tkNone, &Base64ToFileProc, false, 2, u"AFileName:String; ABase64:String"},
    {u"Base64ToStream", 1, tkClass, &Base64ToStreamProc, false, 1, u"ABase64:String", &TMemoryStream::staticMetaObject},
    {u"ShellExec", 2, tkNone, &ShellExecProc, false, 2, u"ACommand:String; AParams:String"},
    {u"DeleteFileFromPath", 1, tkVariant, &DeleteFileProc, false, 1, u"AFilePath:String"},
    {u"ProcessMessages", 0, tkNone, &ProcessMessagesProc, false, 0, nullptr},
    {u"ClearTemporary", 0, tkNone, &ClearTemporaryProc, false, 0, nullptr},
    {u"UrlImageDownLoad", 2, tkVariant, &UrlImageDownloadProc, false, 2, u"AUrl:String; ALocalPath:String"},
    {u"vdParseJSON", 2, tkString, &ParseJsonProc, false, 2, u"jsonString:String; keys:String"},
    {u"SetClipBoard", 1, tkNone, &SetClipboardProc, false, 1, u"AValue:String"},
    {u"SetHoldScreen", 1, tkNone, &SetHoldScreenProc, false, 1, u"AState:Boolean"},
    {u"StringListNew", 0, tkClass, &StringListNewProc, false, 0, nullptr, &TVdStringList::staticMetaObject},
    {u"StringListItemString", 2, tkString, &StringListItemStringProc, false, 2, u"AStringList:TStringList; AIndex:Integer"},
};

// The methods after the properties. The compatibility members answer as they always have.
const TdiMethodRow kObjectMethodsAfterProperties[] = {
    {u"Load", 0, tkNone, &NothingProc, false, 0, nullptr},
    {u"LoadByProject", 0, tkNone, &NothingProc, false, 0, nullptr},
    {u"PrepareScripter", 3, tkNone, &NothingProc, false, 3, u"ScripterObj:TObject; FormObj:TForm; FormName:String"},
    {u"ExecScriptInActiveScripter", 3, tkVariant, &FalseProc, false, 3, u"xScript:String; FormObj:TForm; FormName:String"},
    {u"ExecScriptInNewScripter", 3, tkVariant, &FalseProc, false, 3, u"xScript:String; FormObj:TForm; FormName:String"},
    {u"ExecScriptInNewScript", 4, tkVariant, &FalseProc, false, 4,
     u"xScript:String; ScriptName:String; FormObj:TForm; FormName:String"},
    {u"ExecProjectProcedure", 3, tkVariant, &FalseProc, false, 3, u"xProcedureName:String; FormObj:TForm; FormName:String"},
    {u"FindScriptByRoutineStrict", 2, tkClass, &NilProc, false, 2, u"ARoutine:String; Ambiguous:Variant"},
    {u"GetSubRoutineFromUnits", 1, tkClass, &NilProc, false, 1, u"ASubRoutineName:String"},
    {u"ApplyFormDesign", 2, tkNone, &NothingProc, false, 2, u"AForm:TForm; ADesignUnitName:String"},
    {u"GetUnitText", 1, tkString, &EmptyTextProc, false, 1, u"AUnitName:String"},
    {u"GetProjectUserDefParam", 1, tkClass, &GetProjectUserDefParamProc, false, 1, u"xParamName:String",
     &TVdJsonQuery::staticMetaObject},
    {u"CallSurExamAnswers", 4, tkString, &EmptyTextProc, false, 4,
     u"OwnerForm:TForm; OnCompletedScript:String; OnCompleteErrorScript:String; OnHideScript:String"},
    {u"DBXCopyRecord", 2, tkNone, &NothingProc, false, 2, u"SourceQ:TDataSet; DestQ:TDataSet"},
    {u"BtAssignToBeforeDataSet", 1, tkNone, &NothingProc, false, 1, u"xdsSource:TVdJsonQuery"},
    {u"BtAssignToAfterDataSet", 1, tkNone, &NothingProc, false, 1, u"xdsSource:TVdJsonQuery"},
    {u"BtAssignToSelectedItemDataSet", 2, tkNone, &NothingProc, false, 2, u"xdsSource:TVdJsonQuery; xSourceFilter:String"},
    {u"BtAssignToSelectedItemDataSetGuide", 2, tkNone, &NothingProc, false, 2,
     u"xdsSource:TVdJsonQuery; xSourceFilter:String"},
    {u"GlobalBitmapSaveToFile", 1, tkNone, &GlobalBitmapSaveToFileProc, false, 1, u"AFileName:String"},
    {u"ImageChooser", 2, tkNone, &ImageChooserProc, false, 2, u"Sender:TForm; ImageViewer:TVdImage"},
    {u"SleepAndCall", 3, tkNone, &SleepAndCallProc, false, 3,
     u"TimeOut:Integer; CallProcBefore:String; CallProcAfter:String"},
    {u"MemberIncludeToProject", 1, tkClass, &NilProc, false, 1, u"sAppMemberGUID:String"},
    {u"GetGlobalVarStringListItemString", 1, tkString, &GetGlobalVarStringListItemStringProc, false, 1, u"AIndex:Integer"},
    {u"StringListItemObject", 2, tkClass, &StringListItemObjectProc, false, 2, u"AStringList:TStringList; AIndex:Integer"},
    {u"GetCurrentLocation", 0, tkNone, &GetCurrentLocationProc, false, 0, nullptr},
    {u"GetAssets", 0, tkClass, &GetAssetsProc, false, 0, nullptr, &TVdStringList::staticMetaObject},
    {u"AddAsset", 2, tkString, &AddAssetProc, false, 2, u"APath:String; AFileName:String"},
    {u"SetAnchors", 5, tkNone, &SetAnchorsProc, false, 5,
     u"AControl:TControl; ALeft:Boolean; ATop:Boolean; ARight:Boolean; ABottom:Boolean"},
    {u"GetClipBoard", 0, tkString, &GetClipboardProc, false, 0, nullptr},
};

// --- Registered properties of the global object -------------------------------------------------

void AppFilesPathGetProc(void *, M *m)
{
    // On an object that is no global object the getter sets no result. This test replaces Applies,
    // since the properties are registered with kPlain.
    if (TVandrelGlobalObj *self = Self(m))
        m->ReturnOutputArg(Variant(self->AppFilesPath()));
}

// The legacy value bag: every legacy property reads and writes the entry of its own name.
void LegacyGetProc(void *, M *m)
{
    // The engine's current property name serves as the key, so this one procedure covers the whole
    // legacy list: reading Vandrel.FormCount asks for the entry "FormCount". A new legacy property
    // needs just a name in the table.
    if (TVandrelGlobalObj *self = Self(m))
        m->ReturnOutputArg(self->LegacyValue(m->CurrentPropertyName()));
}

void LegacySetProc(void *, M *m)
{
    if (TVandrelGlobalObj *self = Self(m))
        self->SetLegacyValue(m->CurrentPropertyName(), m->GetInputArg(0));
}

void GlobalBitmapGetProc(void *, M *m)
{
    // Hands out the bitmap the global object already has, so Tracked is not used: nothing new is
    // created.
    if (TVandrelGlobalObj *self = Self(m))
        ReturnObject(m, self->GlobalBitmap());
}

void GlobalBitmapSetProc(void *, M *m)
{
    TVandrelGlobalObj *self = Self(m);
    if (!self)
        return;
    auto *bitmap = dynamic_cast<TBitmap *>(Obj(m, 0));
    // Assigning nil fails the cast as well and raises the same error, so a script cannot clear the
    // bitmap this way.
    if (!bitmap)
        throw EArgumentException(QStringLiteral("GlobalBitmap: atanan değer TBitmap olmalıdır."));
    self->AssignGlobalBitmap(bitmap);
}

// The registered properties in order; nullptr marks GlobalBitmap's place, the rest are the
// legacy bag's. (AppFilesPath comes first.)
const char16_t *const kLegacyProperties[] = {
    u"ActiveScripter", u"DBCloudQuery", u"DBPostQueryAfter", u"DBPostQueryBefore", u"DBSelectedQItemForGuide",
    u"DBSelectedQItemForThread", u"FormCount", u"FormMain", nullptr, u"LocationRetrieved", u"OpenFormEvent",
    u"OpenFormParams", u"ProjectListForm", u"ProjectTimer", u"RunOpenFormEvent", u"TimerProgressBreak",
    u"TimerProgressIn", u"vdTaskDialog", u"Downloader", u"Global_ProjectParamJSON", u"LocalScripterLog",
    u"MainScripter", u"ProjectOnTimerScriptText", u"ScripterActiveForm", u"ScripterList",
};

void DefineObjectProperties(TdiClass &c)
{
    // The empty second handler makes the property read-only to scripts.
    c.DefineProp(QStringLiteral("AppFilesPath"), tkString, TGenericProc{&AppFilesPathGetProc, kPlain}, TGenericProc{});
    for (const char16_t *name : kLegacyProperties) {
        // The null entry keeps GlobalBitmap in its place between FormMain and LocationRetrieved.
        // It is also what defines the property: without the entry in the table, GlobalBitmap would
        // not be registered at all.
        if (!name) {
            c.DefineProp(QStringLiteral("GlobalBitmap"), tkClass, TGenericProc{&GlobalBitmapGetProc, kPlain},
                         TGenericProc{&GlobalBitmapSetProc, kPlain}, &TBitmap::staticMetaObject);
            continue;
        }
        c.DefineProp(RowText(name), tkVariant, TGenericProc{&LegacyGetProc, kPlain},
                     TGenericProc{&LegacySetProc, kPlain});
    }
}

// "TVanApp.Create(AOwner)": a new, independent global object that the script owns.
void VanAppCreateProc(void *, M *m)
{
    TObject *owner = Obj(m, 0);
    // A nil or omitted owner is accepted; an object that is no TComponent raises. The owner is
    // checked but not passed on, as the new object is constructed without arguments.
    if (owner && !dynamic_cast<TComponent *>(owner))
        InvalidCast();
    ReturnObject(m, new TVandrelGlobalObj);
}

// A fixed object under a name is the process's: scripts use it and never free it (the engine
// refuses Free of a held object).
void AddHeldObject(TdiClass &library, const QString &name, TObject *object)
{
    // Held before it is named, so no script can reach the object while it could still be freed.
    TLiveObjects::Hold(object);
    library.AddObject(name, object);
}

void AddUtilityObject(TdiClass &library, const QString &name)
{
    // A name without an object gives nullptr and is left undefined in the library. Objects must
    // therefore be handed over before RegisterTo runs for the scripter that should see them.
    if (TObject *object = UtilityObjects().value(name))
        AddHeldObject(library, name, object);
}

TVdProLVPanelObject &ProLVPanelObject()
{
    // One instance serves all scripters and lives until the process ends, so the pointers the
    // libraries hold to it stay valid and a repeated registration adds the same object again.
    static TVdProLVPanelObject object;
    return object;
}

} // namespace

void TVdSystemGlobals::SetUtilityObject(const QString &scriptName, TObject *object)
{
    // A second object under the same name replaces the first, and null removes the entry. The map
    // is read while RegisterTo runs, so a library filled earlier keeps the object it was given
    // then.
    if (object)
        UtilityObjects().insert(scriptName, object);
    else
        UtilityObjects().remove(scriptName);
}

void TVdSystemGlobals::RegisterTo(TdiCustomScripter *scripter)
{
    // Comes first because the names in step 10 refer to this object, which must exist by then.
    TVandrelGlobalObj &global = EnsureGlobalObject();
    // The library receives the constants and the named objects. A scripter without a system
    // library gets them on its internal class instead.
    TdiClass &library = scripter->SystemLibrary() ? *scripter->SystemLibrary() : *scripter->InternalClass();

    // 1. The bridge's hooks into the global object. They reach the global object when they
    //    run, never a copy of it.
    TVandrelRttiBridge::ShowUserProfileHook = [](TComponent *form) {
        // The profile panel is shown only with a form, a living global object and a host-supplied
        // panel function; if one is missing, the hook does nothing. The hooks are static and
        // capture nothing, so each further RegisterTo stores an equivalent one.
        TVandrelGlobalObj *object = GlobalObject();
        if (form && object && ShowUserProfilePanel)
            ShowUserProfilePanel(form, object->AppUserDisplayName(), object->AppUserGUID());
    };
    TVandrelRttiBridge::SetGlobalResultHook = [](const QString &value) {
        if (TVandrelGlobalObj *object = GlobalObject())
            object->SetGlobalResult(value);
    };

    // 2. The colour constants, as signed 32-bit integers.
    for (const TVdColorConstant &color : VdColorConstants())
        library.AddConstant(RowText(color.Name), Variant(std::int32_t(color.Argb)));

    // 3. The global functions whose names begin with Vandrel. The string lists come first:
    //    the functions and the global object hand them out.
    TVdScriptStringList::RegisterTo(scripter);
    // Defined before the functions because the rows of VandrelFileToStream and
    // VandrelBase64ToStream name this class as their result.
    scripter->DefineClass(&TMemoryStream::staticMetaObject);
    // The kPlain tag lets these calls pass Applies, as a global function has no global object to
    // be called on.
    scripter->DefineMethods(kGlobalFunctions, kPlain);

    // 4.-8. The utility objects that are present.
    TVdScriptNotification::RegisterTo(scripter);
    // The notification step just above has to come first: it hands its instance over as the
    // utility object "Notification", which this loop then finds. Names with no object are skipped.
    for (const char *name : {"vdAlphaColor", "vdUtils", "vdMath", "VandrelOS", "Platform", "InAppBrowser", "Toast",
                             "Notification"})
        AddUtilityObject(library, QString::fromLatin1(name));

    // 9. The global object's class, its methods and its properties.
    TdiClass *objectClass = scripter->DefineClassByRTTI(&TVandrelGlobalObj::staticMetaObject, QString(),
                                                        kDefaultVisibilityFilter, false, roInclude);
    // Here the shared procedures get the other tag, so the same code that serves a global function
    // does nothing when the method is called on a foreign object.
    DefineMethodRows(*objectClass, kObjectMethods, kOnGlobalObject);
    DefineObjectProperties(*objectClass);
    DefineMethodRows(*objectClass, kObjectMethodsAfterProperties, kOnGlobalObject);
    // Placed between the method tables so that the database classes exist before the database rows
    // are added to the global object.
    VdDefineDatabaseClasses(scripter);
    DefineMethodRows(*objectClass, VdGlobalObjDatabaseRows(), kOnGlobalObject);
    DefineMethodRows(*objectClass, VdGlobalObjServiceRows(), kOnGlobalObject);

    // 10. One instance under three names.
    for (const char *name : {"Vandrel", "VanApp", "console"})
        AddHeldObject(library, QString::fromLatin1(name), &global);

    // 11. The class again as "TVanApp", whose Create makes independent instances.
    TdiClass *vanApp = scripter->DefineClassByRTTI(&TVandrelGlobalObj::staticMetaObject, QStringLiteral("TVanApp"),
                                                   kDefaultVisibilityFilter, false, roInclude);
    // Create is called on the class, before there is an instance for Self to find, so it carries
    // kPlain. It is defined on TVanApp alone; the objects behind Vandrel, VanApp and console come
    // from step 10.
    vanApp->DefineMethod(QStringLiteral("Create"), 1, tkClass, &TVandrelGlobalObj::staticMetaObject,
                         TGenericProc{&VanAppCreateProc, kPlain}, true, 1, QStringLiteral("AOwner:TComponent"));

    // 12.-13. The component setup object and the list-view panel numbers.
    AddUtilityObject(library, QStringLiteral("vdComponent"));
    // The class gets its script name and properties before its one instance is published as
    // vdProLVObjects.
    scripter->DefineClassByRTTI(&TVdProLVPanelObject::staticMetaObject, QStringLiteral("TvdProLVPanelObject"),
                                kDefaultVisibilityFilter, false, roInclude);
    AddHeldObject(library, QStringLiteral("vdProLVObjects"), &ProLVPanelObject());

    // 14. The last two global functions.
    scripter->DefineMethods(kLastGlobalFunctions, kPlain);
}
