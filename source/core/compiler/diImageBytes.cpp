// Image bytes in blocks of the compiler's bulk memory, instruction records in compact form.
//
// A compact record:
//   opCode:u8 fields:u16 [byte:u8] [smallInt:zz] [debugInfo:vu] [integer:zz] [integer1:zz]
//   [save1:zz] [save2:zz] [textLength:vu] [text2Length:vu] text text2
// where a bracketed field is there only when its bit in fields is set (the field is not zero,
// the text is not empty), vu is an unsigned number in 7-bit groups (low group first, the top bit
// telling that another follows), zz a signed one folded to unsigned (0, -1, 1, -2, ...), and a
// text is one byte per character unless its "wide" bit says UTF-16LE.
//
// The bytes before the first record are packed once that record comes, when packing makes them
// smaller: a sequence of runs, each a number (vu) whose low bit tells a copy from literal bytes
// and whose other bits give the run's length; literal bytes follow their number, a copy's
// distance back (vu, at least 1) follows its own, and a copy may overlap the bytes it makes.

#include "diImageBytes.h"

#include "diRecordBlocks.h"

#include <QtEndian>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace {

using TImageBlocks = TdiRecordBlocks<TdiImageBytes::kBlockSize, alignof(std::max_align_t)>;

enum FieldBit : std::uint16_t {
    fbByte = 1 << 0,
    fbSmallInt = 1 << 1,
    fbDebugInfo = 1 << 2,
    fbInteger = 1 << 3,
    fbInteger1 = 1 << 4,
    fbSave1 = 1 << 5,
    fbSave2 = 1 << 6,
    fbText = 1 << 7,
    fbText2 = 1 << 8,
    fbTextWide = 1 << 9,
    fbText2Wide = 1 << 10,
};

inline std::uint64_t Fold(std::int64_t v)
{
    return (std::uint64_t(v) << 1) ^ std::uint64_t(v >> 63);
}

inline std::int64_t Unfold(std::uint64_t v)
{
    return std::int64_t(v >> 1) ^ -std::int64_t(v & 1);
}

inline char *PutNumber(char *at, std::uint64_t v)
{
    while (v >= 0x80) {
        *at++ = char(std::uint8_t(v) | 0x80);
        v >>= 7;
    }
    *at++ = char(v);
    return at;
}

// Writes a text one byte per character when it has only Latin-1 ones, else as UTF-16LE; tells
// which.
char *PutText(char *at, QStringView text, bool &wide)
{
    const char16_t *from = text.utf16();
    const std::size_t n = std::size_t(text.size());
    for (std::size_t i = 0; i < n; ++i) {
        if (from[i] > 0xFF) {
            wide = true;
            if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
                std::memcpy(at, from, 2 * n);
            } else {
                for (std::size_t k = 0; k < n; ++k)
                    qToLittleEndian(from[k], at + 2 * k);
            }
            return at + 2 * n;
        }
        at[i] = char(from[i]);
    }
    return at + n;
}

// Reads the compact records back; they were written by this process, so a fault here is a
// fault of the writer.
class StoredReader {
public:
    StoredReader(const char *at, const char *end) : m_at(at), m_end(end) {}
    bool AtEnd() const { return m_at >= m_end; }
    std::uint8_t Byte()
    {
        Need(1);
        return std::uint8_t(*m_at++);
    }
    std::uint64_t Number()
    {
        std::uint64_t v = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            const std::uint8_t b = Byte();
            v |= std::uint64_t(b & 0x7F) << shift;
            if (!(b & 0x80))
                return v;
        }
        throw std::logic_error("image bytes: number too long");
    }
    const char *Take(std::size_t n)
    {
        Need(n);
        const char *at = m_at;
        m_at += n;
        return at;
    }

private:
    void Need(std::size_t n) const
    {
        if (std::size_t(m_end - m_at) < n)
            throw std::logic_error("image bytes: record cut short");
    }
    const char *m_at;
    const char *m_end;
};

