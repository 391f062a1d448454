#include "Vd.MQTTBrokerLink.h"

#include "Vd.MQTTClient.h"

#include <QElapsedTimer>
#include <QStringList>

#include <mosquitto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace VdMQTT {

namespace {

// The most read from the broker at a time while a packet's length is not yet known.
constexpr qsizetype kReadChunk = 64 * 1024;
constexpr int kPollMs = 100;

const char *const kPacketNames[16] = {"type 0", "CONNECT",   "CONNACK",     "PUBLISH", "PUBACK", "PUBREC",
                                      "PUBREL", "PUBCOMP",   "SUBSCRIBE",   "SUBACK",  "UNSUBSCRIBE",
                                      "UNSUBACK", "PINGREQ", "PINGRESP",    "DISCONNECT", "AUTH"};

enum class TValue { Unknown, Byte, Word, Long, VarInt, Text, Binary, TextPair };

// The value each MQTT 5 property identifier carries.
TValue PropertyValue(quint32 id)
{
    switch (id) {
    case 1: case 23: case 25: case 36: case 37: case 40: case 41: case 42:
        return TValue::Byte;
    case 19: case 33: case 34: case 35:
        return TValue::Word;
    case 2: case 17: case 24: case 39:
        return TValue::Long;
    case 11:
        return TValue::VarInt;
    case 3: case 8: case 18: case 21: case 26: case 28: case 31:
        return TValue::Text;
    case 9: case 22:
        return TValue::Binary;
    case 38:
        return TValue::TextPair;
    default:
        return TValue::Unknown;
    }
}

// Reads a packet's bytes without running past them.
struct TReader {
    const uchar *At;
    qsizetype Left;

