// The scripts' crypto classes: AES settings and their checks, CFB-128 against the NIST SP
// 800-38A vectors with keys in every input format, PKCS#7 and ISO 10126 padding, the pack's
// modes, SHA-2/SHA-3, cSHAKE, KMAC and TupleHash against the NIST SP 800-185 samples, HMAC-signed
// tokens and their verification, and the classes as scripts see them.

#include "LegacyScriptHost.h"
#include "Vd.LegacyCrypto.h"

#include <QPointer>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

namespace {

QByteArray Hex(const char *text)
{
    return QByteArray::fromHex(text);
}

QString HexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex());
}

// 0x00, 0x01, ... count bytes.
QByteArray Counting(int count, int from = 0)
{
    // The value is cut to one byte, so a long run wraps: Counting(300, 3) starts at 3, passes 255
    // and ends at 302 - 256 = 46.
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out.append(char(from + i));
    return out;
}

// Returns the message of an Exception, or "no error" when the action finishes, so one comparison
// covers both outcomes. Exceptions of unrelated types pass through and fail the test by
// themselves.
QString ErrorOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &e) {
        return e.Message;
    }
    return QStringLiteral("no error");
}

// A CFB object with a fixed IV of 00..0f and no padding, keys and data in the given format.
std::unique_ptr<TVDAES> CfbAes(int keyBits, TConvertType format)
{
    // AType 16 selects the CFB path, padding mode 1 adds nothing, and IV mode 1 uses the IV text
    // without putting it in front of the ciphertext. All three are needed for the output to equal
    // the published vectors byte for byte.
    auto aes = std::make_unique<TVDAES>();
    aes->SetAType(16);
    aes->SetPaddingMode(1);
    aes->SetScriptIVMode(1);
    // The IV is passed as text with one character for each byte, which is what RawText produces
    // here.
    aes->SetIV(TCryptoConverter::RawText(Counting(16)));
    aes->SetKeyLength(keyBits);
    aes->SetInputFormat(int(format));
    return aes;
}

// 64 bytes, or four whole blocks, so the vectors can be compared without any padding.
constexpr char kNistPlain[] = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                              "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

} // namespace

TEST(LegacyCryptoAes, CfbMatchesTheNistVectorsWhateverFormatTheKeyIsGivenIn)
{
    // bits must agree with the key: 32 hexadecimal digits make 128 bits and 64 digits make 256.
    // Each cipher is as long as the plaintext, since CFB without padding keeps the length.
    struct Case {
        const char *name;
        int bits;
        const char *key;
        const char *cipher;
    } cases[] = {
        {"CFB128-AES128", 128, "2b7e151628aed2a6abf7158809cf4f3c",
         "3b3fd92eb72dad20333449f8e83cfb4ac8a64537a0b3a93fcde3cdad9f1ce58b"
         "26751f67a3cbb140b1808cf187a4f4dfc04b05357c5d1c0eeac4c66f9ff7f2e6"},
        {"CFB128-AES256", 256, "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
         "dc7e84bfda79164b7ecd8486985d386039ffed143b28b1c832113c6331e5407b"
         "df10132415e54b92a13ed0a8267ae2f975a385741ab9cef82031623d55b1e471"},
    };
    for (const Case &c : cases) {
        // Hexadecimal and Base64 keys are decoded like the data (the single-block path once
        // took them as raw text and refused them).
        for (TConvertType format : {TConvertType::hexa, TConvertType::base64}) {
            auto aes = CfbAes(c.bits, format);
            // The input format set in CfbAes applies to the key as well as to the data, so both
            // are encoded the same way before they are handed over.
            aes->SetKey(TCryptoConverter::Encode(Hex(c.key), format));
            const QString plain = TCryptoConverter::Encode(Hex(kNistPlain), format);
            // The output format is left at its default, hexadecimal, so the same expected text
            // serves for both input formats.
            EXPECT_EQ(aes->Encrypt(plain), QString::fromLatin1(c.cipher)) << c.name << int(format);
            EXPECT_EQ(HexText(aes->DecryptCfbBytes(Hex(c.cipher))), QString::fromLatin1(kNistPlain)) << c.name;
            // A short final segment is the prefix of the full stream.
            EXPECT_EQ(HexText(aes->EncryptCfbBytes(Hex(kNistPlain).left(37))), QString::fromLatin1(c.cipher).left(74))
                << c.name;
        }
        auto raw = CfbAes(c.bits, TConvertType::raw);
        // noUni keeps every character of the raw key as one byte. Encoded as UTF-8, a character
        // such as 0xae would take two bytes, and the key would no longer have the length that
        // SetKeyLength asked for.
        raw->SetUnicode(int(TUnicode::noUni));
        raw->SetKey(TCryptoConverter::RawText(Hex(c.key)));
        EXPECT_EQ(HexText(raw->EncryptCfbBytes(Hex(kNistPlain))), QString::fromLatin1(c.cipher)) << c.name;
    }
}

