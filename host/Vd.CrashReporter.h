#pragma once
// TCrashReporter: records failures as crash records, keeps them in a queue folder and uploads
// them to the platform's diagnostics endpoint while a member is signed in.
//
// A record is one JSON file "<reportId>.json" in "crash-queue" under the user's Documents
// folder. Identical failures within 60 seconds make one record, a run writes at most 10, and
// the folder keeps at most 40 (files queued or in flight aside). Records may carry what the
// user typed, so the folder and the files are readable by their owner only, and "password=" and
// "pwd=" values in a message are masked before anything is stored or sent.
//
// One upload at a time, through the API client's quiet post; a file the platform accepted is
// deleted, any other stays for the next FlushPending. Recording and uploading run on the main
// thread; the queue, the flags, the counter and the de-duplication state are read and changed
// under one lock that is never held across a file write, a request or a callback.

#include <QDateTime>
#include <QString>
#include <exception>
#include <functional>

class TCrashReporter {
public:
    TCrashReporter() = delete;

    static constexpr int MaxFiles = 40;
    static constexpr int MaxRecordsPerRun = 10;
    static constexpr int DuplicateWindowSeconds = 60;

    // Records an unhandled exception (kind "unhandled"); nullptr does nothing.
    static void CaptureUnhandled(const std::exception *e);
    // Records a script error text, classified as validation, compilation or run time; blank
    // texts and syntax errors are not recorded.
    static void CaptureScriptError(const QString &message);
    // With a session token: queues every record of the folder and starts the uploads.
    static void FlushPending();

    static QString QueueFolder();
    // The message with the values of "password=" and "pwd=" masked.
    static QString RedactSecrets(const QString &message);

    // The clock of the de-duplication window (the system's local time when empty).
    static void SetClock(std::function<QDateTime()> clock);
    // Forgets the run's counter, the last key and the upload queue: a new run, for tests.
    static void ResetRun();
    // True while an upload is in flight or queued.
    static bool UploadsPending();
};
