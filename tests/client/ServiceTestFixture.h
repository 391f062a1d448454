#pragma once
// A fixture for the services built on TApiClient: a platform stand-in, the API pointed at it,
// an empty session, and a way to let the main thread deliver results.

#include "PlatformStandIn.h"
#include "System.Net.HttpClient.h"
#include "Vd.ApiClient.h"
#include "Vd.AppConfig.h"
#include "Vd.AppSession.h"
#include "Vd.UrlOpener.h"

#include <optional>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QStringList>
#include <gtest/gtest.h>
#include <functional>
#include <thread>

// Stands in for the browser: records the addresses asked to open; `succeed` false makes
// every open fail.
struct RecordingOpener : IUrlOpener {
    QStringList opened;
    bool succeed = true;
    bool Open(const QString &url) override
    {
        opened << url;
        return succeed;
    }
};

inline bool WaitUntil(const std::function<bool()> &done, int ms = 20000)
{
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits until no worker runs and every queued result is delivered.
inline void DrainRequests()
{
    WaitUntil([] { return TApiClient::PendingRequests() == 0; });
    QCoreApplication::processEvents();
}

class ServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        TAppSession::ClearSession();
        TApiClient::TrustCurrentToken();
    }
    void TearDown() override
    {
        server.ReleaseAll();
        DrainRequests();
        TAppSession::ClearSession();
    }

    TPlatformStandIn server;
    TApiBaseUrlTestOverride url{server.BaseUrl()};
};