TEST(LegacyCryptoAes, CfbLengthsFollowThePaddingAndTheIvMode)
{
    TVDAES aes;
    aes.SetKey(QStringLiteral("0123456789abcdef"));
    aes.SetAType(16);
    const QString sixteen = QStringLiteral("sixteen bytes ok");
    // cipherBytes is the text plus its padding plus, in IV mode 0 only, 16 bytes of IV. For 16
    // bytes of text, PKCS#7 adds a full block, giving 32, and the IV makes it 48. For "abcde" with
    // padding mode 3 it is 5 + 11 + 16 = 32. An empty text still gets one block of padding, hence
    // 16.
    struct Case {
        int ivMode, padding;
        QString text;
        int cipherBytes;
    } cases[] = {
        {2, 0, sixteen, 32},             // a whole block of PKCS#7 padding
        {0, 0, sixteen, 48},             // and the random IV in front
        {1, 0, sixteen, 32},
        {2, 1, QStringLiteral("abcde"), 5}, // no padding: a short final segment
        {0, 3, QStringLiteral("abcde"), 32},
        {2, 0, QString(), 16},
    };
    aes.SetIV(QStringLiteral("iv-of-16-chars!!"));
    for (const Case &c : cases) {
        aes.SetScriptIVMode(c.ivMode);
        aes.SetPaddingMode(c.padding);
        const QString cipher = aes.Encrypt(c.text);
        // Two hexadecimal digits stand for each byte, so 48 bytes are read as 96 characters.
        EXPECT_EQ(cipher.size(), c.cipherBytes * 2) << c.ivMode << c.padding; // hexadecimal
        EXPECT_EQ(aes.Decrypt(cipher), c.text) << c.ivMode << c.padding;
    }
    // A random IV differs each time; the text comes back from both.
    aes.SetScriptIVMode(0);
    aes.SetPaddingMode(0);
    const QString a = aes.Encrypt(sixteen), b = aes.Encrypt(sixteen);
    EXPECT_NE(a, b);
    // Decryption takes the IV from the front of the ciphertext in mode 0, so nothing has to be
    // carried over from the call that encrypted it.
    EXPECT_EQ(aes.Decrypt(b), sixteen);
}

TEST(LegacyCryptoAes, Iso10126FillerIsRandomAndOnlyTheCountIsChecked)
{
    for (int type : {16, 1, 0}) { // CFB here, CBC and ECB through the pack without padding
        TVDAES aes;
        aes.SetKey(QStringLiteral("0123456789abcdef"));
        aes.SetAType(type);
        // IV mode 2 fixes the IV at zeros, which leaves the filler as the only thing that can make
        // two encryptions of the same text differ.
        aes.SetScriptIVMode(2);
        aes.SetPaddingMode(3);
        // 6 bytes: 9 random bytes of filler before the count, so that two encryptions differ
        // (with 14 there was one, and one run in 256 drew the same byte twice).
        const QString text = QStringLiteral("Şifre");
        const QString a = aes.Encrypt(text), b = aes.Encrypt(text);
        EXPECT_NE(a, b) << type;
        EXPECT_EQ(aes.Decrypt(a), text) << type;
        EXPECT_EQ(aes.Decrypt(b), text) << type;
    }
    // Filler of any value is accepted when the last byte counts it.
    TVDAES aes;
    aes.SetKey(QStringLiteral("0123456789abcdef"));
    aes.SetAType(16);
    aes.SetScriptIVMode(2);
    // With padding mode 1 the hand-made block goes through unchanged, so the test decides what
    // decryption finds where the padding should be.
    aes.SetPaddingMode(1);
    QByteArray padded("abc");
    padded.append(Hex("ffeeddccbbaa998877665544")); // 12 bytes of filler
    // The count includes itself: 3 bytes of text, 12 of filler and this byte make 16, and 16 - 13
    // leaves the 3 bytes of text.
    padded.append(char(13));
    const QByteArray cipher = aes.EncryptCfbBytes(padded);
    aes.SetPaddingMode(3);
    EXPECT_EQ(aes.DecryptCfbBytes(cipher), QByteArray("abc"));
    aes.SetPaddingMode(0); // PKCS#7 checks every padding byte
    // The same ciphertext passes in mode 3 and fails here, because PKCS#7 wants all 13 last bytes
    // to be 13 and the filler starts with ff.
    EXPECT_EQ(ErrorOf([&] { aes.DecryptCfbBytes(cipher); }), "AES padding is invalid.");
}

