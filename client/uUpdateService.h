#pragma once
// The version check: does this build have to be updated? Every failure means "no update", so
// a broken check never keeps the member out.

#include <QString>
#include <functional>

struct TUpdateInfo {
    bool UpdateRequired = false;
    QString Title;
    QString Message;
    QString StoreUrl; // always https
};

using TUpdateResultProc = std::function<void(const TUpdateInfo &info)>;

class TUpdateService {
public:
    static constexpr int TimeoutMs = 8000; // connection and response each

    // Checks on its own thread with its own HTTP client; calls onResult once on the main thread.
    // Does nothing when onResult is unset.
    static void CheckForUpdate(TUpdateResultProc onResult);
    static QString CurrentAppVersion(); // "1.0.24"
    // Opens the trimmed address with the system's handler, only when it is an https address;
    // false when it was none or nothing could open it.
    static bool OpenStoreUrl(const QString &url);

    static QString PackageName();
    static QString PlatformName();    // "MacOS"
    static QString DefaultStoreUrl();

    // The check's steps, exposed for the shell's diagnostics and for tests.
    static TUpdateInfo ParseUpdateReply(const QByteArray &body);
    static QString BuildUpdateQuery();
};
