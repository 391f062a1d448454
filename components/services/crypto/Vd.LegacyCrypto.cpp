/*
 * Gives scripts AES text encryption, hash objects and signed web tokens, driven by small integer
 * settings. Each TVDAES setter checks its number, hands the crypto pack the part it can do, and
 * keeps the script's number beside it. Encrypt and Decrypt branch on those kept numbers: CFB goes
 * through the byte methods here, ISO 10126 wraps its filler around the pack's cipher, and the rest
 * goes to the base class. The procedures near the end carry script calls to the current object.
 */
#include "Vd.LegacyCrypto.h"

#include "System.SysUtils.h"

#include "diRegistryTable.h"
#include "diVirtualMachine.h"

#include <openssl/crypto.h>

namespace {

// Wipes a byte array that held key material when it goes out of scope.
struct TWipe {
    // A reference, so the array must be declared before its TWipe: locals are destroyed in reverse
    // order, and the bytes are overwritten while the array still exists.
    QByteArray &Bytes;
    ~TWipe() { OPENSSL_cleanse(Bytes.data(), size_t(Bytes.size())); }
};

// The IV of the CFB path: zeros, the first 16 bytes of the IV text, or fresh random bytes.
QByteArray Block16(QByteArrayView source)
{
    QByteArray block(16, '\0');
    std::copy_n(source.data(), std::min<qsizetype>(16, source.size()), block.data());
    return block;
}

} // namespace

// --- TVDAES ------------------------------------------------------------------------------------------

TVDAES::TVDAES()
{
    FScriptAType = int(Mode());
    FScriptIVMode = int(IVMode());
    FScriptPadding = int(Padding());
    SetOutputFormat(int(TConvertType::hexa));
}

void TVDAES::SetAType(int value)
{
    // 16 lies outside TAESMode, so the base class keeps the mode it had; FScriptAType alone steers
    // Encrypt and Decrypt to the CFB path.
    if (value == kCfb128) {
        FScriptAType = value;
        return;
    }
    if (value < int(TAESMode::ECB) || value > int(TAESMode::GCM))
        throw Exception(QStringLiteral("Geçersiz AType."));
    FScriptAType = value;
    SetMode(TAESMode(value));
}

void TVDAES::SetScriptIVMode(int value)
{
    switch (value) {
    case 0: SetIVMode(TAESIVMode::random); break;
    case 1: SetIVMode(TAESIVMode::userDefined); break;
    // To the pack, mode 2 is a user-defined IV of 16 zero characters. This replaces an IV text set
    // earlier, so a later switch to 1 needs its IV set again.
    case 2:
        SetIVMode(TAESIVMode::userDefined);
        SetIV(QString(16, QChar(0)));
        break;
    default: throw Exception(QStringLiteral("Geçersiz IVMode."));
    }
    FScriptIVMode = value;
}

void TVDAES::SetPaddingMode(int value)
{
    if (value < 0 || value > 3)
        throw Exception(QStringLiteral("Geçersiz PaddingMode."));
    // For 1, 2 and 3 the pack adds no padding. 3 differs only through FScriptPadding, which
    // PaddingFor and PaddingLength test.
    SetPadding(value == 0 ? TAESPadding::PKCS7 : TAESPadding::none);
    FScriptPadding = value;
}

QByteArray TVDAES::PaddingFor(qsizetype length) const
{
    if (FScriptPadding != 0 && FScriptPadding != 3)
        return {};
    // A multiple of 16 gets a whole extra block, so there is always a last byte that holds the
    // count. Length 20 gives 20 % 16 = 4 and n = 12; length 32 gives n = 16.
    const int n = 16 - int(length % 16);
    if (FScriptPadding == 0)
        return QByteArray(n, char(n));
    QByteArray padding = CryptoRandomBytes(n - 1);
    padding.append(char(n));
    return padding;
}

int TVDAES::PaddingLength(QByteArrayView data) const
{
    if (FScriptPadding != 0 && FScriptPadding != 3)
        return 0;
    // Empty data counts as 0, which the range test refuses, so it raises instead of reading a last
    // byte that does not exist.
    const int n = data.isEmpty() ? 0 : quint8(data.back());
    bool ok = n >= 1 && n <= 16 && n <= data.size();
    // PKCS#7 fixes every padding byte; ISO 10126 only the last.
    for (int i = 1; ok && FScriptPadding == 0 && i < n; ++i)
        ok = quint8(data[data.size() - 1 - i]) == n;
    if (!ok)
        throw Exception(QStringLiteral("AES padding is invalid."));
    return n;
}

