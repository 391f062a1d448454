// Variant storage: construction, copying, arrays.

#include "diVariant.h"

#include "System.SysUtils.h"

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#ifdef __linux__
#include <sys/mman.h>
#endif

static_assert(sizeof(Variant) <= 32, "Variant must stay small");

// 256 Mi units (512 MB): far beyond any text a form or a service handles, and well inside what
// one allocation of the process may take.
std::atomic<std::int64_t> g_maxTextLength{std::int64_t(1) << 28};

void SetMaxTextLength(std::int64_t units)
{
    g_maxTextLength.store(units, std::memory_order_relaxed);
}

void CheckTextLength(std::int64_t units)
{
    if (units > MaxTextLength()) [[unlikely]]
        throw EOutOfMemory(QStringLiteral("Out of memory"));
}

void CheckBlockSize(std::int64_t bytes)
{
    if (bytes < 0 || bytes > MaxBlockBytes()) [[unlikely]]
        throw EOutOfMemory(QStringLiteral("Out of memory"));
}

Variant Variant::OfKind(TVarType kind, std::int64_t bits) noexcept
{
    Variant v;
    v.m_type = kind;
    v.m_u.i64 = bits;
    return v;
}

Variant Variant::Currency(double value)
{
    const double scaled = value * 10000.0;
    if (!(std::fabs(scaled) < 9.2233720368547758e18))
        throw EVariantOverflowError(QStringLiteral("Overflow while converting variant of type (Double) into type (Currency)"));
    return CurrencyScaled(std::int64_t(std::nearbyint(scaled)));
}

Variant Variant::Date(double dateTime) noexcept
{
    Variant v;
    v.m_type = varDate;
    v.m_u.d = dateTime;
    return v;
}

Variant Variant::AnsiString(const QString &s)
{
    Variant v(s);
    QString &text = *reinterpret_cast<QString *>(v.m_u.str);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i).unicode() > 0xFF)
            text[i] = QChar(ushort(text.at(i).unicode() & 0xFF));
    }
    v.m_type = varString;
    return v;
}

Variant Variant::OleStr(const QString &s)
{
    Variant v(s);
    v.m_type = varOleStr;
    return v;
}

Variant Variant::Dispatch(void *p) noexcept
{
    Variant v;
    v.m_type = varDispatch;
    v.m_u.ptr = p;
    return v;
}

Variant Variant::Unknown(void *p) noexcept
{
    Variant v;
    v.m_type = varUnknown;
    v.m_u.ptr = p;
    return v;
}

Variant Variant::ByRef(Variant *target) noexcept
{
    Variant v;
    v.m_type = varByRef | varVariant;
    v.m_u.ref = target;
    return v;
}

Variant Variant::Array(std::int32_t low, std::int32_t high)
{
    return Array(std::vector<TVarArrayBound>{{high - low + 1, low}});
}

// A large block asks for its memory in huge pages where the system gives them on request:
// filling it then takes one page fault per 2 MB instead of one per 4 KB, which otherwise costs
// as much as the filling itself. The advice is taken back (huge false) before the block is
// freed: the heap may keep the pages and hand their memory back later, and pages still advised
// would be backed again by the kernel's background collapse while nothing uses them.
static void AdviseHugePages(const void *block, std::size_t bytes, bool huge = true)
{
#ifdef __linux__
    constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;
    if (block && bytes >= 2 * kHugePage) {
        const auto begin = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t last = (begin + bytes) & ~(kHugePage - 1);
        if (last > first) // a hint: failing is harmless
            madvise(reinterpret_cast<void *>(first), last - first, huge ? MADV_HUGEPAGE : MADV_NOHUGEPAGE);
    }
#else
    (void)block;
    (void)bytes;
    (void)huge;
#endif
}

static void FreeCells(std::uint64_t *cells, std::int32_t count)
{
    AdviseHugePages(cells, std::size_t(count) * sizeof(std::uint64_t), false);
    std::free(cells);
}

// Room for count elements.
static void ReserveItems(std::vector<Variant> &items, std::size_t count)
{
    try {
        items.reserve(count);
    } catch (const std::bad_alloc &) {
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    }
    AdviseHugePages(items.data(), count * sizeof(Variant));
}

// Packed cells for count elements; zeroed ones (all empty) come from memory the system hands
// out zeroed, so a fresh array writes nothing.
static std::uint64_t *AllocateCells(std::size_t count, bool zeroed)
{
    const std::size_t n = count ? count : 1;
    void *cells = zeroed ? std::calloc(n, sizeof(std::uint64_t)) : std::malloc(n * sizeof(std::uint64_t));
    if (!cells)
        throw EOutOfMemory(QStringLiteral("Out of memory"));
    AdviseHugePages(cells, n * sizeof(std::uint64_t));
    return static_cast<std::uint64_t *>(cells);
}

VariantArrayData::~VariantArrayData()
{
    FreeCells(Cells, Count);
    AdviseHugePages(Items.data(), Items.capacity() * sizeof(Variant), false);
}

