#include "Vd.SystemSeams.h"

#include "System.SysUtils.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// The system clipboard, when a GUI application runs.
class TVdSystemClipboard final : public IVdClipboard {
public:
    bool Available() const override { return qobject_cast<QGuiApplication *>(QCoreApplication::instance()); }
    QString Text() const override { return Available() ? QGuiApplication::clipboard()->text() : QString(); }
    void SetText(const QString &text) override
    {
        if (Available())
            QGuiApplication::clipboard()->setText(text);
    }
};

// Scripts come from the platform, written by others: the program runs no command a script
// names. The text says so in the words scripts have always seen.
class TVdRefusingShell final : public IVdShell {
public:
    void Execute(const QString &command, const QString &) override
    {
        throw ENotSupportedException(QStringLiteral("ShellExec bu platformda desteklenmiyor: %1").arg(command));
    }
};

std::unique_ptr<IVdClipboard> g_clipboard;
std::unique_ptr<IVdShell> g_shell;

} // namespace

IVdClipboard &TVdSystemSeams::Clipboard()
{
    if (!g_clipboard)
        g_clipboard = std::make_unique<TVdSystemClipboard>();
    return *g_clipboard;
}

IVdShell &TVdSystemSeams::Shell()
{
    if (!g_shell)
        g_shell = std::make_unique<TVdRefusingShell>();
    return *g_shell;
}

void TVdSystemSeams::SetClipboard(std::unique_ptr<IVdClipboard> clipboard)
{
    g_clipboard = std::move(clipboard);
}

void TVdSystemSeams::SetShell(std::unique_ptr<IVdShell> shell)
{
    g_shell = std::move(shell);
}
