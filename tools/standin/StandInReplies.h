#pragma once
// Small helpers the stand-in's route files share.

#include "PlatformStandIn.h"
#include "System.JSON.h"

#include <QDateTime>
#include <memory>

namespace standin {

using Reply = TPlatformStandIn::Reply;

inline Reply Ok(const QString &message, std::unique_ptr<TJSONValue> data = nullptr)
{
    return TPlatformStandIn::Envelope(true, message, std::move(data));
}

inline Reply Refused(const QString &message, int httpStatus = 200)
{
    return TPlatformStandIn::Envelope(false, message, nullptr, httpStatus);
}

inline std::unique_ptr<TJSONArray> Rows(std::unique_ptr<TJSONObject> row)
{
    auto rows = std::make_unique<TJSONArray>();
    rows->Add(std::move(row));
    return rows;
}

// A JSON text parsed back into a value (a stored record); JSON null when it does not parse.
inline std::unique_ptr<TJSONValue> Parsed(const QByteArray &json)
{
    auto value = TJSONValue::ParseJSONValue(json);
    return value ? std::move(value) : std::make_unique<TJSONNull>();
}

inline QString NowIso()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODate);
}

// The body of a public route as a JSON object (empty when it is not one).
inline std::unique_ptr<TJSONObject> BodyObject(const TPlatformStandIn::Request &req)
{
    auto o = TJSONObject::ParseObject(QString::fromUtf8(req.Body));
    return o ? std::move(o) : std::make_unique<TJSONObject>();
}

} // namespace standin
