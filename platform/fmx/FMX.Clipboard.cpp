/*
 * Decides which clipboard service callers get. Set, SetNone and Reset only record a choice in two
 * shared globals; Get reads them on each call and falls back to one static adapter over Qt's
 * clipboard.
 */
#include "FMX.Clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

class TSystemClipboard final : public IFMXClipboardService {
public:
    QString GetClipboard() override { return QGuiApplication::clipboard()->text(); }
    void SetClipboard(const QString &text) override { QGuiApplication::clipboard()->setText(text); }
};

enum class TChoice { System, Installed, None };

TChoice g_choice = TChoice::System;
IFMXClipboardService *g_installed = nullptr;

} // namespace

IFMXClipboardService *TClipboardServices::Get()
{
    static TSystemClipboard system;
    switch (g_choice) {
    case TChoice::Installed:
        return g_installed;
    case TChoice::None:
        return nullptr;
    case TChoice::System:
        break;
    }
    // The cast fails for a plain QCoreApplication and when no application object exists yet, so
    // both yield nullptr.
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) ? &system : nullptr;
}

void TClipboardServices::Set(IFMXClipboardService *service)
{
    // Kept without taking ownership: the service must stay alive until Reset or another Set
    // replaces it.
    g_installed = service;
    g_choice = service ? TChoice::Installed : TChoice::None;
}

void TClipboardServices::SetNone()
{
    Set(nullptr);
}

void TClipboardServices::Reset()
{
    g_installed = nullptr;
    g_choice = TChoice::System;
}