TEST(LegacyCryptoAes, DamagedOrShortCiphertextIsRefused)
{
    TVDAES aes;
    aes.SetKey(QStringLiteral("0123456789abcdef"));
    aes.SetAType(16);
    // Each row breaks one rule for the count in the last byte. 00 counts nothing, 0x11 is 17 and
    // larger than a block, and 05 asks for more than the 3 bytes present. An empty plaintext has
    // no last byte to read at all.
    struct Case {
        const char *name;
        int ivMode, padding;
        QByteArray plain; // what a zero-IV CFB run without padding should decrypt to
        const char *message;
    } cases[] = {
        {"last byte 0", 2, 0, Hex("41424300"), "AES padding is invalid."},
        {"last byte 17", 2, 3, Hex("4142434411"), "AES padding is invalid."},
        {"count above the length", 2, 3, Hex("414205"), "AES padding is invalid."},
        {"empty", 2, 0, QByteArray(), "AES padding is invalid."},
    };
    for (const Case &c : cases) {
        aes.SetScriptIVMode(c.ivMode);
        // Encrypting without padding puts the row's own last byte where decryption will look for
        // the count. The padding mode under test is switched on only afterwards.
        aes.SetPaddingMode(1);
        const QByteArray cipher = aes.EncryptCfbBytes(c.plain);
        aes.SetPaddingMode(c.padding);
        EXPECT_EQ(ErrorOf([&] { aes.DecryptCfbBytes(cipher); }), c.message) << c.name;
    }
    aes.SetScriptIVMode(0);
    aes.SetPaddingMode(0);
    // 30 digits are 15 bytes, one less than the IV that mode 0 expects in front.
    EXPECT_EQ(ErrorOf([&] { aes.Decrypt(QString(30, QLatin1Char('a'))); }), "AES ciphertext is too short.");
    // 32 digits are 16 bytes, which the IV uses up. The length check passes, but no bytes are left
    // to carry a padding, so the error is a different one.
    EXPECT_EQ(ErrorOf([&] { aes.Decrypt(QString(32, QLatin1Char('a'))); }), "AES padding is invalid.");
}

TEST(LegacyCryptoAes, SettersRefuseUnknownValuesAndChangeNothing)
{
    TVDAES aes;
    // A fresh object: CBC, random IV, PKCS#7, hexadecimal output.
    EXPECT_EQ(aes.AType(), 1);
    EXPECT_EQ(aes.GetIVMode(), 0);
    EXPECT_EQ(aes.paddingMode(), 0);
    EXPECT_EQ(aes.outputFormat(), int(TConvertType::hexa));
    EXPECT_EQ(aes.inputFormat(), int(TConvertType::raw));

    // Pairs a setter with its getter through member pointers, so one loop can check three settings
    // by the same rules.
    struct Case {
        void (TVDAES::*set)(int);
        int (TVDAES::*get)() const;
        std::vector<int> refused;
        std::vector<int> accepted;
        const char *message;
    } cases[] = {
        {&TVDAES::SetAType, &TVDAES::AType, {6, 7, 15, 17, -1}, {0, 1, 2, 3, 4, 5, 16}, "Geçersiz AType."},
        {&TVDAES::SetScriptIVMode, &TVDAES::GetIVMode, {3, -1}, {0, 1, 2}, "Geçersiz IVMode."},
        {&TVDAES::SetPaddingMode, &TVDAES::paddingMode, {4, -1}, {0, 1, 2, 3}, "Geçersiz PaddingMode."},
    };
    for (const Case &c : cases) {
        // The accepted values come first, so the last of them (16 for AType, 2 for IVMode, 3 for
        // PaddingMode) is the one that every refused value must leave in place.
        for (int value : c.accepted) {
            (aes.*c.set)(value);
            EXPECT_EQ((aes.*c.get)(), value);
        }
        const int before = (aes.*c.get)();
        for (int value : c.refused) {
            // The messages hold Turkish letters, so the literal is read as UTF-8 before it is
            // compared.
            EXPECT_EQ(QString(ErrorOf([&] { (aes.*c.set)(value); })), QString::fromUtf8(c.message)) << value;
            EXPECT_EQ((aes.*c.get)(), before);
        }
    }
    // AType 16 leaves the pack's mode alone; IVMode 2 zeros the IV text.
    aes.SetAType(3);
    aes.SetAType(16);
    // CTR comes from AType 3 and is still the pack's mode after 16 was set, so the two settings
    // are stored apart.
    EXPECT_EQ(aes.Mode(), TAESMode::CTR);
    aes.SetScriptIVMode(2);
    EXPECT_EQ(aes.IV(), QString(16, QChar(0)));
    // The pack sees the script's mode 2 as a user-defined IV whose text happens to be 16 NUL
    // characters.
    EXPECT_EQ(aes.IVMode(), TAESIVMode::userDefined);
}

