#include "Vd.ApiReply.h"

#include "Vd.ApiClient.h"

#include <QDebug>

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
    if (status == 0)
        return body == TApiClient::ReplyTooLargeText() ? body : TApiClient::ConnectFailedText();
    const std::unique_ptr<TJSONValue> parsed = TJSONValue::ParseJSONValue(body);
    const QString message = Message(parsed.get());
    if (!message.isEmpty())
        return message;
    return status == 401 && !text401.isEmpty() ? text401 : fallback;
}

QString TApiReply::ShownText(const QString &text)
{
    if (text.size() <= MaxShownChars)
        return text;
    qWarning("A server text of %lld characters was cut for display: %s...", static_cast<long long>(text.size()),
             qUtf8Printable(text.left(MaxLoggedChars)));
    return text.left(MaxShownChars - 1) + QChar(0x2026);
}
