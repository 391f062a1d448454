#pragma once
// Reading the platform's reply envelope ("status", "message", "data"), shared by the services
// built on TApiClient.

#include "System.JSON.h"

#include <QString>
#include <memory>

class TApiReply {
public:
    // The reply's "status" (false when missing or when the reply is not an object).
    static bool Status(const TJSONValue *reply);
    // The member as text ("" when missing or when the reply is not an object).
    static QString Text(const TJSONValue *reply, const QString &name);
    // The reply's "message", cut to ShownText's length: it is shown to a person.
    static QString Message(const TJSONValue *reply) { return ShownText(Text(reply, QStringLiteral("message"))); }
    // "data" when it is an object, else its first element when that is an object; else nullptr.
    static const TJSONObject *DataItem(const TJSONValue *reply);
    // The first element of "data" when "data" is an array and that element an object.
    static const TJSONObject *FirstDataRecord(const TJSONValue *reply);
    // The reply's "message" when not empty, else the fallback.
    static QString MessageOr(const TJSONValue *reply, const QString &fallback);

    // A text from the server as a person is shown it: at most MaxShownChars characters, cut
    // with an ellipsis. A cut text is logged once, bounded to MaxLoggedChars, unless logCut is
    // false (the many texts of one list).
    static constexpr int MaxShownChars = 400;
    static constexpr int MaxLoggedChars = 4096;
    static QString ShownText(const QString &text, bool logCut = true);

    // A reply body as a JSON value (nullptr when it is not JSON). A body that the strict reader
    // refuses only because a text in it cannot be read whole (a byte that is not UTF-8, half a
    // surrogate pair written as an escape) is read with U+FFFD in place of what cannot be read,
    // so one bad name does not take the whole reply with it.
    static std::unique_ptr<TJSONValue> ReadBody(const QByteArray &body);
    // The body with every byte that is not UTF-8 and every escape of half a surrogate pair
    // replaced by U+FFFD; everything else as it was.
    static QByteArray ReplaceUnreadableText(const QByteArray &body);

    // The text of a failed request: status 0 gives the no-connection text; otherwise the body's
    // "message" when it has one; otherwise text401 for 401 (when given) or the fallback.
    static QString FailureText(const QString &body, int status, const QString &fallback,
                               const QString &text401 = {});
};
