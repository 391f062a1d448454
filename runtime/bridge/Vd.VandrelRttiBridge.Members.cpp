// Members that the script API adds by hand to framework classes: the string-list members, a
// component's visibility and a font's style. Called on an object of another class they do
// nothing and answer their neutral value.

#include "Vd.VandrelRttiBridge.h"

#include "FMX.Controls.h"
#include "FMX.Graphics.h"
#include "System.Classes.h"
#include "System.IOUtils.h"
#include "System.SysUtils.h"
#include "diConvert.h"
#include "diVariant.h"
#include "diVirtualMachine.h"

#include <QStringDecoder>

namespace {

// The cast yields nullptr both when there is no current object and when it belongs to another
// class, so each procedure below tests the result before using it.
TStrings *CurrentStrings(TdiVirtualMachine *machine) { return dynamic_cast<TStrings *>(machine->CurrentObject()); }
TStringList *CurrentStringList(TdiVirtualMachine *machine) { return dynamic_cast<TStringList *>(machine->CurrentObject()); }

// Lines without a byte-order mark are read as UTF-8; a mark names UTF-8 or UTF-16.
QString DecodeText(const QByteArray &bytes)
{
    // The encoding is recognised from the leading bytes alone. For example, FF FE 41 00 is taken
    // as UTF-16 little endian and decodes to "A", while plain 41 has no mark and falls through to
    // the UTF-8 return.
    if (auto encoding = QStringConverter::encodingForData(bytes)) {
        QStringDecoder decoder(*encoding);
        QString text = decoder(bytes);
        // A mark left in the decoded text would become an invisible first character of the first
        // line, and a lookup of that line would then fail.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    return QString::fromUtf8(bytes);
}

} // namespace

void TVandrelRttiBridge::StringsCountGetProc(void *, TdiVirtualMachine *machine)
{
    const TStrings *list = CurrentStrings(machine);
    machine->ReturnOutputArg(Variant(list ? list->Count() : 0));
}

void TVandrelRttiBridge::StringListCapacityGetProc(void *, TdiVirtualMachine *machine)
{
    const TStringList *list = CurrentStringList(machine);
    machine->ReturnOutputArg(Variant(list ? list->GetCapacity() : 0));
}

// Room for more lines than a script's memory ceiling allows is refused, not reserved.
void TVandrelRttiBridge::StringListCapacitySetProc(void *, TdiVirtualMachine *machine)
{
    if (TStringList *list = CurrentStringList(machine)) {
        // Zero and negative values skip the size check below and reach SetCapacity as they are.
        const int capacity = machine->GetInputArgAsHostInteger(0);
        // A line is priced as one QString plus one pointer. With Qt 6 on a 64-bit system that is
        // 24 + 8 = 32 bytes, so a capacity of 1000000 is checked as 32000000 bytes. Both factors
        // are widened before the multiplication because a large capacity would overflow an int.
        if (capacity > 0)
            CheckBlockSize(std::int64_t(capacity) * std::int64_t(sizeof(QString) + sizeof(void *)));
        list->SetCapacity(capacity);
    }
}

void TVandrelRttiBridge::StringListSortedGetProc(void *, TdiVirtualMachine *machine)
{
    const TStringList *list = CurrentStringList(machine);
    machine->ReturnOutputArg(Variant(list && list->GetSorted()));
}

void TVandrelRttiBridge::StringListSortedSetProc(void *, TdiVirtualMachine *machine)
{
    if (TStringList *list = CurrentStringList(machine))
        list->SetSorted(machine->GetInputArgAsBoolean(0));
}

void TVandrelRttiBridge::StringsTextGetProc(void *, TdiVirtualMachine *machine)
{
    const TStrings *list = CurrentStrings(machine);
    machine->ReturnOutputArg(Variant(list ? list->GetText() : QString()));
}

void TVandrelRttiBridge::StringsTextSetProc(void *, TdiVirtualMachine *machine)
{
    if (TStrings *list = CurrentStrings(machine))
        list->SetText(InputString(machine, 0));
}

void TVandrelRttiBridge::StringsItemGetProc(void *, TdiVirtualMachine *machine)
{
    const TStrings *list = CurrentStrings(machine);
    const int index = machine->GetArrayIndexAsInteger(0);
    // With three lines the valid indexes are 0 to 2. Anything else, like a missing list, answers
    // empty text instead of reaching Get.
    const bool inside = list && index >= 0 && index < list->Count();
    machine->ReturnOutputArg(Variant(inside ? list->Get(index) : QString()));
}

// The assigned text is the call's argument 0 and the line index the first array index, which
// follows the arguments (the native-call layout).
void TVandrelRttiBridge::StringsItemSetProc(void *, TdiVirtualMachine *machine)
{
    TStrings *list = CurrentStrings(machine);
    const int index = machine->GetArrayIndexAsInteger(0);
    // An index outside the list makes the assignment a silent no-op; it neither appends a line nor
    // raises an error.
    if (list && index >= 0 && index < list->Count())
        list->Put(index, InputString(machine, 0));
}

void TVandrelRttiBridge::StringsAddProc(void *, TdiVirtualMachine *machine)
{
    TStrings *list = CurrentStrings(machine);
    // The answer is what Add returns, or -1 for an object that is no string list, a value that
    // cannot be mistaken for a line's index.
    machine->ReturnOutputArg(Variant(list ? list->Add(InputString(machine, 0)) : -1));
}

void TVandrelRttiBridge::StringListInsertProc(void *, TdiVirtualMachine *machine)
{
    // Works on every TStrings, not only on a TStringList. The index is passed on without the range
    // test the item procedures make, so the list itself decides what an index outside it does.
    if (TStrings *list = CurrentStrings(machine))
        list->Insert(machine->GetInputArgAsHostInteger(0), InputString(machine, 1));
}

void TVandrelRttiBridge::StringsDeleteProc(void *, TdiVirtualMachine *machine)
{
    if (TStrings *list = CurrentStrings(machine))
        list->Delete(machine->GetInputArgAsHostInteger(0));
}

void TVandrelRttiBridge::StringsClearProc(void *, TdiVirtualMachine *machine)
{
    if (TStrings *list = CurrentStrings(machine))
        list->Clear();
}

void TVandrelRttiBridge::StringsIndexOfProc(void *, TdiVirtualMachine *machine)
{
    const TStrings *list = CurrentStrings(machine);
    machine->ReturnOutputArg(Variant(list ? list->IndexOf(InputString(machine, 0)) : -1));
}

// Lines are written as UTF-8 without a byte-order mark, the list's default encoding; the
// system has no text-encoding objects a script could pass as the second argument.
void TVandrelRttiBridge::StringsSaveToFileProc(void *, TdiVirtualMachine *machine)
{
    const TStrings *list = CurrentStrings(machine);
    if (!list)
        return;
    // The list is joined into one text and encoded completely before the write starts. An empty
    // path is not filtered here but left to the file call.
    TFile::WriteAllBytes(InputString(machine, 0), list->GetText().toUtf8());
}

void TVandrelRttiBridge::StringsLoadFromFileProc(void *, TdiVirtualMachine *machine)
{
    TStrings *list = CurrentStrings(machine);
    if (!list)
        return;
    // Reading and decoding both finish before SetText is entered, so an exception from either
    // leaves the list with its old lines.
    list->SetText(DecodeText(TFile::ReadAllBytes(InputString(machine, 0), MaxTextLength())));
}

// --- Components and fonts --------------------------------------------------------------------

void TVandrelRttiBridge::ComponentVisibleGetProc(void *, TdiVirtualMachine *machine)
{
    const auto *control = dynamic_cast<TControl *>(machine->CurrentObject());
    // An object without visibility counts as visible, which is why the neutral answer here is true
    // and not false.
    machine->ReturnOutputArg(Variant(control ? control->GetVisible() : true));
}

void TVandrelRttiBridge::ComponentVisibleSetProc(void *, TdiVirtualMachine *machine)
{
    if (auto *control = dynamic_cast<TControl *>(machine->CurrentObject()))
        control->SetVisible(machine->GetInputArgAsBoolean(0));
}

void TVandrelRttiBridge::PersistentAssignProc(void *, TdiVirtualMachine *machine)
{
    auto *dest = dynamic_cast<TPersistent *>(machine->CurrentObject());
    if (!dest)
        return;
    TObject *source = machine->GetInputArgAsObject(0);
    const auto *persistent = dynamic_cast<const TPersistent *>(source);
    // Only an existing source of the wrong kind is refused here. A null source passes this test
    // and reaches Assign as nullptr, where the destination's class decides what that means.
    if (source && !persistent)
        throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(source->ClassName(), dest->ClassName()));
    dest->Assign(persistent);
}