    bool Skip(qsizetype n)
    {
        if (n > Left)
            return false;
        At += n;
        Left -= n;
        return true;
    }
    bool Word(quint32 &value)
    {
        if (Left < 2)
            return false;
        value = quint32(At[0]) << 8 | At[1];
        return Skip(2);
    }
    // A variable byte integer: at most four bytes.
    bool VarInt(quint32 &value)
    {
        value = 0;
        for (int i = 0; i < 4; ++i) {
            if (Left < 1)
                return false;
            const uchar b = *At;
            Skip(1);
            value |= quint32(b & 0x7F) << (7 * i);
            if (!(b & 0x80))
                return true;
        }
        return false;
    }
    bool Counted() // a two-byte length and that many bytes
    {
        quint32 n;
        return Word(n) && Skip(n);
    }
};

// Where a packet's property block stands, and the properties in it that the library is not
// handed: user properties (the client gives a script none) and subscription identifiers (it
// subscribes with none). A broker could send millions of them in one packet, and the library
// would make an entry of each and hold them with the message; taken out, they cost what their
// bytes cost on the wire, counted with the packet against the client's bounds.
struct TStrip {
    qsizetype LengthAt = -1; // offset of the block's length in the packet; -1: no block
    qsizetype BlockAt = 0, BlockEnd = 0;
    std::vector<std::pair<qsizetype, qsizetype>> Drop; // [from, to) offsets, in order, runs merged
    qsizetype Dropped = 0;
};

bool LeftOut(quint32 id) { return id == 0x26 || id == 0x0B; }

// An MQTT variable byte integer.
QByteArray VarIntBytes(qint64 n)
{
    QByteArray out;
    do {
        char b = char(n % 128);
        n /= 128;
        if (n)
            b = char(b | 0x80);
        out += b;
    } while (n);
    return out;
}

// The property block at r (its length first), in a packet that begins at base; empty when
// sound. A property other than those a packet may carry more than once (user properties,
// subscription identifiers) may stand there once.
QString CheckProperties(TReader &r, const uchar *base, TStrip &strip)
{
    const qsizetype lengthAt = r.At - base;
    quint32 length;
    if (!r.VarInt(length) || length > quint64(r.Left))
        return QStringLiteral("the properties run past the packet");
    strip.LengthAt = lengthAt;
    strip.BlockAt = r.At - base;
    strip.BlockEnd = strip.BlockAt + qsizetype(length);
    TReader block{r.At, qsizetype(length)};
    r.Skip(length);
    quint64 seen = 0;
    while (block.Left > 0) {
        const qsizetype from = block.At - base;
        quint32 id;
        if (!block.VarInt(id))
            return QStringLiteral("a property identifier runs past its block");
        const TValue value = PropertyValue(id);
        bool whole = false;
        quint32 ignored;
        switch (value) {
        case TValue::Unknown:
            return QStringLiteral("unknown property 0x%1").arg(id, 2, 16, QLatin1Char('0'));
        case TValue::Byte: whole = block.Skip(1); break;
        case TValue::Word: whole = block.Skip(2); break;
        case TValue::Long: whole = block.Skip(4); break;
        case TValue::VarInt: whole = block.VarInt(ignored); break;
        case TValue::Text:
        case TValue::Binary: whole = block.Counted(); break;
        case TValue::TextPair: whole = block.Counted() && block.Counted(); break;
        }
        if (!whole)
            return QStringLiteral("property 0x%1 runs past its block").arg(id, 2, 16, QLatin1Char('0'));
        if (LeftOut(id)) {
            const qsizetype to = block.At - base;
            if (!strip.Drop.empty() && strip.Drop.back().second == from)
                strip.Drop.back().second = to;
            else
                strip.Drop.emplace_back(from, to);
            strip.Dropped += to - from;
        }
        else if (seen & (quint64(1) << id))
            return QStringLiteral("property 0x%1 stands twice").arg(id, 2, 16, QLatin1Char('0'));
        else
            seen |= quint64(1) << id;
    }
    return {};
}

// The packet, or a PUBLISH's head (the bytes given of a packet with that remaining length),
// without the properties left out; its remaining length and its block's length follow.
QByteArray WithoutLeftOut(const QByteArray &bytes, qsizetype headerSize, qint64 remaining, const TStrip &strip)
{
    QByteArray block;
    block.reserve(strip.BlockEnd - strip.BlockAt - strip.Dropped);
    qsizetype at = strip.BlockAt;
    for (const auto &[from, to] : strip.Drop) {
        block.append(bytes.constData() + at, from - at);
        at = to;
    }
    block.append(bytes.constData() + at, strip.BlockEnd - at);
    const QByteArray blockLength = VarIntBytes(block.size());
    const qint64 left = remaining - (strip.BlockEnd - strip.LengthAt) + blockLength.size() + block.size();
    QByteArray out;
    out.reserve(bytes.size() - strip.Dropped);
    out += bytes.at(0);
    out += VarIntBytes(left);
    out.append(bytes.constData() + headerSize, strip.LengthAt - headerSize);
    out += blockLength;
    out += block;
    out.append(bytes.constData() + strip.BlockEnd, bytes.size() - strip.BlockEnd);
    return out;
}

// The reason string (property 0x1F) in the sound property block at r (its length first);
// empty when there is none.
QString ReasonStringIn(TReader r)
{
    quint32 length;
    if (!r.VarInt(length) || length > quint64(r.Left))
        return {};
    TReader block{r.At, qsizetype(length)};
    quint32 id;
    while (block.Left > 0 && block.VarInt(id)) {
        quint32 ignored;
        switch (PropertyValue(id)) {
        case TValue::Text:
            if (id == 0x1F) {
                quint32 n = 0;
                if (!block.Word(n) || n > quint32(block.Left))
                    return {};
                return QString::fromUtf8(reinterpret_cast<const char *>(block.At), qsizetype(n));
            }
            [[fallthrough]];
        case TValue::Binary: block.Counted(); break;
        case TValue::TextPair: block.Counted() && block.Counted(); break;
        case TValue::VarInt: block.VarInt(ignored); break;
        case TValue::Long: block.Skip(4); break;
        case TValue::Word: block.Skip(2); break;
        default: block.Skip(1); break;
        }
    }
    return {};
}

// The size of a PUBLISH's head (fixed header, topic, packet id, properties) from the avail
// bytes at data of a packet of need bytes; -1 while more must arrive. Where the head cannot be
// made out, it is the whole packet (whose check then says why).
qsizetype PublishHeadSize(const uchar *data, qsizetype avail, qsizetype header, qsizetype need)
{
    const qsizetype whole = avail >= need ? need : -1;
    TReader r{data + header, avail - header};
    quint32 length;
    if (!r.Word(length) || !r.Skip(length) || (((data[0] >> 1) & 3) != 0 && !r.Skip(2)) || !r.VarInt(length))
        return whole;
    const qsizetype head = qsizetype(r.At - data) + qsizetype(length);
    if (head > need)
        return whole;
    return head <= avail ? head : -1;
}

// The packet id of a PUBLISH at QoS 1 or 2 (after its topic), or of a PUBACK ... PUBCOMP; -1
// when the packet is too short to hold one.
int PacketId(const QByteArray &packet, qsizetype headerSize)
{
    TReader r{reinterpret_cast<const uchar *>(packet.constData()) + headerSize, packet.size() - headerSize};
    quint32 id;
    if ((uchar(packet.at(0)) >> 4) == 3 && !r.Counted())
        return -1;
    return r.Word(id) ? int(id) : -1;
}

} // namespace