QByteArray TVDAES::PadBlockData(QByteArrayView data) const
{
    QByteArray out;
    const QByteArray padding = PaddingFor(data.size());
    out.reserve(data.size() + padding.size());
    out.append(data.data(), data.size());
    out.append(padding);
    return out;
}

QByteArray TVDAES::UnpadBlockData(QByteArrayView data) const
{
    return data.first(data.size() - PaddingLength(data)).toByteArray();
}

QByteArray TVDAES::EncryptCfbBytes(QByteArrayView plain) const
{
    QByteArray key = KeyBytes();
    const TWipe wipe{key};
    const bool random = FScriptIVMode == 0;
    const QByteArray iv = FScriptIVMode == 2 ? QByteArray(16, '\0')
                          : random           ? CryptoRandomBytes(16)
                                             : Block16(TCryptoConverter::RawBytes(this->IV()));
    // One buffer for the IV, the message and its padding, encrypted in place: no copy of the
    // message is ever made, whatever its size.
    const QByteArray padding = PaddingFor(plain.size());
    // Only a random IV has to travel with the message, in front of it; for the other modes the
    // reader takes it from the settings. 20 plain bytes with PKCS#7 give 16 + 20 + 12 = 48 bytes
    // with a random IV and 32 without.
    const qsizetype head = random ? 16 : 0;
    QByteArray out(head + plain.size() + padding.size(), Qt::Uninitialized);
    if (random)
        std::copy_n(iv.constData(), 16, out.data());
    TAESCfb128Stream stream(key, iv, true);
    // Message and padding must pass through the same stream in this order, because cipher feedback
    // makes each block depend on the ciphertext before it.
    stream.Update(plain.data(), out.data() + head, plain.size());
    stream.Update(padding.constData(), out.data() + head + plain.size(), padding.size());
    return out;
}

QByteArray TVDAES::DecryptCfbBytes(QByteArrayView cipher) const
{
    QByteArray key = KeyBytes();
    const TWipe wipe{key};
    QByteArray iv;
    if (FScriptIVMode == 0) {
        // Exactly 16 bytes pass this test and leave an empty message, which PaddingLength then
        // refuses unless paddingMode is 1 or 2.
        if (cipher.size() < 16)
            throw Exception(QStringLiteral("AES ciphertext is too short."));
        iv = cipher.first(16).toByteArray();
        cipher = cipher.sliced(16);
    } else {
        iv = FScriptIVMode == 2 ? QByteArray(16, '\0') : Block16(TCryptoConverter::RawBytes(this->IV()));
    }
    QByteArray out = AESCfb128(key, iv, cipher, false);
    out.chop(PaddingLength(out));
    return out;
}

QString TVDAES::Encrypt(const QString &s)
{
    // CFB has to be tested before paddingMode 3: EncryptCfbBytes adds that filler itself, while
    // the branch below would run the pack's cipher in its last mode.
    if (FScriptAType == kCfb128)
        return EncodeOutput(EncryptCfbBytes(PlainTextToBytes(s)));
    if (FScriptPadding == 3) // the pack runs without padding; the filler is added here
        return EncodeOutput(EncryptBytes(PadBlockData(PlainTextToBytes(s))));
    return TAESEncryption::Encrypt(s);
}

QString TVDAES::Decrypt(const QString &s)
{
    if (FScriptAType == kCfb128)
        return BytesToPlainText(DecryptCfbBytes(DecodeOutput(s)));
    if (FScriptPadding == 3)
        return BytesToPlainText(UnpadBlockData(DecryptBytes(DecodeOutput(s))));
    return TAESEncryption::Decrypt(s);
}

// --- TVDJWT ------------------------------------------------------------------------------------------

