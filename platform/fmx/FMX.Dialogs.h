#pragma once
// TSaveDialog: asks the user for a file name to save to; FileDialogs() also asks for one to open.
//
// The question goes through a seam: the installed file dialogs answer it. Without one the
// window system's save dialog asks; tests install an answerer.

#include "FMX.Types.h"

#include <memory>

struct TSaveDialogRequest {
    QString Title;
    QString InitialDir;
    QString FileName;
    QString Filter;     // "Text files (*.txt)|*.txt|All files (*.*)|*.*"
    int FilterIndex = 1; // 1-based
};

class IFileDialogs {
public:
    virtual ~IFileDialogs() = default;
    // The chosen file name, or an empty text when the user cancelled.
    virtual QString AskSaveFileName(const TSaveDialogRequest &request) = 0;
    // An existing file to open (FileName is the starting choice), or an empty text when the
    // user cancelled. Dialogs that ask nothing of the kind answer as cancelled.
    virtual QString AskOpenFileName(const TSaveDialogRequest &) { return QString(); }
};

// The installed file dialogs, else the window system's.
std::shared_ptr<IFileDialogs> FileDialogs();

// nullptr restores the window system's dialogs.
void SetFileDialogs(std::shared_ptr<IFileDialogs> dialogs);

class TSaveDialog : public TFmxObject {
    Q_OBJECT
    Q_PROPERTY(QString FileName READ GetFileName WRITE SetFileName)
    Q_PROPERTY(QString Filter READ GetFilter WRITE SetFilter)
    Q_PROPERTY(int FilterIndex READ GetFilterIndex WRITE SetFilterIndex)
    Q_PROPERTY(QString DefaultExt READ GetDefaultExt WRITE SetDefaultExt)
    Q_PROPERTY(QString InitialDir READ GetInitialDir WRITE SetInitialDir)
    Q_PROPERTY(QString Title READ GetTitle WRITE SetTitle)

public:
    explicit TSaveDialog(TComponent *owner = nullptr) : TFmxObject(owner) {}

    QString GetFileName() const { return m_request.FileName; }
    void SetFileName(const QString &f) { m_request.FileName = f; }
    QString GetFilter() const { return m_request.Filter; }
    void SetFilter(const QString &f) { m_request.Filter = f; }
    int GetFilterIndex() const { return m_request.FilterIndex; }
    void SetFilterIndex(int i) { m_request.FilterIndex = std::max(1, i); }
    QString GetDefaultExt() const { return m_defaultExt; }
    void SetDefaultExt(const QString &e) { m_defaultExt = e; }
    QString GetInitialDir() const { return m_request.InitialDir; }
    void SetInitialDir(const QString &d) { m_request.InitialDir = d; }
    QString GetTitle() const { return m_request.Title; }
    void SetTitle(const QString &t) { m_request.Title = t; }

    // True when the user chose a file: FileName holds it, with DefaultExt added when the
    // chosen name has no extension.
    Q_INVOKABLE bool Execute();

private:
    TSaveDialogRequest m_request;
    QString m_defaultExt;
};
