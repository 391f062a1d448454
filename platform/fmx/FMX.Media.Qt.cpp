#include "FMX.Media.Qt.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QStringList>

namespace {

using TCreateQtMediaDevice = IMediaDevice *(*)();

// Listed in search order: the copy beside the program wins over the path built in.
// applicationDirPath needs an application object, so without one only the built-in path, if
// defined, is tried.
QStringList ModuleCandidates()
{
    QStringList candidates;
    if (QCoreApplication::instance())
        candidates << QCoreApplication::applicationDirPath() + QStringLiteral("/libvd_fmx_media.so");
#ifdef VD_MEDIA_MODULE
    candidates << QStringLiteral(VD_MEDIA_MODULE);
#endif
    return candidates;
}

// Loads the module the first time it is asked for and keeps it loaded; null with the reason in
// failure when it cannot be found or loaded.
TCreateQtMediaDevice ModuleEntry(QString &failure)
{
    static TCreateQtMediaDevice entry = nullptr;
    [[maybe_unused]] static QLibrary *loaded = nullptr; // never unloaded: devices made by it live on
    static QString reason;
    static bool tried = false;
    // A failed search is final too: later calls get the same null and reason without a new try.
    if (!tried) {
        tried = true;
        QStringList reasons;
        for (const QString &path : ModuleCandidates()) {
            auto *module = new QLibrary(path);
            if (module->load()) {
                // The name is looked up as it stands, so the module must export it unmangled, with
                // the signature of TCreateQtMediaDevice, which the cast cannot check.
                entry = reinterpret_cast<TCreateQtMediaDevice>(module->resolve("VdCreateQtMediaDevice"));
                if (entry) {
                    loaded = module;
                    break;
                }
            }
            // Reached when the load failed and also when the symbol was missing; either way the
            // next path gets its turn.
            reasons << module->errorString();
            delete module;
        }
        if (!entry)
            reason = QStringLiteral("Qt Multimedia is not available: %1").arg(reasons.join(QStringLiteral("; ")));
    }
    failure = reason;
    return entry;
}

// Stands in for the Qt device until a file is opened, then hands everything to it.
class TLazyQtMediaDevice : public IMediaDevice {
public:
    bool Open(const QString &fileName) override
    {
        if (!m_device) {
            if (auto entry = ModuleEntry(m_error))
                m_device.reset(entry());
            else
                return false;
        }
        return m_device->Open(fileName);
    }
    void Close() override
    {
        if (m_device)
            m_device->Close();
    }
    void Play() override
    {
        if (m_device)
            m_device->Play();
    }
    void Stop() override
    {
        if (m_device)
            m_device->Stop();
    }
    bool Playing() const override { return m_device && m_device->Playing(); }
    double Duration() const override { return m_device ? m_device->Duration() : 0; }
    double CurrentTime() const override { return m_device ? m_device->CurrentTime() : 0; }
    void SetCurrentTime(double seconds) override
    {
        if (m_device)
            m_device->SetCurrentTime(seconds);
    }
    void SetVolume(float volume) override
    {
        if (m_device)
            m_device->SetVolume(volume);
    }
    // Without a device the reason is the loader's, left in m_error by Open.
    QString LastError() const override { return m_device ? m_device->LastError() : m_error; }

private:
    std::unique_ptr<IMediaDevice> m_device;
    QString m_error;
};

} // namespace

TMediaDeviceFactory QtMediaDeviceFactory()
{
    return [] { return std::make_unique<TLazyQtMediaDevice>(); };
}

void InstallQtMediaDevice()
{
    SetMediaDeviceFactory(QtMediaDeviceFactory());
}