// Writes a text of length units, stored narrow or wide, as UTF-16LE.
char *ExpandText(StoredReader &in, char *to, std::size_t length, bool wide)
{
    const char *from = in.Take(wide ? 2 * length : length);
    if (wide) {
        std::memcpy(to, from, 2 * length);
        return to + 2 * length;
    }
    for (std::size_t i = 0; i < length; ++i) {
        *to++ = from[i];
        *to++ = 0;
    }
    return to;
}

} // namespace

namespace {

inline std::uint32_t Load32(const char *at)
{
    std::uint32_t v;
    std::memcpy(&v, at, 4);
    return v;
}

constexpr int kHashBits = 12;
using TPackTable = std::int32_t[1 << kHashBits];

// Packs in[from, size) to out, which has room for twice size - from; a copy may reach back
// to in[0]. A match is looked up by the hash of its first four bytes, at the last place that
// hash was seen: table holds such places counted from base bytes before in (a place before in
// is too far back). Answers the bytes written.
std::size_t Pack(const char *in, std::size_t from, std::size_t size, char *out, TPackTable &table, std::int64_t base)
{
    const auto hashOf = [](std::uint32_t head) { return (head * 2654435761u) >> (32 - kHashBits); };
    char *to = out;
    const auto literals = [&](std::size_t begin, std::size_t end) {
        if (end == begin)
            return;
        to = PutNumber(to, std::uint64_t(end - begin) << 1);
        std::memcpy(to, in + begin, end - begin);
        to += end - begin;
    };
    std::size_t i = from;
    std::size_t pending = from; // the first byte not yet written
    while (i + 4 <= size) {
        const std::uint32_t head = Load32(in + i);
        const std::uint32_t h = hashOf(head);
        const std::int64_t candidate = std::int64_t(table[h]) - base;
        table[h] = std::int32_t(base + std::int64_t(i));
        if (candidate < 0 || Load32(in + candidate) != head) {
            ++i;
            continue;
        }
        std::size_t length = 4;
        while (i + length + 8 <= size) {
            std::uint64_t a, b;
            std::memcpy(&a, in + candidate + length, 8);
            std::memcpy(&b, in + i + length, 8);
            if (a != b)
                break;
            length += 8;
        }
        while (i + length < size && in[std::size_t(candidate) + length] == in[i + length])
            ++length;
        literals(pending, i);
        to = PutNumber(to, (std::uint64_t(length) << 1) | 1);
        to = PutNumber(to, std::uint64_t(i - std::size_t(candidate)));
        i += length;
        pending = i;
    }
    literals(pending, size);
    return std::size_t(to - out);
}

// Unpacks what Pack made into exactly size bytes.
void Unpack(const char *in, std::size_t stored, char *out, std::size_t size)
{
    StoredReader reader(in, in + stored);
    std::size_t at = 0;
    while (!reader.AtEnd()) {
        const std::uint64_t run = reader.Number();
        const std::size_t length = std::size_t(run >> 1);
        if (length > size - at)
            throw std::logic_error("image bytes: packed run too long");
        if (run & 1) {
            const std::uint64_t distance = reader.Number();
            if (distance == 0 || distance > at)
                throw std::logic_error("image bytes: packed copy from outside");
            const char *from = out + at - std::size_t(distance);
            for (std::size_t k = 0; k < length; ++k)
                out[at + k] = from[k];
        } else {
            std::memcpy(out + at, reader.Take(length), length);
        }
        at += length;
    }
    if (at != size)
        throw std::logic_error("image bytes: packed bytes do not add up");
}

} // namespace