int TVandrelRttiBridge::FontStyleMaskOf(const Variant &value)
{
    // A plain number is cut to its four lowest bits, so 19 (binary 10011) becomes 3, bold and
    // italic.
    if (!value.IsArray())
        return VarToInt32(value) & 0xF;
    int mask = 0;
    for (std::int32_t i = 0; i < value.ArrayElementCount(); ++i) {
        const int ordinal = VarToInt32(value.ArrayItem(i));
        // The range test also keeps the shift below valid. The array [0, 2] gives 1 | 4 = 5; a
        // repeated ordinal sets the same bit again, and an ordinal such as 7 is skipped without an
        // error.
        if (ordinal >= 0 && ordinal < 4)
            mask |= 1 << ordinal;
    }
    return mask;
}

void TVandrelRttiBridge::FontStyleGetProc(void *, TdiVirtualMachine *machine)
{
    const auto *font = dynamic_cast<TFont *>(machine->CurrentObject());
    // The answer has the form FontStyleMaskOf accepts as a number, so a script can read a style,
    // change a bit and assign it back.
    machine->ReturnOutputArg(Variant(font ? int(font->GetStyle().toInt()) : 0));
}

void TVandrelRttiBridge::FontStyleSetProc(void *, TdiVirtualMachine *machine)
{
    if (auto *font = dynamic_cast<TFont *>(machine->CurrentObject()))
        font->SetStyle(TFontStyles::fromInt(FontStyleMaskOf(machine->GetInputArg(0))));
}
