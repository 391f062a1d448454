#pragma once
// Reading the platform's reply envelope ("status", "message", "data"), shared by the services
// built on TApiClient.

#include "System.JSON.h"

#include <QString>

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
    // with an ellipsis. A cut text is logged once, bounded to MaxLoggedChars.
    static constexpr int MaxShownChars = 400;
    static constexpr int MaxLoggedChars = 4096;
    static QString ShownText(const QString &text);

    // The text of a failed request: status 0 gives the no-connection text; otherwise the body's
    // "message" when it has one; otherwise text401 for 401 (when given) or the fallback.
    static QString FailureText(const QString &body, int status, const QString &fallback,
                               const QString &text401 = {});
};