void TdiImageBytes::ClosePlain()
{
    m_plainClosed = true;
    // A small unit's few kilobytes are not worth the work: such a unit mostly runs at once.
    if (m_plainSize < 8 * 1024)
        return;
    // Block by block, each with the one before it to copy from, into blocks taken as the old
    // ones are given back: no memory beyond the blocks and this frame.
    TPackTable table;
    std::fill(std::begin(table), std::end(table), -1);
    std::int64_t at = 0; // the place of the window's start in the bytes
    std::vector<char *> old;
    old.swap(m_blocks);
    const std::size_t lastUsed = m_used;
    m_used = 0;
    m_plainStored = 0;
    char window[2 * kBlockSize];
    char packed[2 * kBlockSize + 64]; // a block packs into at most 1.25 times its size
    std::size_t before = 0; // bytes of the previous block at the window's start
    for (std::size_t b = 0; b < old.size(); ++b) {
        const std::size_t n = b + 1 == old.size() ? lastUsed : kBlockSize;
        std::memcpy(window + before, old[b], n);
        TImageBlocks::Give(old[b]);
        const std::size_t size = Pack(window, before, before + n, packed, table, at);
        AppendStored(packed, size);
        m_plainStored += size;
        std::memmove(window, window + before, n);
        at += std::int64_t(before);
        before = n;
    }
    m_plainPacked = true;
}

void TdiImageBytes::NewBlock()
{
    // Room first, so that a block taken is never lost; grown by doubling, as growing by one
    // moved every block pointer for each new block (the square of a large image's blocks).
    if (m_blocks.size() == m_blocks.capacity())
        m_blocks.reserve(std::max<std::size_t>(16, 2 * m_blocks.capacity()));
    m_blocks.push_back(static_cast<char *>(TImageBlocks::Take()));
    m_used = 0;
}

void TdiImageBytes::AppendSlow(const char *bytes, std::size_t size)
{
    while (size > 0) {
        if (m_used == kBlockSize || m_blocks.empty())
            NewBlock();
        const std::size_t n = std::min(size, kBlockSize - m_used);
        std::memcpy(m_blocks.back() + m_used, bytes, n);
        m_used += n;
        bytes += n;
        size -= n;
    }
}

void TdiImageBytes::Patch(std::size_t offset, const char *bytes, std::size_t size)
{
    if (m_plainClosed)
        throw std::logic_error("image bytes: patched after the first instruction record");
    for (std::size_t i = 0; i < size; ++i, ++offset)
        m_blocks[offset / kBlockSize][offset % kBlockSize] = bytes[i];
}

void TdiImageBytes::AppendInstruction(const TdiImageInstruction &record, QStringView text, QStringView text2)
{
    if (!m_plainClosed)
        ClosePlain();
    // The record is written where it goes when the block has room for its longest form, else
    // into a buffer first.
    constexpr std::size_t kLongestHead = 3 + 1 + 3 + 5 + 5 + 5 + 10 + 10 + 5 + 5;
    const std::size_t longest = kLongestHead + 2 * std::size_t(text.size() + text2.size());
    char local[512];
    std::vector<char> large;
    char *start;
    const bool inPlace = !m_blocks.empty() && kBlockSize - m_used >= longest;
    if (inPlace) {
        start = m_blocks.back() + m_used;
    } else if (longest <= sizeof local) {
        start = local;
    } else {
        large.resize(longest);
        start = large.data();
    }

    std::uint16_t fields = 0;
    fields |= record.Byte ? fbByte : 0;
    fields |= record.SmallInt ? fbSmallInt : 0;
    fields |= record.DebugInfo ? fbDebugInfo : 0;
    fields |= record.Integer ? fbInteger : 0;
    fields |= record.Integer1 ? fbInteger1 : 0;
    fields |= record.Save1 ? fbSave1 : 0;
    fields |= record.Save2 ? fbSave2 : 0;
    fields |= text.isEmpty() ? 0 : fbText;
    fields |= text2.isEmpty() ? 0 : fbText2;
    char *at = start;
    *at++ = char(record.OpCode);
    at += 2; // the fields, once the texts tell whether they are wide
    if (fields & fbByte)
        *at++ = char(record.Byte);
    if (fields & fbSmallInt)
        at = PutNumber(at, Fold(record.SmallInt));
    if (fields & fbDebugInfo)
        at = PutNumber(at, std::uint32_t(record.DebugInfo));
    if (fields & fbInteger)
        at = PutNumber(at, Fold(record.Integer));
    if (fields & fbInteger1)
        at = PutNumber(at, Fold(record.Integer1));
    if (fields & fbSave1)
        at = PutNumber(at, Fold(record.Save1));
    if (fields & fbSave2)
        at = PutNumber(at, Fold(record.Save2));
    if (fields & fbText)
        at = PutNumber(at, std::uint64_t(text.size()));
    if (fields & fbText2)
        at = PutNumber(at, std::uint64_t(text2.size()));
    bool wide = false;
    bool wide2 = false;
    at = PutText(at, text, wide);
    at = PutText(at, text2, wide2);
    fields |= wide ? fbTextWide : 0;
    fields |= wide2 ? fbText2Wide : 0;
    start[1] = char(fields);
    start[2] = char(fields >> 8);

    const std::size_t size = std::size_t(at - start);
    if (inPlace)
        m_used += size;
    else
        AppendStored(start, size);
    m_recordsSize += kInstructionRecordSize + 2 * std::size_t(text.size() + text2.size());
}

