// Indexed reads and writes: nested arrays, 1-based text characters, default properties.
//
// The index values of the running instruction lie on the stack from FIndexBase on; index value
// d (1-based) is at FIndexBase + d - 1, and N, the number written in the source, is the
// instruction's vByte.

#include "diVirtualMachine.h"

#include "diConvert.h"
#include "System.Object.h"

#include <QVarLengthArray>

const Variant &TdiVirtualMachine::IndexValue(int d) const
{
    const int index = FIndexBase + d - 1;
    if (index < 0 || index >= kStackSize)
        StackUnderflow();
    return FProcStack[index].Deref();
}

namespace {

using TIndices = QVarLengthArray<std::int32_t, 8>;

// A value indexed that is neither array nor text nor an object with a default property: a
// variable that names no object (nil, or an object freed since) is told so, anything else is no
// array.
[[noreturn]] void NotIndexable(TdiVirtualMachine &m, const Variant &v)
{
    const bool nil = v.VType() == varByte && v.RawInt64() == 0;
    const bool handle = (v.VType() == varInt64 || v.VType() == varInteger) && v.RawInt64() >= kObjectHandleMark &&
                        v.RawInt64() < 2 * kObjectHandleMark && !VariantToObject(v);
    if (nil || handle)
        m.RuntimeError(QStringLiteral("Object or Record required to access the default property"));
    m.RuntimeError(QStringLiteral("Variable is not an array"));
}

} // namespace

// Text: index 1 is the first character; below it reads the first, beyond the end ''.
bool TdiVirtualMachine::ReadTextDirect(const Variant &text, std::int32_t index, Variant &result)
{
    const QString &t = text.RawText();
    const std::int32_t i = std::max(index, 1);
    result = i > t.size() ? Variant(QString()) : Variant(QString(t.at(i - 1)));
    return true;
}

// One character replacing one inside the text changes it in place; everything else (another
// text kind, a longer value, a position at or beyond the ends) takes the general path.
bool TdiVirtualMachine::WriteTextDirect(Variant &text, std::int32_t index, const Variant &value)
{
    if (text.VType() != varUString || value.VType() != varUString || value.RawText().size() != 1
        || index < 1 || index > text.RawText().size())
        return false;
    text.SetTextCharAt(index - 1, value.RawText().at(0));
    return true;
}

// A value that owns text or an array is copied before the array is unshared: it may be the
// array itself, whose element then holds the old block rather than itself.
bool TdiVirtualMachine::WriteOwningDirect(Variant &array, std::int32_t index, const Variant &value)
{
    Variant copy = value;
    Variant *element = array.Array1DElementForWrite(index);
    if (!element)
        return false;
    *element = std::move(copy);
    return true;
}

Variant TdiVirtualMachine::ReadIndexedValue(const Variant &value, int firstIndex, int count)
{
    if (count < 0)
        count = IndexCount();
    const Variant &v = value.Deref();
    if (v.IsText()) {
        if (firstIndex != count)
            RuntimeError(QStringLiteral("String variable has only one dimension"));
        const QString &text = v.RawText();
        const std::int32_t i = std::max(VariantToInteger(IndexValue(firstIndex)), 1);
        if (i > text.size())
            return Variant(QString());
        return Variant(QString(text.at(i - 1)));
    }
    if (v.IsArray()) {
        const int dims = v.ArrayDimCount();
        if (firstIndex + dims - 1 > count)
            throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
        TIndices indices(dims);
        for (int j = 0; j < dims; ++j)
            indices[j] = VariantToInteger(IndexValue(firstIndex + j));
        Variant element = v.ArrayElement(indices.constData());
        if (firstIndex + dims != count + 1)
            return ReadIndexedValue(element, firstIndex + dims, count);
        return element;
    }
    Variant result;
    int taken = 0;
    if (ReadDefaultProperty(v, firstIndex, result, taken, count)) {
        const int used = firstIndex + taken;
        return used <= count ? ReadIndexedValue(result, used, count) : result;
    }
    NotIndexable(*this, v);
}

// An object whose class has a default property with a getter: obj[i] reads it, on the path the
// indexed store takes for its setter. The getter's output slot lies above the index values.
bool TdiVirtualMachine::ReadDefaultProperty(const Variant &value, int firstIndex, Variant &result, int &taken, int count)
{
    if (value.VType() != varInteger && value.VType() != varInt64)
        return false;
    IdiClassResolver *classes = FScript->Classes();
    TObject *object = VariantToObject(value);
    IdiClassResolver::DefaultProperty property;
    if (!object || !classes || !classes->FindDefaultPropertyGetter(object, property) || !MethodAssigned(property.Getter))
        return false;
    if (count < 0)
        count = IndexCount();
    if (firstIndex + property.IndexCount - 1 > count)
        RuntimeError(QStringLiteral("Not enough indexes for the default property '%1'").arg(property.Name) +
                     SourcePositionSuffix());
    const int indexSlot = FIndexBase + firstIndex - 1;
    const int outputSlot = FIndexBase + count;
    if (outputSlot >= kStackSize)
        StackOverflow();
    Slot(outputSlot);
    const int savedOutputBase = FOutputBase;
    const int savedOutputIndex = FCurrentOutputArgIndex;
    FCurrentInputArgBase = indexSlot;
    FCurrentArrayIndexBase = indexSlot;
    FCurrentOutputArgIndex = FOutputBase = outputSlot;
    FCurrentObject = object;
    FCurrentClass = 0;
    FTempCurrentPropertyName = property.Name;
    taken = property.IndexCount;
    try {
        property.Getter(this);
    } catch (...) {
        FTempCurrentPropertyName.clear();
        throw;
    }
    FTempCurrentPropertyName.clear();
    result = std::move(FProcStack[outputSlot]);
    FOutputBase = savedOutputBase;
    FCurrentOutputArgIndex = savedOutputIndex;
    return true;
}