TEST(LegacyCryptoAes, ThePackModesRoundTripAndGcmNoticesTampering)
{
    TVDAES aes;
    aes.SetKeyLength(256);
    // 32 characters of one byte each make the 256 bits asked for above.
    aes.SetKey(QStringLiteral("k").repeated(32));
    aes.SetIV(QStringLiteral("0123456789ABCDEF"));
    // The text has 38 characters but 39 bytes in UTF-8, because ü takes two. That is two blocks
    // and 7 bytes, so the last block is partial in every mode.
    const QString text = QStringLiteral("Merhaba dünya, bu bir deneme metnidir.");
    for (int type = 0; type <= 5; ++type) {
        for (int ivMode : {0, 1, 2}) {
            aes.SetAType(type);
            aes.SetScriptIVMode(ivMode);
            // Padding mode 0 has to be in force for the block modes, since the text does not fill
            // its last block.
            aes.SetPaddingMode(0);
            const QString cipher = aes.Encrypt(text);
            EXPECT_EQ(aes.Decrypt(cipher), text) << type << ivMode;
            // Only type 5 authenticates the data. In the other modes a changed digit could come
            // back as altered text, or fail on the padding by chance, so nothing is asserted for
            // them.
            if (type == 5) {
                QString tampered = cipher;
                // A 0 becomes 1 and anything else becomes 0, so the digit is sure to change and
                // the text still decodes as hexadecimal. The failure must then come from the
                // decryption and not from the converter.
                tampered[tampered.size() / 2] = tampered[tampered.size() / 2] == QLatin1Char('0') ? QLatin1Char('1')
                                                                                                 : QLatin1Char('0');
                EXPECT_NE(ErrorOf([&] { aes.Decrypt(tampered); }), "no error");
            }
        }
    }
    // Stream modes without padding keep the length; block modes refuse a partial block.
    aes.SetScriptIVMode(1);
    aes.SetPaddingMode(1);
    aes.SetAType(3);
    // 5 bytes give 10 digits, which also shows that IV mode 1 does not add the IV to the output.
    EXPECT_EQ(aes.Encrypt(QStringLiteral("abcde")).size(), 10);
    aes.SetAType(1);
    // Without padding, 5 bytes cannot fill a 16-byte block, so type 1 must raise. The message is
    // left open because only the refusal matters.
    EXPECT_NE(ErrorOf([&] { aes.Encrypt(QStringLiteral("abcde")); }), "no error");
}

TEST(LegacyCryptoAes, KeyAndIvLengthsAreCheckedWithoutShowingTheKey)
{
    TVDAES aes;
    aes.SetKey(QStringLiteral("secret-key"));
    const QString message = ErrorOf([&] { aes.Encrypt(QStringLiteral("x")); });
    // The key has 10 characters while a fresh object wants 16 for its default of 128 bits. Setting
    // such a key does not fail; the check comes when Encrypt uses it.
    EXPECT_EQ(message, "Keylength incorrect, must be 16");
    EXPECT_FALSE(message.contains(QLatin1String("secret-key")));
    aes.SetKeyLength(192);
    // 24 characters fit the 192 bits just set, so the IV, with 5 characters instead of 16, is the
    // only thing left to complain about.
    aes.SetKey(QStringLiteral("0123456789abcdef01234567"));
    aes.SetScriptIVMode(1);
    aes.SetIV(QStringLiteral("short"));
    EXPECT_EQ(ErrorOf([&] { aes.Encrypt(QStringLiteral("x")); }), "IV length incorrect, must be 16");
    EXPECT_EQ(ErrorOf([&] { aes.SetKeyLength(100); }), "Unsupported key length");
}

TEST(LegacyCryptoConverters, EveryFormatReadsBackWhatItWrites)
{
    // The sample mixes a NUL, bytes above 0x7f and plain ASCII, so a format that stops at a NUL or
    // re-encodes high bytes would not read back the same.
    const QByteArray bytes = Hex("00ff10fb7f80") + QByteArray("ab?");
    for (int type = 0; type <= 7; ++type)
        EXPECT_EQ(TCryptoConverter::Decode(TCryptoConverter::Encode(bytes, TConvertType(type)), TConvertType(type)), bytes)
            << type;
    // 6 bytes are 48 bits, which need 10 base32 digits of 5 bits; the = signs fill up the group to
    // 16.
    EXPECT_EQ(TCryptoConverter::Encode("foobar", TConvertType::base32), "MZXW6YTBOI======");
    // The bits of fb ff split into 62, 63 and 60, which this alphabet writes as -, _ and 8. Plain
    // Base64 would give +/8=, so the case covers both replaced characters and the dropped padding.
    EXPECT_EQ(TCryptoConverter::Encode(Hex("fbff"), TConvertType::base64url), "-_8");
    EXPECT_EQ(TCryptoConverter::Encode(Hex("0aff"), TConvertType::tc_Decimal), "10 255");
    EXPECT_EQ(TCryptoConverter::Encode(Hex("0aff"), TConvertType::tc_C_Hex), "0x0a, 0xff");
    // Each text breaks its format in its own way: an odd number of digits, letters that are no
    // digits, a $ outside the alphabet, characters that base32 lacks, a number too large for a
    // byte, and a value without its 0x. Decoding must raise rather than skip the bad part.
    for (auto [text, type] : {std::pair{"abc", TConvertType::hexa}, {"zz", TConvertType::hexa},
                              {"a$b=", TConvertType::base64}, {"1!", TConvertType::base32},
                              {"256", TConvertType::tc_Decimal}, {"12", TConvertType::tc_C_Hex}})
        EXPECT_THROW(TCryptoConverter::Decode(QString::fromLatin1(text), type), EConvertError) << text;
}