namespace {

// The fields of a compact record and the lengths of its texts, which follow.
struct CompactHead {
    TdiImageInstruction record;
    std::size_t length = 0;
    std::size_t length2 = 0;
    bool wide = false;
    bool wide2 = false;
};

CompactHead ReadHead(StoredReader &in)
{
    CompactHead h;
    TdiImageInstruction &r = h.record;
    r.OpCode = in.Byte();
    const std::uint8_t low = in.Byte();
    const std::uint16_t fields = std::uint16_t(low | (in.Byte() << 8));
    if (fields & fbByte)
        r.Byte = in.Byte();
    if (fields & fbSmallInt)
        r.SmallInt = std::int16_t(Unfold(in.Number()));
    if (fields & fbDebugInfo)
        r.DebugInfo = std::int32_t(std::uint32_t(in.Number()));
    if (fields & fbInteger)
        r.Integer = std::int32_t(Unfold(in.Number()));
    if (fields & fbInteger1)
        r.Integer1 = std::int32_t(Unfold(in.Number()));
    if (fields & fbSave1)
        r.Save1 = Unfold(in.Number());
    if (fields & fbSave2)
        r.Save2 = Unfold(in.Number());
    h.length = (fields & fbText) ? std::size_t(in.Number()) : 0;
    h.length2 = (fields & fbText2) ? std::size_t(in.Number()) : 0;
    h.wide = (fields & fbTextWide) != 0;
    h.wide2 = (fields & fbText2Wide) != 0;
    return h;
}

// A text of length units, stored narrow or wide.
QString ReadText(StoredReader &in, std::size_t length, bool wide)
{
    if (length == 0)
        return QString();
    if (!wide)
        return QString::fromLatin1(in.Take(length), qsizetype(length));
    const char *from = in.Take(2 * length);
    QString text(qsizetype(length), Qt::Uninitialized);
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        std::memcpy(text.data(), from, 2 * length);
    } else {
        for (std::size_t k = 0; k < length; ++k)
            text[qsizetype(k)] = QChar(qFromLittleEndian<std::uint16_t>(from + 2 * k));
    }
    return text;
}

} // namespace

std::vector<char> TdiImageBytes::Stored() const
{
    std::vector<char> stored(StoredSize());
    for (std::size_t b = 0, at = 0; b < m_blocks.size(); ++b) {
        const std::size_t n = b + 1 == m_blocks.size() ? m_used : kBlockSize;
        std::memcpy(stored.data() + at, m_blocks[b], n);
        at += n;
    }
    return stored;
}

