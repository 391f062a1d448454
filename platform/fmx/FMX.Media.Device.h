#pragma once
// What a media player needs of the thing that plays its file. Plain Qt only: the Qt Multimedia
// module implements it without the rest of the layer.

#include <QString>

class IMediaDevice {
public:
    virtual ~IMediaDevice() = default;
    // False when the file cannot be played.
    virtual bool Open(const QString &fileName) = 0;
    virtual void Close() = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    virtual bool Playing() const = 0;
    // Seconds.
    virtual double Duration() const = 0;
    virtual double CurrentTime() const = 0;
    virtual void SetCurrentTime(double seconds) = 0;
    virtual void SetVolume(float volume) = 0;
    // Why the last Open failed (empty when it did not).
    virtual QString LastError() const { return {}; }
};
