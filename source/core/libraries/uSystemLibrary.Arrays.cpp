// Variant arrays and value tests of the standard function library.

#include "uSystemLibrary.Routines.h"

#include "diConvert.h"
#include "diErrors.h"

#include "System.SysUtils.h"

#include <vector>

namespace SystemLibrary {

namespace {

// The array's dimension dim (1-based); a value that is no array or a dimension out of range
// raises the variant library's error.
const Variant &CheckedArray(const Variant &v, int dim)
{
    if (!v.IsArray())
        throw EVariantInvalidArgError(QStringLiteral("Variant is not an array"));
    if (dim < 1 || dim > v.ArrayDimCount())
        throw EVariantBadIndexError(QStringLiteral("Variant array index out of bounds"));
    return v;
}

// The 32-bit integers of a one-dimensional array, from its low to its high bound.
std::vector<std::int32_t> VariantToIntArray(const Variant &v)
{
    const Variant &a = v.Deref();
    if (!a.IsArray() || a.ArrayDimCount() != 1)
        RaiseRuntimeError(QStringLiteral("Invalid array dimension"));
    std::vector<std::int32_t> result;
    for (std::int32_t i = 0; i < a.ArrayElementCount(); ++i)
        result.push_back(VariantToInteger(a.ArrayItem(i)));
    return result;
}

} // namespace

void VarIsNull(M &m) { m.ReturnOutputArg(m.GetInputArg(0).Deref().IsNull()); }

void High(M &m)
{
    const Variant v = m.GetInputArg(0).Deref();
    m.ReturnOutputArg(int(CheckedArray(v, 1).ArrayHighBound(1)));
}

void Low(M &m)
{
    const Variant v = m.GetInputArg(0).Deref();
    m.ReturnOutputArg(int(CheckedArray(v, 1).ArrayLowBound(1)));
}

void VarArrayHighBound(M &m)
{
    const Variant v = m.GetInputArg(0).Deref();
    const int dim = m.GetInputArgAsInteger(1);
    m.ReturnOutputArg(int(CheckedArray(v, dim).ArrayHighBound(dim)));
}

void VarArrayLowBound(M &m)
{
    const Variant v = m.GetInputArg(0).Deref();
    const int dim = m.GetInputArgAsInteger(1);
    m.ReturnOutputArg(int(CheckedArray(v, dim).ArrayLowBound(dim)));
}

void VarArrayCreate(M &m)
{
    const std::vector<std::int32_t> bounds = VariantToIntArray(m.GetInputArg(0));
    if (bounds.empty() || bounds.size() % 2 != 0)
        throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
    std::vector<TVarArrayBound> dims;
    for (std::size_t i = 0; i < bounds.size(); i += 2) {
        const std::int64_t count = std::int64_t(bounds[i + 1]) - bounds[i] + 1;
        if (count < 0 || count > 0x7FFFFFFF)
            throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
        dims.push_back({std::int32_t(count), bounds[i]});
    }
    // Elements start empty whatever element type was asked for: every element of a script
    // array is a variant.
    (void)m.GetInputArgAsInteger(1);
    m.ReturnOutputArgAsVariant(Variant::Array(dims));
}

void SetOf(M &m) { m.ReturnOutputArg(int(VariantToSet(m.GetInputArg(0), nullptr))); }
void Assigned(M &m) { m.ReturnOutputArg(VariantToObject(m.GetInputArg(0)) != nullptr); }

} // namespace SystemLibrary
