#pragma once
// The MQTT client's connection to its broker, between the broker and the MQTT library.
//
// The library never reads the broker itself: once it has connected, its socket is replaced by one
// end of a local socket pair, and the link holds the broker's connection (in the clear, or over
// TLS that the link makes itself, verifying the broker's certificate and host name). The link
// takes what the broker sends apart into packets and hands the library only whole packets it can
// read: a packet announced above the largest packet this client takes is refused as soon as its
// length has arrived, before any of its body is read or held; a packet whose remaining length,
// fields or MQTT 5 properties are malformed (a property that may stand once standing twice, a
// PUBLISH at QoS 3) is refused whole, as are an AUTH packet (this client starts no
// authentication exchange) and a second CONNACK. User properties and subscription identifiers
// are taken out of what the library is handed: the client uses neither, and the library would
// make an entry of each of the millions a packet can carry. A large PUBLISH is checked by its
// head (topic, packet id, properties) and its payload passed on as it arrives, so the link never
// holds it whole. The link keeps count of the QoS 2 messages the library holds until the broker
// releases them (PUBREL), and refuses one that would take them and what waits for the script
// (Waiting) above TvdMQTTClient::kQueueBytes, or their number above kReceiveMaximum. A refusal
// ends the connection with its reason. What the library writes goes to the broker unchanged (the
// link only notes its pings), a DISCONNECT from the broker is kept as Goodbye, and the reason
// string of a PUBACK or PUBREC refusing a message is kept for the client (TakeRefusalReason).
//
// One worker thread drives a link; nothing here is shared.

#include <QByteArray>
#include <QHash>
#include <QString>

#include <openssl/types.h>

#include <atomic>
#include <functional>

namespace VdMQTT {

// Why a packet from the broker (its fixed header included, headerSize bytes of it) cannot be
// handed to the library of an MQTT 5 client; empty when it can.
QString CheckPacket(const QByteArray &packet, qsizetype headerSize);
// A reason code's meaning and its number, as "(Quota exceeded, 0x97)".
QString ReasonCodeText(int code);

class TBrokerLink {
public:
    TBrokerLink() = default;
    ~TBrokerLink() { Close(); }
    TBrokerLink(const TBrokerLink &) = delete;
    TBrokerLink &operator=(const TBrokerLink &) = delete;

    // What a step of the link found.
    enum class TState {
        Open,     // carrying on
        Closed,   // the broker closed the connection: the library is told by an end of its input
        Refused,  // the broker sent a packet that is refused (Reason, DroppedMessages); the
                  // sound packets before it have been handed to the library
        Failed,   // the connection or TLS failed (Reason)
    };

    // Takes the library's freshly connected socket over (the library's queued CONNECT has not
    // been written yet). False, with Reason, when no socket pair could be made.
    bool Attach(int librarySocket);
    // TLS over the broker's connection, verified against the context's authorities and host
    // (an IP address or a name). Steps until done, failed, Stop answers true or the time is up.
    bool Handshake(SSL_CTX *context, const QByteArray &host, int timeoutMs, const std::function<bool()> &stop);
    void Close();

    // The broker's socket and our end of the library's pair, and what to wait for on each.
    int BrokerSocket() const { return FBroker; }
    int InnerSocket() const { return FInner; }
    short BrokerEvents() const;
    short InnerEvents() const;

    // Moves whatever can move without waiting, both ways; answers the state. HeardBroker tells
    // whether the broker sent anything.
    TState Step(bool &heardBroker);
    // The broker closed the connection and the library has been handed all it sent (and the
    // end): what the library reads from now on is the end.
    bool HandedOver() const { return FBrokerClosed && FToLibrary.isEmpty(); }
    // Hands the broker what the library wrote last (its DISCONNECT), waiting at most timeoutMs.
    void Flush(int timeoutMs);

    QString Reason;  // why the link was refused or failed
    QString Goodbye; // the broker's DISCONNECT: its reason code's meaning and its reason string
    // Messages lost when the connection ends now: a refused PUBLISH and the QoS 2 messages the
    // library holds for a release that will not come.
    int DroppedMessages() const { return int(FAwaiting.size()) + (FRefusedPublish ? 1 : 0); }
    // The pings (PINGREQ) the library has sent on this connection.
    int PingsSent() const { return FPingsSent; }
    // The QoS 2 messages the library holds until the broker releases them, and their bytes.
    int AwaitingRelease() const { return int(FAwaiting.size()); }
    qint64 AwaitingReleaseBytes() const { return FAwaitingBytes; }
    // The reason string of the broker's PUBACK or PUBREC refusing the message with this packet
    // id, once (libmosquitto does not hand a PUBREC's on); empty when it gave none.
    QString TakeRefusalReason(int packetId);
    // What waits for the script besides (bytes); shares the bound with the held QoS 2 messages.
    const std::atomic<qint64> *Waiting = nullptr;

private:
    // -1 error (Reason set), 0 nothing more now, >0 bytes.
    qsizetype ReadBroker(char *buffer, qsizetype size);
    qsizetype WriteBroker(const char *data, qsizetype size);
    // What a TLS read or write that moved nothing (result) means, as ReadBroker answers.
    qsizetype TlsOutcome(int result);
    // Takes the complete packets out of FIn, checks them and queues them for the library.
    TState Unpack();
    // Keeps count of what a sound packet (whole, or a PUBLISH's head) makes the library hold;
    // false, with Reason, when it would take more than this client holds.
    bool Admit(const QByteArray &packet, qsizetype headerSize, qint64 total);
    // Counts the library's pings in what it writes.
    void NoteOutgoing(const char *data, qsizetype size);
    QString TlsError() const;

    int FBroker = -1;
    int FInner = -1;
    SSL *FTls = nullptr;
    bool FTlsWantsWrite = false;
    bool FBrokerClosed = false;
    bool FInnerClosed = false;
    bool FRefused = false;   // a packet was refused: nothing more is read
    bool FFailed = false;    // the connection or its TLS failed: nothing more moves
    QByteArray FIn;          // from the broker, not yet a whole packet
    qsizetype FNeed = 0;     // the size of the packet FIn begins with, once known
    qsizetype FHeader = 0;   // the size of its fixed header
    qsizetype FPass = 0;     // payload bytes of a checked PUBLISH still to pass on as they come
    QByteArray FToLibrary;   // checked bytes, not yet taken by the library
    QByteArray FToBroker;    // what the library wrote, not yet sent
    QHash<int, qint64> FAwaiting; // QoS 2 packet id -> bytes, until the broker's PUBREL
    qint64 FAwaitingBytes = 0;
    bool FRefusedPublish = false;
    bool FConnacked = false;
    // Reason strings of refusals (PUBACK, PUBREC) not yet taken, by packet id; a broker that
    // sends refusals for ids the client never used cannot make them pile up.
    static constexpr int kKeptRefusals = 100;
    QHash<int, QString> FRefusalReasons;
    int FPingsSent = 0;
    qint64 FOutLeft = 0;     // the rest of the library's current packet
    QByteArray FOutHead;     // the start of its fixed header, while incomplete
};

} // namespace VdMQTT