namespace {

QString Check(const QByteArray &packet, qsizetype headerSize, TStrip &strip)
{
    const uchar first = uchar(packet.at(0));
    const int type = first >> 4;
    const auto *base = reinterpret_cast<const uchar *>(packet.constData());
    TReader r{base + headerSize, packet.size() - headerSize};
    QString fault;
    switch (type) {
    case 2:  // CONNACK: flags, reason, properties
        if (r.Skip(2) && r.Left > 0)
            fault = CheckProperties(r, base, strip);
        break;
    case 3: { // PUBLISH: topic, packet id at QoS 1 and 2, properties, payload
        if (((first >> 1) & 3) == 3)
            fault = QStringLiteral("QoS 3, which MQTT does not have");
        else if (!r.Counted() || (((first >> 1) & 3) != 0 && !r.Skip(2)))
            fault = QStringLiteral("the topic runs past the packet");
        else
            fault = CheckProperties(r, base, strip);
        break;
    }
    case 4: case 5: case 6: case 7: // PUBACK .. PUBCOMP: packet id, reason, properties
        if (r.Skip(2) && r.Skip(1) && r.Left > 0)
            fault = CheckProperties(r, base, strip);
        break;
    case 9: case 11: // SUBACK, UNSUBACK: packet id, properties, reasons
        if (r.Skip(2) && r.Left > 0)
            fault = CheckProperties(r, base, strip);
        break;
    case 13: // PINGRESP
        break;
    case 14: case 15: // DISCONNECT, AUTH: reason, properties
        if (r.Skip(1) && r.Left > 0)
            fault = CheckProperties(r, base, strip);
        break;
    default:
        return QStringLiteral("a %1 packet, which no broker sends").arg(QLatin1StringView(kPacketNames[type]));
    }
    if (fault.isEmpty())
        return {};
    return QStringLiteral("%1: %2").arg(QLatin1StringView(kPacketNames[type]), fault);
}

} // namespace