QByteArray TdiImageBytes::ToByteArray() const
{
    const std::vector<char> stored = Stored();
    QByteArray out(qsizetype(Size()), Qt::Uninitialized);
    char *to = out.data();
    if (m_plainPacked)
        Unpack(stored.data(), m_plainStored, to, m_plainSize);
    else if (m_plainSize > 0) // an empty image stores nothing: no bytes to copy from
        std::memcpy(to, stored.data(), m_plainSize);
    to += m_plainSize;

    StoredReader in(stored.data() + m_plainStored, stored.data() + stored.size());
    while (!in.AtEnd()) {
        const CompactHead h = ReadHead(in);
        const TdiImageInstruction &r = h.record;
        char *record = to;
        std::memset(record, 0, kInstructionRecordSize);
        qToLittleEndian(std::int32_t(h.length), record + 0);
        qToLittleEndian(std::int32_t(h.length2), record + 4);
        record[8] = char(r.OpCode);
        record[9] = char(r.Byte);
        qToLittleEndian(r.SmallInt, record + 10);
        qToLittleEndian(r.DebugInfo, record + 12);
        qToLittleEndian(r.Integer, record + 16);
        qToLittleEndian(r.Integer1, record + 20);
        qToLittleEndian(r.Save1, record + 24);
        qToLittleEndian(r.Save2, record + 32);
        to += kInstructionRecordSize;
        to = ExpandText(in, to, h.length, h.wide);
        to = ExpandText(in, to, h.length2, h.wide2);
    }
    if (to != out.data() + out.size())
        throw std::logic_error("image bytes: records do not add up to the image size");
    return out;
}

void TdiImageBytes::ReadInstructions(void *context, TInstructionVisitor visit) const
{
    const std::vector<char> stored = Stored();
    StoredReader in(stored.data() + m_plainStored, stored.data() + stored.size());
    while (!in.AtEnd()) {
        const CompactHead h = ReadHead(in);
        QString text = ReadText(in, h.length, h.wide);
        QString text2 = ReadText(in, h.length2, h.wide2);
        visit(context, h.record, std::move(text), std::move(text2));
    }
}

void TdiImageBytes::ReadExpandedInstructions(const char *at, const char *end, void *context, TInstructionVisitor visit)
{
    StoredReader in(at, end);
    while (!in.AtEnd()) {
        const char *record = in.Take(kInstructionRecordSize);
        TdiImageInstruction r;
        r.OpCode = std::uint8_t(record[8]);
        r.Byte = std::uint8_t(record[9]);
        r.SmallInt = qFromLittleEndian<std::int16_t>(record + 10);
        r.DebugInfo = qFromLittleEndian<std::int32_t>(record + 12);
        r.Integer = qFromLittleEndian<std::int32_t>(record + 16);
        r.Integer1 = qFromLittleEndian<std::int32_t>(record + 20);
        r.Save1 = qFromLittleEndian<std::int64_t>(record + 24);
        r.Save2 = qFromLittleEndian<std::int64_t>(record + 32);
        const std::int32_t length = qFromLittleEndian<std::int32_t>(record + 0);
        const std::int32_t length2 = qFromLittleEndian<std::int32_t>(record + 4);
        if (length < 0 || length2 < 0)
            throw std::logic_error("image bytes: negative text length");
        QString text = ReadText(in, std::size_t(length), true);
        QString text2 = ReadText(in, std::size_t(length2), true);
        visit(context, r, std::move(text), std::move(text2));
    }
}

void TdiImageBytes::Clear()
{
    for (char *block : m_blocks)
        TImageBlocks::Give(block);
    m_blocks.clear();
    m_used = 0;
    m_plainSize = 0;
    m_recordsSize = 0;
    m_plainStored = 0;
    m_plainClosed = false;
    m_plainPacked = false;
}