// The kinds a packed cell can hold: those that own nothing and refer to nothing.
static bool IsPackable(TVarType t) noexcept
{
    return t != varEmpty && t <= varUInt64 && t != varOleStr;
}

Variant Variant::Array(const std::vector<TVarArrayBound> &bounds)
{
    if (bounds.empty())
        throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
    std::int64_t total = 1;
    for (const TVarArrayBound &b : bounds) {
        if (b.ElementCount < 0)
            throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
        total *= b.ElementCount;
        if (total > 0x7FFFFFFF)
            throw EVariantArrayCreateError(QStringLiteral("Error creating variant or safe array"));
    }
    // The limit is that of the unpacked elements, which any array may come to need.
    CheckBlockSize(total * std::int64_t(sizeof(Variant)));
    auto data = std::make_unique<VariantArrayData>();
    data->Bounds = bounds;
    data->Count = std::int32_t(total);
    if (bounds.size() == 1) {
        data->Low1 = bounds[0].LowBound;
        data->Count1 = bounds[0].ElementCount;
        data->Cells = AllocateCells(std::size_t(total), true);
    } else {
        ReserveItems(data->Items, std::size_t(total));
        data->Items.resize(std::size_t(total));
    }
    Variant v;
    v.m_type = varArray | varVariant;
    v.m_u.arr = data.release();
    return v;
}

void Variant::CopyFrom(const Variant &other)
{
    m_type = other.m_type;
    if (!IsManaged(m_type)) {
        m_u = other.m_u;
    } else if (m_type & varArray) {
        m_u.arr = other.m_u.arr;
        m_u.arr->Refs.fetch_add(1, std::memory_order_relaxed);
    } else {
        new (m_u.str) QString(other.RawText());
    }
}

// Assignment where either side owns text or an array (kept out of line so that the inline
// assignment of numbers stays small).
void Variant::AssignManaged(const Variant &other)
{
    // Into a value that owns nothing (a stack slot a number was in): a copy in place.
    if (!IsManaged(m_type)) {
        CopyFrom(other);
        return;
    }
    // A number over text or an array: the old value is let go after the number is read (it may
    // lie in that array).
    if (!IsManaged(other.m_type)) {
        const TVarType type = other.m_type;
        const Payload value = other.m_u;
        ReleaseManaged();
        m_type = type;
        m_u = value;
        return;
    }
    // The same text or array again (an argument slot above the stack top that held it on the
    // last call): a copy would only take one more reference and give one back.
    if (m_type == other.m_type &&
        ((m_type & varArray) ? m_u.arr == other.m_u.arr : std::memcmp(m_u.str, other.m_u.str, sizeof m_u.str) == 0))
        return;
    if (this != &other) {
        Variant copy(other);
        Swap(copy);
    }
}

void Variant::MoveAssignManaged(Variant &other) noexcept
{
    if (this != &other) {
        ReleaseManaged();
        StealFrom(other);
    }
}

