/*
 * Passes a save or open question to the installed dialogs object, or to Qt's file dialogs when
 * none is installed. Execute sends its stored request and writes the answer back into it, so a
 * cancelled question leaves the earlier FileName in place.
 */
#include "FMX.Dialogs.h"

#include <QFileDialog>
#include <QFileInfo>

namespace {

// "Text (*.txt)|*.txt|All (*.*)|*.*" as Qt's "Text (*.txt);;All (*.*)".
QStringList QtFilters(const QString &filter)
{
    QStringList out;
    const QStringList parts = filter.split(QLatin1Char('|'));
    // Names and masks come in pairs, and a last name without a mask is dropped.
    // "Images|*.png;*.jpg" becomes "Images (*.png *.jpg)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts[i];
        const QString masks = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (!name.contains(QLatin1Char('(')))
            name += QStringLiteral(" (") + masks + QLatin1Char(')');
        out << name;
    }
    return out;
}

class TWindowFileDialogs : public IFileDialogs {
public:
    QString AskSaveFileName(const TSaveDialogRequest &request) override
    {
        const QStringList filters = QtFilters(request.Filter);
        // Index 2 picks filters[1]; an index past the end gives an empty text, which preselects
        // nothing.
        QString selected = request.FilterIndex - 1 < filters.size() ? filters.value(request.FilterIndex - 1) : QString();
        QString start = request.InitialDir;
        // With both given, only the bare name is kept: "/a/b.txt" and the directory "/x" start at
        // "/x/b.txt".
        if (!request.FileName.isEmpty())
            start = start.isEmpty() ? request.FileName : start + QLatin1Char('/') + QFileInfo(request.FileName).fileName();
        return QFileDialog::getSaveFileName(nullptr, request.Title, start, filters.join(QStringLiteral(";;")), &selected);
    }
    QString AskOpenFileName(const TSaveDialogRequest &request) override
    {
        const QStringList filters = QtFilters(request.Filter);
        QString selected = request.FilterIndex - 1 < filters.size() ? filters.value(request.FilterIndex - 1) : QString();
        // Here FileName wins outright and InitialDir serves only without it.
        const QString start = request.FileName.isEmpty() ? request.InitialDir : request.FileName;
        return QFileDialog::getOpenFileName(nullptr, request.Title, start, filters.join(QStringLiteral(";;")), &selected);
    }
};

std::shared_ptr<IFileDialogs> &Dialogs()
{
    static std::shared_ptr<IFileDialogs> dialogs;
    return dialogs;
}

} // namespace

void SetFileDialogs(std::shared_ptr<IFileDialogs> dialogs)
{
    Dialogs() = std::move(dialogs);
}

std::shared_ptr<IFileDialogs> FileDialogs()
{
    // The copy shares ownership, keeping the object alive for the caller even if another is
    // installed during the question.
    std::shared_ptr<IFileDialogs> dialogs = Dialogs();
    return dialogs ? dialogs : std::make_shared<TWindowFileDialogs>();
}

bool TSaveDialog::Execute()
{
    const std::shared_ptr<IFileDialogs> dialogs = FileDialogs();
    QString chosen = dialogs->AskSaveFileName(m_request);
    if (chosen.isEmpty())
        return false;
    QString ext = m_defaultExt;
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    // With "txt" or ".txt" as the default, "notes" becomes "notes.txt", while "notes.md" stays.
    if (!ext.isEmpty() && QFileInfo(chosen).suffix().isEmpty())
        chosen += QLatin1Char('.') + ext;
    m_request.FileName = chosen;
    return true;
}