TEST(LegacyCryptoHash, Sha2AndSha3KnownAnswersAndHmac)
{
    TVDSHA2Hash sha2;
    struct Case {
        int bits;
        const char *abc;
    } sha2Cases[] = {
        {256, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {384, "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
        {512, "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a2192992a274fc1a836ba3c23a3feebbd"
              "454d4423643ce80e2a9ac94fa54ca49f"},
    };
    for (const Case &c : sha2Cases) {
        // One object is reused for all sizes, so each new size has to take effect on the very next
        // Hash.
        sha2.SetHashSizeBits(c.bits);
        EXPECT_EQ(sha2.Hash(QStringLiteral("abc")), QString::fromLatin1(c.abc)) << c.bits;
    }
    EXPECT_EQ(ErrorOf([&] { sha2.SetHashSizeBits(224); }), "Unsupported hash size");
    // The last size accepted was 512, and the refused 224 has not replaced it.
    EXPECT_EQ(sha2.hashSizeBits(), 512);

    // RFC 4231, case 2.
    sha2.SetHashSizeBits(256);
    const QString mac = sha2.HMAC(QStringLiteral("what do ya want for nothing?"), QStringLiteral("Jefe"));
    EXPECT_EQ(mac, "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
    EXPECT_TRUE(sha2.VerifyHMAC(QStringLiteral("what do ya want for nothing?"), QStringLiteral("Jefe"), mac));
    // An upper-case MAC is accepted, as the letter case of the digits carries no meaning.
    EXPECT_TRUE(sha2.VerifyHMAC(QStringLiteral("what do ya want for nothing?"), QStringLiteral("Jefe"), mac.toUpper()));
    EXPECT_FALSE(sha2.VerifyHMAC(QStringLiteral("what do ya want for nothing!"), QStringLiteral("Jefe"), mac));
    // 62 digits are 31 of the 32 bytes. A MAC that is merely the beginning of the right one must
    // fail.
    EXPECT_FALSE(sha2.VerifyHMAC(QStringLiteral("what do ya want for nothing?"), QStringLiteral("Jefe"), mac.left(62)));
    // Text that is not hexadecimal gives False like any wrong MAC, so callers need no exception
    // handling around the check.
    EXPECT_FALSE(sha2.VerifyHMAC(QStringLiteral("what do ya want for nothing?"), QStringLiteral("Jefe"), "not hex"));

    TVDSHA3Hash sha3;
    EXPECT_EQ(sha3.hashSizeBits(), 256);
    EXPECT_EQ(sha3.Hash(QStringLiteral("abc")), "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");
    sha3.SetHashSizeBits(512);
    EXPECT_EQ(sha3.Hash(QStringLiteral("abc")),
              "b751850b1a57168a5693cd924b6b096e08f621827444f70d884f5d0240d2712e10e116e9192af3c91a7ec57647e3934057340b4c"
              "f408d5a56592f8274eec53f0");
    EXPECT_EQ(ErrorOf([&] { sha3.SetHashSizeBits(100); }), "Unsupported hash size");

    // A file hashes like its bytes; a missing one raises.
    QTemporaryFile file;
    ASSERT_TRUE(file.open());
    file.write("abc");
    // Closing writes out what is still buffered, so that HashFile, which opens the file by name,
    // finds all three bytes. A QTemporaryFile stays on disk until the object is destroyed.
    file.close();
    // Both sides use the same object, still at 512 bits because the size of 100 was refused.
    EXPECT_EQ(sha3.HashFile(file.fileName()), sha3.Hash(QStringLiteral("abc")));
    EXPECT_THROW(sha3.HashFile(file.fileName() + ".missing"), EFOpenError);
}

TEST(LegacyCryptoHash, Sp800185SamplesOfCshakeKmacAndTupleHash)
{
    TVDSHA3Hash sha3;
    // Messages, keys and tuple elements are given in hexadecimal from here on, while customization
    // texts such as "Email Signature" are passed as plain text.
    sha3.SetInputFormat(int(TConvertType::hexa));
    const QString four = QStringLiteral("00010203");
    // 200 bytes are more than the 168 that SHAKE128 absorbs in one go, so this sample needs a
    // second block where the four-byte one does not.
    const QString twoHundred = HexText(Counting(200));
    // The bytes 0x40 to 0x5f, the 32-byte key of the KMAC samples.
    const QString key = HexText(Counting(32, 0x40));
    const QString email = QStringLiteral("Email Signature");
    const QString tagged = QStringLiteral("My Tagged Application");

    // After the data come the function name, the customization, the output length in bits and the
    // strength. 256 bits are read as 64 digits, and 512 further down as 128.
    EXPECT_EQ(sha3.cSHAKEHash(four, {}, email, 256, 128).toUpper(),
              "C1C36925B6409A04F1B504FCBCA9D82B4017277CB5ED2B2065FC1D3814D5AAF5");
    EXPECT_EQ(sha3.cSHAKEHash(twoHundred, {}, email, 256, 128).toUpper(),
              "C5221D50E4F822D96A2E8881A961420F294B7B24FE3D2094BAED2C6524CC166B");
    EXPECT_EQ(sha3.cSHAKEHash(four, {}, email, 512, 256).toUpper(),
              "D008828E2B80AC9D2218FFEE1D070C48B8E4C87BFF32C9699D5B6896EEE0EDD164020E2BE0560858D9C00C037E34A96937C561A7"
              "4C412BB4C746469527281C8C");
    // Without a name and a customization cSHAKE is SHAKE.
    EXPECT_EQ(sha3.cSHAKEHash(QString(), {}, {}, 256, 128).toUpper(),
              "7F9C2BA4E88F827D616045507605853ED73B8093F6EFBC88EB1A6EACFA66EF26");

    EXPECT_EQ(sha3.KMACHash(four, key, {}, 256, 128).toUpper(),
              "E5780B0D3EA6F7D3A429C5706AA43A00FADBD7D49628839E3187243F456EE14E");
    EXPECT_EQ(sha3.KMACHash(four, key, tagged, 256, 128).toUpper(),
              "3B1FBA963CD8B0B59E8C1A6D71888B7143651AF8BA0A7070C0979E2811324AA5");
    EXPECT_EQ(sha3.KMACHash(four, key, tagged, 512, 256).toUpper(),
              "20C570C31346F703C9AC36C61C03CB64C3970D0CFC787E9B79599D273A68D2F7F69D4CC3DE9D104A351689F27CF6F5951F0103F3"
              "3F4F24871024D9C27773A8DD");

    const QStringList two = {QStringLiteral("000102"), QStringLiteral("101112131415")};
    const QStringList three = two + QStringList{QStringLiteral("202122232425262728")};
    EXPECT_EQ(sha3.TupleHash(two, {}, 256, 128).toUpper(),
              "C5D8786C1AFB9B82111AB34B65B2C0048FA64E6D48E263264CE1707D3FFC8ED1");
    EXPECT_EQ(sha3.TupleHash(two, QStringLiteral("My Tuple App"), 256, 128).toUpper(),
              "75CDB20FF4DB1154E841D758E24160C54BAE86EB8C13E7F5F40EB35588E96DFB");
    EXPECT_EQ(sha3.TupleHash(three, QStringLiteral("My Tuple App"), 256, 128).toUpper(),
              "E60F202C89A2631EDA8D4C588CA5FD07F39E5151998DECCF973ADB3804BB6E84");
    // The tuple's boundaries count: the same bytes cut differently hash differently.
    EXPECT_NE(sha3.TupleHash({QStringLiteral("0001"), QStringLiteral("02")}, {}, 256, 128),
              sha3.TupleHash({QStringLiteral("00"), QStringLiteral("0102")}, {}, 256, 128));
    // An output of 12 bits is not a whole number of bytes, and 192 in the next check is neither of
    // the two strengths, 128 and 256. Both must raise instead of being rounded.
    EXPECT_THROW(sha3.KMACHash(four, key, {}, 12, 128), EArgumentException);
    EXPECT_THROW(sha3.KMACHash(four, key, {}, 256, 192), EArgumentException);
}

TEST(LegacyCryptoHash, KmacAgreesWithOpenSslsOwnKmac)
{
    // OpenSSL's KMAC wants keys of 4 bytes and more; ours takes any key, built on cSHAKE.
    for (int strength : {128, 256}) {
        for (bool xof : {false, true}) {
            // 4 is the shortest key OpenSSL takes. 200 bytes exceed the block of both strengths,
            // 168 and 136 bytes, so the padded key runs over into another block.
            for (int keyLength : {4, 32, 200}) {
                const QByteArray key = Counting(keyLength, 7);
                const QByteArray data = Counting(300, 3);
                const QByteArray custom("custom text");
                EVP_MAC *mac = EVP_MAC_fetch(nullptr, strength == 128 ? "KMAC128" : "KMAC256", nullptr);
                EVP_MAC_CTX *ctx = EVP_MAC_CTX_new(mac);
                // OSSL_PARAM entries keep pointers to these variables and not their values, so
                // size and xofFlag must stay alive until EVP_MAC_init has read them.
                size_t size = 40;
                // KMAC hashes the output length at the end, and the XOF form hashes 0 in its
                // place. The flag therefore changes all of the output and not only how much can be
                // read.
                int xofFlag = xof ? 1 : 0;
                OSSL_PARAM params[] = {
                    OSSL_PARAM_construct_octet_string(OSSL_MAC_PARAM_CUSTOM, const_cast<char *>(custom.data()),
                                                      size_t(custom.size())),
                    OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
                    OSSL_PARAM_construct_int(OSSL_MAC_PARAM_XOF, &xofFlag), OSSL_PARAM_END};
                // 40 bytes is not the default output size of either KMAC, which is why the size is
                // passed as a parameter as well.
                QByteArray expected(40, '\0');
                size_t written = 0;
                ASSERT_EQ(EVP_MAC_init(ctx, reinterpret_cast<const unsigned char *>(key.data()), size_t(key.size()), params), 1);
                EVP_MAC_update(ctx, reinterpret_cast<const unsigned char *>(data.data()), size_t(data.size()));
                EVP_MAC_final(ctx, reinterpret_cast<unsigned char *>(expected.data()), &written, 40);
                EVP_MAC_CTX_free(ctx);
                EVP_MAC_free(mac);
                EXPECT_EQ(TSHA3Hash::Kmac(key, data, custom, 40, strength, xof), expected) << strength << xof << keyLength;
            }
        }
    }
}

TEST(LegacyCryptoJwt, TokensAreSignedAndVerifiedWithTheOneAlgorithmAsked)
{
    TVDJWT jwt;
    // The claims are written in the order they are set, and the signature covers that exact text,
    // so another order would give another token than the one expected below.
    jwt.SetClaim(QStringLiteral("sub"), QStringLiteral("1234567890"));
    jwt.SetClaim(QStringLiteral("name"), QStringLiteral("John Doe"));
    // An integer type keeps the time as 1516239022 in the JSON, without a fraction or exponent.
    jwt.SetClaim(QStringLiteral("iat"), qint64(1516239022));
    const QString hs256 = jwt.CompactToken(QStringLiteral("your-256-bit-secret"), 256);
    EXPECT_EQ(hs256, "eyJhbGciOiJIUzI1NiIsInR5cCI6IkpXVCJ9.eyJzdWIiOiIxMjM0NTY3ODkwIiwibmFtZSI6IkpvaG4gRG9lIiwiaWF0"
                     "IjoxNTE2MjM5MDIyfQ.SflKxwRJSMeKKF2QT4fwpMeJf36POk6yJV_adQssw5c");

    // 384 and its old spelling 284 give the same HS384 token; unknown types give nothing.
    const QString hs384 = jwt.CompactToken(QStringLiteral("s3cret"), 384);
    EXPECT_EQ(jwt.CompactToken(QStringLiteral("s3cret"), 284), hs384);
    EXPECT_TRUE(hs384.startsWith("eyJhbGciOiJIUzM4NCIsInR5cCI6IkpXVCJ9."));
    // The third part is the signature: 48 bytes make 64 Base64 characters with nothing to pad. For
    // HS512, 64 bytes make 86 characters once the trailing = signs are dropped.
    EXPECT_EQ(hs384.section(QLatin1Char('.'), 2).size(), 64); // 48 bytes
    EXPECT_EQ(jwt.CompactToken(QStringLiteral("s3cret"), 512).section(QLatin1Char('.'), 2).size(), 86);
    for (int type : {1, 0, 128, 257})
        EXPECT_EQ(jwt.CompactToken(QStringLiteral("s3cret"), type), QString()) << type;

    TVDJWT reader;
    EXPECT_TRUE(reader.VerifyToken(hs384, QStringLiteral("s3cret"), 384));
    // A successful check also loads the token's claims into the reader, which had none of its own.
    EXPECT_EQ(reader.ClaimsJSON(), jwt.ClaimsJSON());
    // The secret is right here. The token fails because its header names HS384 while the caller
    // asked for 256, so the caller and not the token decides the algorithm.
    EXPECT_FALSE(reader.VerifyToken(hs384, QStringLiteral("s3cret"), 256)); // another algorithm
    EXPECT_FALSE(reader.VerifyToken(hs384, QStringLiteral("s3cres"), 384));
    // Index 0 is the header, 1 the claims and 2 the signature.
    const QStringList parts = hs256.split(QLatin1Char('.'));
    const auto b64 = [](const char *json) {
        return QString::fromLatin1(QByteArray(json).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    };
    // In order: no algorithm and an empty signature, no algorithm with the old signature, another
    // algorithm named, other claims under the old signature, a shortened signature, a missing part
    // and a part too many. Each must give False without raising.
    const QString forged[] = {
        b64("{\"alg\":\"none\",\"typ\":\"JWT\"}") + '.' + parts[1] + '.',
        b64("{\"alg\":\"none\"}") + '.' + parts[1] + '.' + parts[2],
        b64("{\"alg\":\"HS512\"}") + '.' + parts[1] + '.' + parts[2],
        parts[0] + '.' + b64("{\"sub\":\"admin\"}") + '.' + parts[2],
        parts[0] + '.' + parts[1] + '.' + parts[2].left(20),
        parts[0] + '.' + parts[1],
        hs256 + ".extra",
    };
    for (const QString &token : forged)
        EXPECT_FALSE(reader.VerifyToken(token, QStringLiteral("your-256-bit-secret"), 256)) << token.toStdString();
    // The genuine token still passes on the same reader, so the refusals before it have left
    // nothing behind that would spoil a later check.
    EXPECT_TRUE(reader.VerifyToken(hs256, QStringLiteral("your-256-bit-secret"), 256));

    // Claims of other kinds, and a claim set again keeps its place.
    TVDJWT kinds;
    // a is set first and again at the end with another value. The JSON must show the new value in
    // the first place and a only once.
    kinds.SetClaim("a", true);
    kinds.SetClaim("b", 1.5);
    kinds.SetClaim("c", QVariant());
    kinds.SetClaim("d", QVariantList{1, "x"});
    kinds.SetClaim("a", false);
    EXPECT_EQ(kinds.ClaimsJSON(), "{\"a\":false,\"b\":1.5,\"c\":null,\"d\":[1,\"x\"]}");
}

TEST(LegacyCryptoObjects, TheCryptoObjectOwnsOneOfEachAndSwapsThem)
{
    TVDCrypto crypto;
    ASSERT_TRUE(crypto.AES() && crypto.SHA2Hash() && crypto.SHA3Hash() && crypto.JWT());
    // A QPointer turns null when its object is destroyed, so it can tell that SetAES deleted the
    // old object without touching freed memory.
    QPointer<TVDAES> old = crypto.AES();
    auto *replacement = new TVDAES;
    crypto.SetAES(replacement);
    EXPECT_TRUE(old.isNull());
    EXPECT_EQ(crypto.AES(), replacement);
    crypto.SetAES(replacement); // the same object: nothing freed
    EXPECT_EQ(crypto.AES(), replacement);
    // Reading a setting through the pointer confirms that setting the same object twice has left
    // it alive.
    EXPECT_EQ(replacement->AType(), 1);
}

TEST_F(LegacyScriptHost, ScriptsReachTheCryptoClassesAndTheirChecks)
{
    // The length is 64 because IV mode 2 adds no IV: 16 bytes of text and 16 of padding in
    // hexadecimal. Token type 1 yields an empty text, not an error. The refused AType comes last
    // because it ends the script.
    const QStringList out = Run("var c, a, t, s;\n"
                                "begin\n"
                                "  c := TVDCrypto.Create;\n"
                                "  a := c.AES;\n"
                                "  Emit(a.AType); Emit(a.IVMode); Emit(a.paddingMode);\n"
                                "  a.key := '0123456789abcdef';\n"
                                "  a.AType := 16; a.IVMode := 2;\n"
                                "  t := a.Encrypt('sixteen bytes ok');\n"
                                "  Emit(Length(t)); Emit(a.Decrypt(t)); Emit(a.DecryptStr(t));\n"
                                "  Emit(c.SHA2Hash.Hash('abc'));\n"
                                "  s := TVDSHA3Hash.Create; s.hashSizeBits := 224; Emit(s.Hash(''));\n"
                                "  c.JWT.SetClaim('sub', 'x'); Emit(c.JWT.CompactToken('k', 1));\n"
                                "  a.AType := 6;\n"
                                "end.");
    // Nine Emit calls and the error line make ten. The test stops here on any other count, since
    // out.last() below needs a list that is not empty.
    ASSERT_EQ(out.size(), 10);
    EXPECT_EQ(out.mid(0, 9), QStringList({"1", "0", "0", "64", "sixteen bytes ok", "sixteen bytes ok",
                                          "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
                                          "6b4e03423667dbb73b6e15454f0eb1abd4597f9a1b078e3f5b5a6bc7", ""}));
    EXPECT_TRUE(out.last().startsWith("error: ") && out.last().contains(QStringLiteral("Geçersiz AType.")))
        << out.last().toStdString();
}