void TdiVirtualMachine::WriteIndexedValue(Variant &targetSlot, int firstIndex, const Variant &value, int count)
{
    if (count < 0)
        count = IndexCount();
    Variant &target = targetSlot.Deref();
    if (target.IsArray()) {
        const int dims = target.ArrayDimCount();
        if (firstIndex + dims - 1 > count)
            throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
        TIndices indices(dims);
        for (int j = 0; j < dims; ++j)
            indices[j] = VariantToInteger(IndexValue(firstIndex + j));
        if (firstIndex + dims == count + 1) {
            target.ArraySetElement(indices.constData(), value);
            return;
        }
        // Take the element out, change it, put it back. A nested array is moved rather than
        // copied so that changing it does not copy all its elements (an array holding one is
        // never packed).
        Variant element = target.ArrayElement(indices.constData());
        if (element.IsArray()) {
            element = Variant();
            element = std::move(target.ArrayElementForWrite(indices.constData()));
        }
        try {
            WriteIndexedValue(element, firstIndex + dims, value, count);
        } catch (...) {
            target.ArraySetElement(indices.constData(), element); // a failed write loses nothing
            throw;
        }
        target.ArraySetElement(indices.constData(), element);
        return;
    }
    if (target.IsText()) {
        if (firstIndex != count)
            RuntimeError(QStringLiteral("String variable has only one dimension"));
        QString text = target.RawText();
        const std::int32_t i = VariantToInteger(IndexValue(firstIndex));
        if (i >= 1 && i <= text.size())
            text.remove(i - 1, 1);
        const qsizetype at = std::clamp<qsizetype>(i, 1, text.size() + 1) - 1;
        text.insert(at, VariantToText(value));
        target = Variant(std::move(text));
        return;
    }
    if (target.VType() == varInteger || target.VType() == varInt64) {
        IdiClassResolver *classes = FScript->Classes();
        TObject *object = VariantToObject(target);
        IdiClassResolver::DefaultProperty property;
        if (object && classes && classes->FindDefaultPropertySetter(object, property) && MethodAssigned(property.Setter)) {
            // The value is argument 0, the index values follow it; the setter's own output
            // slot lies above all of them, so script it runs cannot overwrite them.
            const int valueSlot = FIndexBase - 1;
            const int indexCount = property.IndexCount;
            if (valueSlot < 0 || valueSlot + 1 + std::max(count, indexCount) >= kStackSize)
                StackOverflow();
            Slot(valueSlot + 1 + std::max(count, indexCount));
            FProcStack[valueSlot] = value;
            for (int j = 0; j < indexCount; ++j)
                FProcStack[valueSlot + 1 + j] = Variant(FProcStack[valueSlot + firstIndex + j]);
            FCurrentInputArgBase = valueSlot;
            FCurrentArrayIndexBase = valueSlot + 1;
            FCurrentOutputArgIndex = FOutputBase = valueSlot + 1 + std::max(count, indexCount);
            FCurrentObject = object;
            FCurrentClass = 0;
            FTempCurrentPropertyName = property.Name;
            try {
                property.Setter(this);
            } catch (...) {
                FTempCurrentPropertyName.clear();
                throw;
            }
            FTempCurrentPropertyName.clear();
            return;
        }
    }
    NotIndexable(*this, target);
}

// The index values of a member call lie at FCurrentArrayIndexBase, vInteger1 of them.
Variant TdiVirtualMachine::ReadMemberIndexes(const Variant &value, int firstIndex)
{
    const int savedIndexBase = FIndexBase;
    FIndexBase = FCurrentArrayIndexBase;
    Variant result = ReadIndexedValue(value, firstIndex, FCurrentInstruction->vInteger1);
    FIndexBase = savedIndexBase;
    return result;
}

void TdiVirtualMachine::WriteMemberIndexes(Variant &target, int firstIndex, const Variant &value)
{
    const int savedIndexBase = FIndexBase;
    FIndexBase = FCurrentArrayIndexBase;
    WriteIndexedValue(target, firstIndex, value, FCurrentInstruction->vInteger1);
    FIndexBase = savedIndexBase;
}