QString TVDJWT::CompactToken(const QString &ASecret, int AHashType)
{
    TJOSEAlgorithmId algorithm;
    switch (AHashType) {
    case 256: algorithm = TJOSEAlgorithmId::HS256; break;
    case 284: // an old spelling of 384 that scripts still pass
    case 384: algorithm = TJOSEAlgorithmId::HS384; break;
    case 512: algorithm = TJOSEAlgorithmId::HS512; break;
    default: return {};
    }
    // The key bytes get their own array so that TWipe can overwrite them after signing; ASecret
    // stays as the caller passed it.
    QByteArray key = ASecret.toUtf8();
    const TWipe wipe{key};
    return TJOSE::SHACompactToken(key, *this, algorithm);
}

// --- TVDCrypto ---------------------------------------------------------------------------------------

TVDCrypto::TVDCrypto()
    : FAES(NewHeld<TVDAES>()), FSHA3Hash(NewHeld<TVDSHA3Hash>()), FSHA2Hash(NewHeld<TVDSHA2Hash>()), FJWT(NewHeld<TVDJWT>())
{
}

TVDCrypto::~TVDCrypto()
{
    // Frees what the fields hold now, which after a setter call is the replacement, not the object
    // made in the constructor.
    delete FJWT;
    delete FSHA2Hash;
    delete FSHA3Hash;
    delete FAES;
}

// --- Script members of TVDAES ------------------------------------------------------------------------

namespace {

TVDAES *Self(TdiVirtualMachine *m)
{
    return dynamic_cast<TVDAES *>(m->CurrentObject());
}

QString Arg0(TdiVirtualMachine *m)
{
    // A call without arguments counts as one with the empty text.
    return m->InputArgCount() > 0 ? m->GetInputArgAsString(0) : QString();
}

void ATypeGetProc(void *, TdiVirtualMachine *m)
{
    const TVDAES *self = Self(m);
    m->ReturnOutputArg(Variant(self ? self->AType() : 0));
}

void ATypeSetProc(void *, TdiVirtualMachine *m)
{
    if (TVDAES *self = Self(m))
        self->SetAType(m->GetInputArgAsHostInteger(0));
}

void IVModeGetProc(void *, TdiVirtualMachine *m)
{
    const TVDAES *self = Self(m);
    m->ReturnOutputArg(Variant(self ? self->GetIVMode() : 0));
}

void IVModeSetProc(void *, TdiVirtualMachine *m)
{
    if (TVDAES *self = Self(m))
        self->SetScriptIVMode(m->GetInputArgAsHostInteger(0));
}

void PaddingModeGetProc(void *, TdiVirtualMachine *m)
{
    const TVDAES *self = Self(m);
    m->ReturnOutputArg(Variant(self ? self->paddingMode() : 0));
}

void PaddingModeSetProc(void *, TdiVirtualMachine *m)
{
    if (TVDAES *self = Self(m))
        self->SetPaddingMode(m->GetInputArgAsHostInteger(0));
}

void EncryptProc(void *, TdiVirtualMachine *m)
{
    TVDAES *self = Self(m);
    m->ReturnOutputArg(Variant(self ? self->Encrypt(Arg0(m)) : QString()));
}

void DecryptProc(void *, TdiVirtualMachine *m)
{
    TVDAES *self = Self(m);
    m->ReturnOutputArg(Variant(self ? self->Decrypt(Arg0(m)) : QString()));
}

const struct TIntegerProperty {
    const char16_t *Name;
    TGenericProcCode Getter;
    TGenericProcCode Setter;
} kProperties[] = {
    {u"AType", &ATypeGetProc, &ATypeSetProc},
    {u"IVMode", &IVModeGetProc, &IVModeSetProc},
    {u"paddingMode", &PaddingModeGetProc, &PaddingModeSetProc},
};

const TdiMethodRow kMethods[] = {
    {u"Encrypt", 1, tkString, &EncryptProc, false, 0, u"s:String"},
    {u"Decrypt", 1, tkString, &DecryptProc, false, 0, u"s:String"},
    {u"DecryptStr", 1, tkString, &DecryptProc, false, 0, u"AValue:String"},
};

int g_handlerTag; // a handler needs data to count as assigned
void *const kData = &g_handlerTag;

} // namespace

void TVDAES::RegisterScriptMembers(TdiClass &c)
{
    for (const TIntegerProperty &p : kProperties)
        c.DefineProp(RowText(p.Name), tkInteger, TGenericProc{p.Getter, kData}, TGenericProc{p.Setter, kData});
    DefineMethodRows(c, kMethods, kData);
}
