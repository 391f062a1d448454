/*
 * Turns reply bytes and parsed replies into values the services can use without checks of their
 * own: a null reply, one that is not an object or a missing member ends as false, an empty text or
 * nullptr. Body bytes go through a strict parse first and are repaired and parsed again only when
 * that fails. Message text, from successful replies and failed ones alike, passes through the
 * display cut before it is returned. The records handed out are plain pointers into the reply's
 * tree, so they must not outlive it.
 */
#include "Vd.ApiReply.h"

#include "Vd.ApiClient.h"

#include <QDebug>

#include <charconv>

bool TApiReply::Status(const TJSONValue *reply)
{
    const TJSONObject *o = reply ? reply->AsObject() : nullptr;
    const TJSONValue *status = o ? o->GetValue(QStringLiteral("status")) : nullptr;
    return status && status->AsBoolean(false);
}

QString TApiReply::Text(const TJSONValue *reply, const QString &name)
{
    const TJSONObject *o = reply ? reply->AsObject() : nullptr;
    return o ? o->GetString(name) : QString();
}

const TJSONObject *TApiReply::FirstDataRecord(const TJSONValue *reply)
{
    const TJSONObject *o = reply ? reply->AsObject() : nullptr;
    const TJSONValue *data = o ? o->GetValue(QStringLiteral("data")) : nullptr;
    const TJSONArray *rows = data ? data->AsArray() : nullptr;
    return rows && rows->Count() > 0 ? rows->Items(0)->AsObject() : nullptr;
}

const TJSONObject *TApiReply::DataItem(const TJSONValue *reply)
{
    const TJSONObject *o = reply ? reply->AsObject() : nullptr;
    const TJSONValue *data = o ? o->GetValue(QStringLiteral("data")) : nullptr;
    if (data && data->IsObject())
        return data->AsObject();
    return FirstDataRecord(reply);
}

QString TApiReply::MessageOr(const TJSONValue *reply, const QString &fallback)
{
    const QString message = Message(reply);
    return message.isEmpty() ? fallback : message;
}

QString TApiReply::FailureText(const QString &body, int status, const QString &fallback, const QString &text401)
{
    // With status 0 the body is the client's own text, not a server reply. Only the too-large text
    // is passed on; any other becomes the connection text.
    if (status == 0)
        return body == TApiClient::ReplyTooLargeText() ? body : TApiClient::ConnectFailedText();
    const std::unique_ptr<TJSONValue> parsed = TJSONValue::ParseJSONValue(body);
    const QString message = Message(parsed.get());
    if (!message.isEmpty())
        return message;
    // A refused session confirmation can arrive as 401 with a plain sentence for a body. That is
    // not JSON, so it yields no message and text401 or the fallback is shown instead.
    return status == 401 && !text401.isEmpty() ? text401 : fallback;
}

QString TApiReply::ShownText(const QString &text, bool logCut)
{
    if (text.size() <= MaxShownChars)
        return text;
    if (logCut)
        qWarning("A server text of %lld characters was cut for display: %s...", static_cast<long long>(text.size()),
                 qUtf8Printable(text.left(MaxLoggedChars)));
    // The ellipsis takes one of the 400 places, so 399 UTF-16 units stay, or 398 when the last of
    // them would be the first half of a pair.
    qsizetype keep = MaxShownChars - 1;
    if (text.at(keep - 1).isHighSurrogate()) // never half a pair before the ellipsis
        --keep;
    return text.left(keep) + QChar(0x2026);
}

namespace {

// The code unit of the six-character escape (backslash, u, four hex digits) at at, or -1.
int EscapedUnit(const QByteArray &s, qsizetype at)
{
    // The length test also covers a position past the end, which the look-ahead for a second half
    // can pass in.
    if (at + 6 > s.size() || s[at] != '\\' || s[at + 1] != 'u')
        return -1;
    unsigned unit = 0;
    const char *digits = s.constData() + at + 2;
    const auto [end, error] = std::from_chars(digits, digits + 4, unit, 16);
    return error == std::errc() && end == digits + 4 ? int(unit) : -1;
}

} // namespace

QByteArray TApiReply::ReplaceUnreadableText(const QByteArray &body)
{
    // Bytes that are not UTF-8 (encoded surrogates included) become U+FFFD.
    const QByteArray utf8 = QString::fromUtf8(body).toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (qsizetype i = 0; i < utf8.size();) {
        const qsizetype escape = utf8.indexOf('\\', i);
        if (escape < 0 || escape + 1 >= utf8.size()) { // the rest holds no escape
            out += QByteArrayView(utf8).sliced(i);
            break;
        }
        out += QByteArrayView(utf8).sliced(i, escape - i);
        i = escape;
        const int unit = EscapedUnit(utf8, i);
        if (unit < 0) { // another escape: kept whole, so an escaped backslash is not read twice
            out += utf8.mid(i, 2);
            i += 2;
            continue;
        }
        const bool high = unit >= 0xD800 && unit <= 0xDBFF, low = unit >= 0xDC00 && unit <= 0xDFFF;
        const int next = high ? EscapedUnit(utf8, i + 6) : -1;
        if (high && next >= 0xDC00 && next <= 0xDFFF) { // a whole pair
            out += utf8.mid(i, 12);
            i += 12;
        } else {
            out += (high || low) ? QByteArrayLiteral("\\uFFFD") : utf8.mid(i, 6);
            i += 6;
        }
    }
    return out;
}

std::unique_ptr<TJSONValue> TApiReply::ReadBody(const QByteArray &body)
{
    if (std::unique_ptr<TJSONValue> value = TJSONValue::ParseJSONValue(body))
        return value;
    const QByteArray readable = ReplaceUnreadableText(body);
    // An unchanged body would only fail the same parse again.
    return readable == body ? nullptr : TJSONValue::ParseJSONValue(readable);
}
