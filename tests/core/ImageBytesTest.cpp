// The image bytes keep instruction records compact and must give back exactly the bytes of the
// image format: each record's 40 bytes followed by its two texts in UTF-16LE.

#include "diImageBytes.h"

#include <QString>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

struct Case {
    TdiImageInstruction record;
    QString text;
    QString text2;
};

// The record as the image format lays it out, written the plain way.
void AppendPlain(QByteArray &out, const Case &c)
{
    char record[TdiImageBytes::kInstructionRecordSize] = {};
    qToLittleEndian(std::int32_t(c.text.size()), record + 0);
    qToLittleEndian(std::int32_t(c.text2.size()), record + 4);
    record[8] = char(c.record.OpCode);
    record[9] = char(c.record.Byte);
    qToLittleEndian(c.record.SmallInt, record + 10);
    qToLittleEndian(c.record.DebugInfo, record + 12);
    qToLittleEndian(c.record.Integer, record + 16);
    qToLittleEndian(c.record.Integer1, record + 20);
    qToLittleEndian(c.record.Save1, record + 24);
    qToLittleEndian(c.record.Save2, record + 32);
    out.append(record, sizeof record);
    for (const QString *t : {&c.text, &c.text2}) {
        for (QChar ch : *t) {
            char unit[2];
            qToLittleEndian(ch.unicode(), unit);
            out.append(unit, 2);
        }
    }
}

TdiImageInstruction Record(std::uint8_t op, std::uint8_t byte, std::int16_t smallInt, std::int32_t debug,
                           std::int32_t integer, std::int32_t integer1, std::int64_t save1, std::int64_t save2)
{
    TdiImageInstruction r;
    r.OpCode = op;
    r.Byte = byte;
    r.SmallInt = smallInt;
    r.DebugInfo = debug;
    r.Integer = integer;
    r.Integer1 = integer1;
    r.Save1 = save1;
    r.Save2 = save2;
    return r;
}

std::vector<Case> Cases()
{
    using L32 = std::numeric_limits<std::int32_t>;
    using L64 = std::numeric_limits<std::int64_t>;
    const QString latin1 = QString::fromUtf8("caf\u00e9 \u00ff\u00a0");
    const QString wide = QString::fromUtf8("\u20ac \u0416\u0438\u0442\u044c \U0001F600");
    return {
        {Record(0, 0, 0, 0, 0, 0, 0, 0), {}, {}},
        {Record(1, 0, 0, 1 + 12 * 0x100000, 2881, 0, 0, 0), QStringLiteral("Calc12"), {}},
        {Record(255, 255, -32768, -1, L32::min(), L32::max(), L64::min(), L64::max()), QStringLiteral("x"),
         QStringLiteral("TClass")},
        {Record(36, 1, 32767, L32::max(), -1, 1, -1, 1), latin1, wide},
        {Record(3, 0, -1, 0, 0, -2, 0x7FF0000000000000, -3), wide, latin1},
        // Longer than any buffer the writer keeps, and than a block: wide and narrow.
        {Record(3, 0, 0, 7, 0, 0, 0, 0), QString(3000, QChar(u'\u0101')), QString(20000, QLatin1Char('q'))},
        {Record(3, 0, 0, 7, 0, 0, 0, 0), QString(9000, QLatin1Char('w')) + wide, {}},
    };
}

TEST(ImageBytes, RecordsComeBackAsTheImageFormatLaysThemOut)
{
    const std::vector<Case> cases = Cases();
    TdiImageBytes bytes;
    QByteArray want;
    // A plain part of an odd length, with a patch inside it, then enough records to fill blocks.
    const QByteArray head(1237, 'h');
    bytes.Append(head.constData(), std::size_t(head.size()));
    want.append(head);
    const char patch[4] = {1, 2, 3, 4};
    bytes.Patch(60, patch, 4);
    want.replace(60, 4, QByteArray(patch, 4));
    for (int round = 0; round < 300; ++round) {
        for (const Case &c : cases) {
            if (round > 2 && c.text.size() + c.text2.size() > 1000)
                continue;
            Case shifted = c;
            shifted.record.Integer += round;
            shifted.record.DebugInfo ^= round;
            bytes.AppendInstruction(shifted.record, shifted.text, shifted.text2);
            AppendPlain(want, shifted);
        }
    }
    EXPECT_EQ(bytes.Size(), std::size_t(want.size()));
    const QByteArray got = bytes.ToByteArray();
    ASSERT_EQ(got.size(), want.size());
    EXPECT_TRUE(got == want);

    // Cleared, the bytes take a new image.
    bytes.Clear();
    EXPECT_EQ(bytes.Size(), 0u);
    EXPECT_TRUE(bytes.ToByteArray().isEmpty());
    bytes.AppendInstruction(cases[1].record, cases[1].text, cases[1].text2);
    QByteArray one;
    AppendPlain(one, cases[1]);
    EXPECT_TRUE(bytes.ToByteArray() == one);
}

// The part before the records is kept packed where that saves room: whatever it holds comes back
// byte for byte, the records after it too, read either way; it can no longer be patched then.
TEST(ImageBytes, ThePartBeforeTheRecordsComesBackPackedOrNot)
{
    std::mt19937 random(90);
    QByteArray noise(5000, 0);
    for (char &c : noise)
        c = char(random());
    QByteArray table; // a property stream: names and values repeating with small changes
    for (int i = 0; i < 400; ++i)
        table += QByteArray("\x07VarName\x02\x01\x00\x00\x00", 13) + char('a' + i % 26) +
                 QByteArray("\x00\x14" "DeclarationSourcePos" "\x01", 23) + char(i) + char(i >> 8) + QByteArray(2, 0);
    const struct {
        const char *name;
        QByteArray plain;
    } plains[] = {
        {"empty", {}},
        {"short", QByteArray("VDSI\x01\x00", 6)},
        {"noise", noise},
        {"one byte repeated", QByteArray(70000, 'z')},
        {"property stream", table},
        {"stream then noise", table + noise},
    };
    const Case record = Cases()[1];
    for (const auto &p : plains) {
        SCOPED_TRACE(p.name);
        TdiImageBytes bytes;
        bytes.Append(p.plain.constData(), std::size_t(p.plain.size()));
        for (int i = 0; i < 3; ++i)
            bytes.AppendInstruction(record.record, record.text, record.text2);
        EXPECT_THROW(bytes.Patch(0, "x", 1), std::logic_error);
        QByteArray want = p.plain;
        for (int i = 0; i < 3; ++i)
            AppendPlain(want, record);
        EXPECT_EQ(bytes.PlainSize(), std::size_t(p.plain.size()));
        EXPECT_TRUE(bytes.ToByteArray() == want);
        std::vector<QString> texts;
        bytes.ReadInstructions(&texts, [](void *context, const TdiImageInstruction &r, QString &&text, QString &&) {
            EXPECT_EQ(r.Integer, 2881);
            static_cast<std::vector<QString> *>(context)->push_back(text);
        });
        EXPECT_EQ(texts, std::vector<QString>(3, QStringLiteral("Calc12")));
        texts.clear();
        const QByteArray whole = bytes.ToByteArray();
        TdiImageBytes::ReadExpandedInstructions(whole.constData() + p.plain.size(), whole.constData() + whole.size(), &texts,
                                                [](void *context, const TdiImageInstruction &, QString &&text, QString &&) {
                                                    static_cast<std::vector<QString> *>(context)->push_back(text);
                                                });
        EXPECT_EQ(texts, std::vector<QString>(3, QStringLiteral("Calc12")));
    }
}

} // namespace
