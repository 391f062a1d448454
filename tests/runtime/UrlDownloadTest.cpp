/*
 * Drives TVdUrlDownload::ToFile against a scripted local HTTP server and judges each call by the
 * returned result and by the bytes left on disk. The fixture gives every test a fresh temporary
 * folder with one file holding "old", so reading that file back shows whether a download replaced
 * it. Replies are scripted before the call that asks for them, and the folder listing at the end
 * of a test shows whether anything else was left behind.
 */
#include "Vd.UrlDownload.h"

#include "PlatformStandIn.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using Reply = TPlatformStandIn::Reply;

// An unreadable file gives the marker "<missing>", so a deleted target cannot pass for an empty
// one or for the old content.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class UrlDownload : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        target = dir.filePath("picture.png");
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The bytes are flushed when f closes at the end of SetUp, before the test body reads the
        // file.
        f.write("old");
    }
    // Nothing but the target is left in the folder: no temporary file stays behind.
    void ExpectOnlyTarget() const
    {
        // QDir skips hidden files unless asked, so without the flag a leftover with a leading dot
        // would go unnoticed.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"picture.png"});
    }

    QTemporaryDir dir;
    QString target;
    TPlatformStandIn server;
};

} // namespace

TEST_F(UrlDownload, ReplacesTheTargetOnlyOnStatus200)
{
    server.Script("GET", "Img", Reply{200, "new body", 0, "image/png"});
    // The relative Location resolves against /Moved to /Img, so the result carries the final 200
    // and not the 302.
    server.Script("GET", "Moved", Reply{302, "", 0, "text/plain", {{"Location", "Img"}}});
    server.Script("GET", "Missing", Reply{404, "not here", 0, "text/plain"});
    server.Script("GET", "Broken", Reply{500, "oops", 0, "text/plain"});

    // The failures come first because the later success overwrites "old", which these checks
    // compare against.
    for (const char *path : {"/Missing", "/Broken"}) {
        const TVdUrlDownloadResult r = TVdUrlDownload::ToFile(server.BaseUrl() + path, target);
        EXPECT_FALSE(r.Ok) << path;
        EXPECT_NE(r.StatusCode, 200) << path;
        EXPECT_EQ(ReadAll(target), "old") << path;
    }
    const TVdUrlDownloadResult r = TVdUrlDownload::ToFile(server.BaseUrl() + "/Moved", target);
    EXPECT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_EQ(r.StatusCode, 200);
    EXPECT_EQ(ReadAll(target), "new body");
    ExpectOnlyTarget();
}

TEST_F(UrlDownload, RefusesOtherSchemesAlsoOnRedirects)
{
    server.Script("GET", "ToFile", Reply{302, "", 0, "text/plain", {{"Location", "file:///etc/hostname"}}});
    server.Script("GET", "ToFtp", Reply{302, "", 0, "text/plain", {{"Location", "ftp://127.0.0.1/x"}}});
    for (const QString &url : {QStringLiteral("file:///etc/hostname"), QStringLiteral("ftp://127.0.0.1/x"),
                               QStringLiteral("javascript:alert(1)"), QStringLiteral("/etc/hostname"),
                               QString(), server.BaseUrl() + "/ToFile", server.BaseUrl() + "/ToFtp"}) {
        EXPECT_FALSE(TVdUrlDownload::ToFile(url, target).Ok) << url.toStdString();
        EXPECT_EQ(ReadAll(target), "old") << url.toStdString();
    }
    ExpectOnlyTarget();
}

TEST_F(UrlDownload, TimeOutsAndTheSizeCapLeaveTheOldFile)
{
    server.Script("GET", "Slow", Reply{200, "late", 3000, "text/plain"});
    server.Script("GET", "Big", Reply{200, QByteArray(4096, 'x'), 0, "text/plain"});

    TVdUrlDownloadOptions options;
    options.ConnectTimeoutMs = 200;
    options.TotalTimeoutMs = 400;
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(TVdUrlDownload::ToFile(server.BaseUrl() + "/Slow", target, options).Ok);
    // The bound lies between the 400 ms total limit and the reply's 3000, so sitting out the reply
    // fails here.
    EXPECT_LT(timer.elapsed(), 2000);

    // The body has 4096 bytes against a cap of 1024; the short time limits set above still apply.
    options.MaxBytes = 1024;
    EXPECT_FALSE(TVdUrlDownload::ToFile(server.BaseUrl() + "/Big", target, options).Ok);
    EXPECT_EQ(ReadAll(target), "old");

    // A target in a folder that does not exist is a failure, not an error.
    server.Script("GET", "Img", Reply{200, "x", 0, "image/png"});
    EXPECT_FALSE(TVdUrlDownload::ToFile(server.BaseUrl() + "/Img", dir.filePath("no/such/x.png")).Ok);
    ExpectOnlyTarget();
}