void Variant::ReleaseManaged() noexcept
{
    if (m_type & varArray) {
        if (m_u.arr->Refs.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete m_u.arr;
    } else {
        reinterpret_cast<QString *>(m_u.str)->~QString();
    }
}

VariantArrayData *Variant::ArrayData() const
{
    const Variant &v = Deref();
    if (!v.IsArray())
        throw EVariantInvalidArgError(QStringLiteral("Invalid argument"));
    return v.m_u.arr;
}

VariantArrayData *Variant::ArrayDataForWrite()
{
    Variant &v = Deref();
    if (!v.IsArray())
        throw EVariantInvalidArgError(QStringLiteral("Invalid argument"));
    if (v.m_u.arr->Refs.load(std::memory_order_acquire) != 1)
        v.UnshareArray();
    return v.m_u.arr;
}

VariantArrayData *Variant::ArrayItemsForWrite()
{
    VariantArrayData *data = ArrayDataForWrite();
    if (data->Cells) {
        Deref().UnpackArray();
        data = Deref().m_u.arr;
    }
    return data;
}

// Gives this array variant a block of its own, a copy of the shared one.
void Variant::UnshareArray()
{
    const VariantArrayData *shared = m_u.arr;
    auto copy = std::make_unique<VariantArrayData>();
    copy->Low1 = shared->Low1;
    copy->Count1 = shared->Count1;
    copy->Count = shared->Count;
    copy->Bounds = shared->Bounds;
    if (shared->Cells) {
        copy->CellKind = shared->CellKind;
        copy->Cells = AllocateCells(std::size_t(shared->Count), false);
        std::memcpy(copy->Cells, shared->Cells, std::size_t(shared->Count) * sizeof(std::uint64_t));
    } else {
        ReserveItems(copy->Items, shared->Items.size());
        copy->Items.assign(shared->Items.begin(), shared->Items.end());
    }
    ReleaseManaged();
    m_u.arr = copy.release();
}

// The element at offset of a block, packed or not, as a value.
static Variant ItemOf(const VariantArrayData *data, std::size_t offset)
{
    if (data->Cells) {
        const std::uint64_t cell = data->Cells[offset];
        return cell ? Variant::OfKind(data->CellKind, std::int64_t(cell ^ VariantArrayData::kPackedMark)) : Variant();
    }
    return data->Items[offset];
}

// Turns the packed cells of this variant's own block into variants.
void Variant::UnpackArray()
{
    VariantArrayData *data = m_u.arr;
    std::vector<Variant> items;
    ReserveItems(items, std::size_t(data->Count));
    for (std::size_t i = 0; i < std::size_t(data->Count); ++i)
        items.push_back(ItemOf(data, i));
    data->Items = std::move(items);
    FreeCells(data->Cells, data->Count);
    data->Cells = nullptr;
    data->CellKind = VariantArrayData::kNoCellKind;
}

// A store into a packed cell that the inline path leaves: an empty value, the first kind
// stored, or a value that needs the array unpacked. The block is this variant's own.
void Variant::StorePacked(std::size_t offset, const Variant &value)
{
    VariantArrayData *data = m_u.arr;
    const TVarType kind = value.m_type;
    const std::uint64_t cell = value.m_u.u64 ^ VariantArrayData::kPackedMark;
    if (kind == varEmpty) {
        data->Cells[offset] = 0;
        return;
    }
    if (IsPackable(kind) && cell != 0 && (data->CellKind == kind || data->CellKind == VariantArrayData::kNoCellKind)) {
        data->CellKind = kind;
        data->Cells[offset] = cell;
        return;
    }
    Variant copy(value); // value may be the array itself or lie in it
    UnpackArray();
    data->Items[offset] = std::move(copy);
}

int Variant::ArrayDimCount() const
{
    return int(ArrayData()->Bounds.size());
}

static const TVarArrayBound &BoundOf(const VariantArrayData *data, int dim)
{
    if (dim < 1 || dim > int(data->Bounds.size()))
        throw EVariantInvalidArgError(QStringLiteral("Invalid argument"));
    return data->Bounds[std::size_t(dim - 1)];
}

std::int32_t Variant::ArrayLowBound(int dim) const
{
    return BoundOf(ArrayData(), dim).LowBound;
}

std::int32_t Variant::ArrayHighBound(int dim) const
{
    const TVarArrayBound &b = BoundOf(ArrayData(), dim);
    return b.LowBound + b.ElementCount - 1;
}

std::int32_t Variant::ArrayElementCount() const
{
    return ArrayData()->Count;
}

// Row-major position of an element; the last dimension varies fastest.
static std::size_t FlatIndex(const VariantArrayData *data, const std::int32_t *indices)
{
    std::int64_t flat = 0;
    for (std::size_t d = 0; d < data->Bounds.size(); ++d) {
        const TVarArrayBound &b = data->Bounds[d];
        const std::int64_t offset = std::int64_t(indices[d]) - b.LowBound;
        if (offset < 0 || offset >= b.ElementCount)
            throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
        flat = flat * b.ElementCount + offset;
    }
    return std::size_t(flat);
}

static std::size_t CheckedFlat(const VariantArrayData *data, std::int32_t flat)
{
    if (flat < 0 || flat >= data->Count)
        throw EVariantBadIndexError(QStringLiteral("Variant or safe array index out of bounds"));
    return std::size_t(flat);
}

Variant Variant::ArrayElement(const std::int32_t *indices) const
{
    const VariantArrayData *data = ArrayData();
    return ItemOf(data, FlatIndex(data, indices));
}

Variant Variant::ArrayItem(std::int32_t flat) const
{
    const VariantArrayData *data = ArrayData();
    return ItemOf(data, CheckedFlat(data, flat));
}

Variant &Variant::ArrayElementForWrite(const std::int32_t *indices)
{
    VariantArrayData *data = ArrayItemsForWrite();
    return data->Items[FlatIndex(data, indices)];
}

Variant &Variant::ArrayItemForWrite(std::int32_t flat)
{
    VariantArrayData *data = ArrayItemsForWrite();
    return data->Items[CheckedFlat(data, flat)];
}

// The index is checked before anything changes; value is copied first when it owns anything,
// as it may be this array (whose element then holds the old block) or lie in it.
void Variant::ArraySetElement(const std::int32_t *indices, const Variant &value)
{
    const std::size_t offset = FlatIndex(ArrayData(), indices);
    SetItemAt(offset, value);
}

void Variant::ArraySetItem(std::int32_t flat, const Variant &value)
{
    const std::size_t offset = CheckedFlat(ArrayData(), flat);
    SetItemAt(offset, value);
}

void Variant::SetItemAt(std::size_t offset, const Variant &value)
{
    const Variant copy(value);
    Variant &self = Deref();
    VariantArrayData *data = self.ArrayDataForWrite();
    if (data->Cells)
        self.StorePacked(offset, copy);
    else
        data->Items[offset] = copy;
}