QString ReasonCodeText(int code)
{
    const char *meaning = mosquitto_reason_string(code);
    return QStringLiteral("(%1, 0x%2)").arg(meaning && *meaning ? QString::fromUtf8(meaning) : QStringLiteral("reason unknown"),
                                            QString::number(code, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

QString CheckPacket(const QByteArray &packet, qsizetype headerSize)
{
    TStrip strip;
    return Check(packet, headerSize, strip);
}

bool TBrokerLink::Attach(int librarySocket)
{
    Close();
    int pair[2];
    if (librarySocket < 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, pair) != 0) {
        Reason = QStringLiteral("no local socket pair for the library (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
        return false;
    }
    FBroker = fcntl(librarySocket, F_DUPFD_CLOEXEC, 0);
    // The library's socket number now names its end of the pair.
    if (FBroker < 0 || dup3(pair[0], librarySocket, O_CLOEXEC) < 0) {
        Reason = QStringLiteral("the library's socket cannot be taken over (%1)").arg(QString::fromLocal8Bit(strerror(errno)));
        close(pair[0]);
        close(pair[1]);
        Close();
        return false;
    }
    close(pair[0]);
    FInner = pair[1];
    fcntl(FBroker, F_SETFL, fcntl(FBroker, F_GETFL) | O_NONBLOCK);
    // The relay must not add the small-packet delays of TCP: packets go out as written.
    const int on = 1;
    setsockopt(FBroker, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return true;
}

void TBrokerLink::Close()
{
    if (FTls) {
        SSL_free(FTls);
        FTls = nullptr;
    }
    for (int *fd : {&FBroker, &FInner})
        if (*fd >= 0) {
            close(*fd);
            *fd = -1;
        }
    FTlsWantsWrite = FBrokerClosed = FInnerClosed = FRefused = FFailed = false;
    FIn.clear();
    FNeed = 0;
    FPass = 0;
    FToLibrary.clear();
    FToBroker.clear();
    FAwaiting.clear();
    FAwaitingBytes = 0;
    FRefusedPublish = false;
    FConnacked = false;
    FRefusalReasons.clear();
    FPingsSent = 0;
    FOutLeft = 0;
    FOutHead.clear();
    Goodbye.clear();
}

QString TBrokerLink::TlsError() const
{
    QStringList parts;
    while (const unsigned long code = ERR_get_error()) {
        char text[256];
        ERR_error_string_n(code, text, sizeof text);
        parts << QString::fromUtf8(text);
    }
    if (FTls) {
        const long verify = SSL_get_verify_result(FTls);
        if (verify != X509_V_OK)
            parts << QString::fromUtf8(X509_verify_cert_error_string(verify));
    }
    if (parts.isEmpty())
        parts << QStringLiteral("the connection failed");
    return QStringLiteral("TLS: ") + parts.join(QStringLiteral(": "));
}

bool TBrokerLink::Handshake(SSL_CTX *context, const QByteArray &host, int timeoutMs, const std::function<bool()> &stop)
{
    ERR_clear_error();
    FTls = SSL_new(context);
    if (!FTls || SSL_set_fd(FTls, FBroker) != 1) {
        Reason = TlsError();
        return false;
    }
    SSL_set_mode(FTls, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
    in6_addr address;
    const bool literal = inet_pton(AF_INET, host.constData(), &address) == 1
        || inet_pton(AF_INET6, host.constData(), &address) == 1;
    if (literal)
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(FTls), host.constData());
    else {
        SSL_set_tlsext_host_name(FTls, host.constData());
        SSL_set1_host(FTls, host.constData());
    }
    SSL_set_connect_state(FTls);
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        const int rc = SSL_connect(FTls);
        if (rc == 1)
            return true;
        const int error = SSL_get_error(FTls, rc);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE) {
            Reason = TlsError();
            return false;
        }
        pollfd p{FBroker, short(error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
        while (poll(&p, 1, kPollMs) == 0) {
            if (stop())
                return false;
            if (clock.elapsed() > timeoutMs) {
                Reason = QStringLiteral("TLS: the broker did not finish the handshake within %1 ms").arg(timeoutMs);
                return false;
            }
        }
    }
}

short TBrokerLink::BrokerEvents() const
{
    if (FBroker < 0 || FBrokerClosed)
        return 0;
    return short((FToLibrary.isEmpty() ? POLLIN : 0) | (!FToBroker.isEmpty() || FTlsWantsWrite ? POLLOUT : 0));
}

short TBrokerLink::InnerEvents() const
{
    if (FInner < 0)
        return 0;
    return short((FToBroker.isEmpty() && !FInnerClosed ? POLLIN : 0) | (!FToLibrary.isEmpty() ? POLLOUT : 0));
}

qsizetype TBrokerLink::ReadBroker(char *buffer, qsizetype size)
{
    // What was read is acknowledged at once: a broker that holds its next small packet until
    // the last one is acknowledged (Nagle) is not kept waiting for a delayed acknowledgement.
    const int on = 1;
    setsockopt(FBroker, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
    if (!FTls) {
        const ssize_t n = recv(FBroker, buffer, size_t(size), MSG_DONTWAIT);
        if (n > 0)
            return n;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return 0;
        FBrokerClosed = true; // an end or a reset: the library learns it as a lost connection
        return 0;
    }
    ERR_clear_error();
    const int n = SSL_read(FTls, buffer, int(std::min<qsizetype>(size, 1 << 30)));
    if (n > 0)
        return n;
    return TlsOutcome(n);
}

qsizetype TBrokerLink::WriteBroker(const char *data, qsizetype size)
{
    if (!FTls) {
        const ssize_t n = send(FBroker, data, size_t(size), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n >= 0)
            return n;
        if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)
            return 0;
        FBrokerClosed = true;
        return 0;
    }
    ERR_clear_error();
    FTlsWantsWrite = false;
    const int n = SSL_write(FTls, data, int(std::min<qsizetype>(size, 1 << 30)));
    if (n > 0)
        return n;
    return TlsOutcome(n);
}

qsizetype TBrokerLink::TlsOutcome(int result)
{
    switch (SSL_get_error(FTls, result)) {
    case SSL_ERROR_WANT_WRITE:
        FTlsWantsWrite = true;
        return 0;
    case SSL_ERROR_WANT_READ:
        return 0;
    case SSL_ERROR_ZERO_RETURN:
    case SSL_ERROR_SYSCALL: // the broker went away: the library learns it as a lost connection
        FBrokerClosed = true;
        return 0;
    default:
        Reason = TlsError();
        return -1;
    }
}

TBrokerLink::TState TBrokerLink::Unpack()
{
    for (;;) {
        if (FPass > 0) { // the payload of a large PUBLISH, passed on as it comes
            const qsizetype n = std::min(FPass, FIn.size());
            FToLibrary.append(FIn.constData(), n);
            FIn.remove(0, n);
            FPass -= n;
            if (FPass > 0)
                return TState::Open;
        }
        if (FNeed == 0) {
            if (FIn.size() < 2)
                return TState::Open;
            // The fixed header: a byte of type and flags, a remaining length of at most four bytes.
            TReader r{reinterpret_cast<const uchar *>(FIn.constData()) + 1, FIn.size() - 1};
            quint32 remaining;
            if (!r.VarInt(remaining)) {
                if (FIn.size() < 5)
                    return TState::Open; // the length goes on in bytes still to come
                Reason = QStringLiteral("the broker sent a malformed packet (bad remaining length)");
                return TState::Refused;
            }
            const qsizetype header = FIn.size() - r.Left;
            const qint64 total = qint64(header) + remaining;
            if (total > TvdMQTTClient::kMaxPacketBytes) {
                // Refused as announced: none of its body is read.
                FRefusedPublish = (uchar(FIn.at(0)) >> 4) == 3;
                Reason = QStringLiteral("the broker sent a packet of %1 bytes, more than the %2 MB this client takes")
                             .arg(total)
                             .arg(TvdMQTTClient::kMaxPacketBytes / (1024 * 1024));
                return TState::Refused;
            }
            FNeed = qsizetype(total);
            FHeader = header;
        }
        if ((uchar(FIn.at(0)) >> 4) == 3 && FNeed > kReadChunk) {
            // A large PUBLISH: checked and counted by its head, the rest passed on as it comes.
            const qsizetype head = PublishHeadSize(reinterpret_cast<const uchar *>(FIn.constData()), FIn.size(), FHeader, FNeed);
            if (head < 0)
                return TState::Open;
            const QByteArray start = FIn.left(head);
            TStrip strip;
            if (const QString fault = Check(start, FHeader, strip); !fault.isEmpty()) {
                Reason = QStringLiteral("the broker sent a malformed packet (%1)").arg(fault);
                return TState::Refused;
            }
            if (!Admit(start, FHeader, FNeed))
                return TState::Refused;
            const qsizetype now = std::min(FIn.size(), FNeed);
            if (strip.Dropped > 0) {
                FToLibrary += WithoutLeftOut(start, FHeader, FNeed - FHeader, strip);
                FToLibrary.append(FIn.constData() + head, now - head);
            }
            else
                FToLibrary.append(FIn.constData(), now);
            FIn.remove(0, now);
            FPass = FNeed - now;
            FNeed = 0;
            continue;
        }
        if (FIn.size() < FNeed)
            return TState::Open;
        QByteArray packet = FIn.left(FNeed);
        FIn.remove(0, FNeed);
        const qsizetype total = FNeed;
        FNeed = 0;
        TStrip strip;
        const QString fault = Check(packet, FHeader, strip);
        if (!fault.isEmpty()) {
            Reason = QStringLiteral("the broker sent a malformed packet (%1)").arg(fault);
            return TState::Refused;
        }
        if (!Admit(packet, FHeader, total))
            return TState::Refused;
        FToLibrary += strip.Dropped > 0 ? WithoutLeftOut(packet, FHeader, total - FHeader, strip) : packet;
    }
}

bool TBrokerLink::Admit(const QByteArray &packet, qsizetype headerSize, qint64 total)
{
    const uchar first = uchar(packet.at(0));
    switch (first >> 4) {
    case 3: { // PUBLISH: at QoS 2 the library holds it until the broker releases it
        if (((first >> 1) & 3) != 2)
            return true;
        const int id = PacketId(packet, headerSize); // the check saw it there
        const qint64 waiting = (Waiting ? Waiting->load() : 0) + FAwaitingBytes;
        if (FAwaiting.contains(id)) // sent again unreleased: the library would hold and deliver both copies
            Reason = QStringLiteral("the broker sent QoS 2 message %1 again before releasing it").arg(id);
        else if (FAwaiting.size() >= TvdMQTTClient::kReceiveMaximum)
            Reason = QStringLiteral("the broker sent more than the %1 unreleased QoS 2 messages this client takes")
                         .arg(TvdMQTTClient::kReceiveMaximum);
        else if (waiting + total > TvdMQTTClient::kQueueBytes)
            Reason = QStringLiteral("the broker sent a QoS 2 message of %1 bytes while %2 bytes wait (messages it has not "
                                    "released and messages for the script), more than the %3 MB this client holds")
                         .arg(total)
                         .arg(waiting)
                         .arg(TvdMQTTClient::kQueueBytes / (1024 * 1024));
        else {
            FAwaiting.insert(id, total);
            FAwaitingBytes += total;
            return true;
        }
        FRefusedPublish = true;
        return false;
    }
    case 6: // PUBREL: the library delivers the message now
        if (const auto it = FAwaiting.constFind(PacketId(packet, headerSize)); it != FAwaiting.cend()) {
            FAwaitingBytes -= it.value();
            FAwaiting.erase(it);
        }
        return true;
    case 2: // CONNACK: one per connection
        if (FConnacked) {
            Reason = QStringLiteral("the broker sent a second CONNACK on the same connection");
            return false;
        }
        FConnacked = true;
        return true;
    case 4: case 5: { // PUBACK, PUBREC: a refusal's reason string is kept for the client
        const auto *data = reinterpret_cast<const uchar *>(packet.constData()) + headerSize;
        const qsizetype size = packet.size() - headerSize;
        if (size > 3 && data[2] >= 0x80) {
            const QString said = ReasonStringIn(TReader{data + 3, size - 3});
            if (!said.isEmpty()) {
                if (FRefusalReasons.size() >= kKeptRefusals) // ids the library never asks about
                    FRefusalReasons.clear();
                FRefusalReasons.insert(PacketId(packet, headerSize), said);
            }
        }
        return true;
    }
    case 14: { // DISCONNECT: why the broker ends the connection
        const auto *data = reinterpret_cast<const uchar *>(packet.constData()) + headerSize;
        const qsizetype size = packet.size() - headerSize;
        Goodbye = QStringLiteral("the broker closed the connection ") + ReasonCodeText(size > 0 ? data[0] : 0);
        // Its reason string, when one stands in the (checked) properties.
        if (size > 1)
            if (const QString said = ReasonStringIn(TReader{data + 1, size - 1}); !said.isEmpty())
                Goodbye += QStringLiteral(": ") + said;
        return true;
    }
    case 15: // AUTH: this client never starts an authentication exchange
        Reason = QStringLiteral("the broker sent an AUTH packet, but this client asked for no authentication exchange");
        return false;
    default:
        return true;
    }
}

QString TBrokerLink::TakeRefusalReason(int packetId)
{
    return FRefusalReasons.take(packetId);
}

void TBrokerLink::NoteOutgoing(const char *data, qsizetype size)
{
    while (size > 0) {
        if (FOutLeft > 0) {
            const qsizetype n = qsizetype(std::min<qint64>(FOutLeft, size));
            FOutLeft -= n;
            data += n;
            size -= n;
            continue;
        }
        FOutHead += *data++;
        --size;
        if (FOutHead.size() < 2)
            continue;
        TReader r{reinterpret_cast<const uchar *>(FOutHead.constData()) + 1, FOutHead.size() - 1};
        quint32 remaining;
        if (r.VarInt(remaining)) {
            if ((uchar(FOutHead.at(0)) >> 4) == 12)
                ++FPingsSent;
            FOutLeft = remaining;
            FOutHead.clear();
        }
        else if (FOutHead.size() >= 5)
            FOutHead.clear();
    }
}

TBrokerLink::TState TBrokerLink::Step(bool &heardBroker)
{
    heardBroker = false;
    if (FFailed)
        return TState::Failed;
    // Broker to library: whole checked packets; nothing more is read while the library has not
    // taken what waits for it.
    for (;;) {
        while (!FToLibrary.isEmpty()) {
            const ssize_t n = send(FInner, FToLibrary.constData(), size_t(FToLibrary.size()), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n <= 0)
                break;
            FToLibrary.remove(0, n);
        }
        if (FRefused) // what came before the refused packet still reaches the library
            return FToLibrary.isEmpty() ? TState::Refused : TState::Open;
        if (!FToLibrary.isEmpty() || FBrokerClosed)
            break;
        const qsizetype want = FNeed > 0 ? std::max<qsizetype>(std::min<qsizetype>(FNeed - FIn.size(), 1024 * 1024), 1)
                                         : FPass > 0 ? std::min(FPass, kReadChunk)
                                                     : kReadChunk;
        const qsizetype at = FIn.size();
        FIn.resize(at + want);
        const qsizetype got = ReadBroker(FIn.data() + at, want);
        FIn.resize(at + std::max<qsizetype>(got, 0));
        if (got < 0) {
            FFailed = true;
            return TState::Failed;
        }
        if (got == 0 && !FBrokerClosed)
            break;
        heardBroker = true;
        FRefused = Unpack() == TState::Refused;
    }
    // The broker is gone and the library has everything it sent: the library reads the end.
    if (FBrokerClosed && FToLibrary.isEmpty() && FInner >= 0 && !FInnerClosed)
        shutdown(FInner, SHUT_WR);

    // Library to broker, unchanged.
    for (;;) {
        if (FToBroker.isEmpty() && !FInnerClosed) {
            char buffer[16 * 1024];
            const ssize_t n = recv(FInner, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n > 0) {
                FToBroker.append(buffer, n);
                NoteOutgoing(buffer, n);
            }
            else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                FInnerClosed = true;
        }
        if (FToBroker.isEmpty() || FBrokerClosed)
            break;
        const qsizetype sent = WriteBroker(FToBroker.constData(), FToBroker.size());
        if (sent < 0) {
            FFailed = true;
            return TState::Failed;
        }
        if (sent == 0)
            break;
        FToBroker.remove(0, sent);
    }
    return FBrokerClosed ? TState::Closed : TState::Open;
}

void TBrokerLink::Flush(int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    bool heard;
    while (FBroker >= 0 && clock.elapsed() < timeoutMs) {
        if (Step(heard) != TState::Open)
            return;
        if (FToBroker.isEmpty()) { // out, once the library's end has nothing more
            pollfd inner{FInner, POLLIN, 0};
            if (FInnerClosed || poll(&inner, 1, 0) == 0)
                return;
        }
        else {
            pollfd broker{FBroker, POLLOUT, 0};
            poll(&broker, 1, 10);
        }
    }
}

} // namespace VdMQTT
