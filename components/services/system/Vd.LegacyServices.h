#pragma once
// Small service classes older scripts create with their constructors: a console that forwards
// text to the run log, a device manager (this desktop has no vibration, battery or address
// book), a word game with a built-in Turkish word list, and printing.
//
// Printing goes through IVdPrinter: a printer list, an active printer with a page size, one
// document at a time and text drawn into rectangles. The program's printer is the system's
// (Qt's printing); TVdQtPrinter::ToPdf gives one "PDF" printer that writes a PDF file, which is
// what the tests install.

#include "FMX.Forms.h"
#include "System.Classes.h"

#include <QPointer>
#include <QRectF>
#include <QString>
#include <QStringList>

#include <memory>

class QPainter;
class QPrinter;

// The process's console for scripts: its text goes to the run log (the bridge's script log).
class TvdConsole : public TComponent {
    Q_OBJECT
    Q_PROPERTY(QString HeaderText READ HeaderText)
    Q_PROPERTY(QString LanguageStyle READ LanguageStyle)
    Q_PROPERTY(bool IsReadOnly READ IsReadOnly)
    Q_PROPERTY(TCommonCustomForm *ConsoleForm READ ConsoleForm WRITE SetConsoleForm)

public:
    Q_INVOKABLE explicit TvdConsole(TComponent *owner = nullptr) : TComponent(owner) {}

    QString HeaderText() const { return FHeaderText; }
    QString LanguageStyle() const { return FLanguageStyle; }
    bool IsReadOnly() const { return FIsReadOnly; }
    TCommonCustomForm *ConsoleForm() const { return FConsoleForm; }
    void SetConsoleForm(TCommonCustomForm *form) { FConsoleForm = form; }

    Q_INVOKABLE void SetLanguageStyle(const QString &ALanguage) { FLanguageStyle = ALanguage; }
    Q_INVOKABLE void SetHeaderText(const QString &AText) { FHeaderText = AText; }
    // To the run log while a runtime is prepared; nothing otherwise.
    Q_INVOKABLE void Text(const QString &AText);
    Q_INVOKABLE void AddException(const QString &AMessage) { Text(AMessage); }
    // Keeps the flag and shows ConsoleForm when one is assigned.
    Q_INVOKABLE void Show(bool AIsReadOnly);

private:
    QString FHeaderText;
    QString FLanguageStyle;
    bool FIsReadOnly = false;
    QPointer<TCommonCustomForm> FConsoleForm; // not owned; nil once freed
};

class TvdDeviceManager : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(TStringList *ContactsList READ ContactsList WRITE SetContactsList)
    Q_PROPERTY(QString CallOnAfterListProcName READ CallOnAfterListProcName WRITE SetCallOnAfterListProcName)

public:
    Q_INVOKABLE TvdDeviceManager();
    ~TvdDeviceManager() override;

    TStringList *ContactsList() const { return FContactsList.get(); }
    // Copies the list in; nil empties it.
    void SetContactsList(TStringList *list);
    QString CallOnAfterListProcName() const { return FCallOnAfterListProcName; }
    void SetCallOnAfterListProcName(const QString &name) { FCallOnAfterListProcName = name; }

    // No vibration on this platform: always raises.
    Q_INVOKABLE void Vibrate(int AVibrationTimeInMs);
    Q_INVOKABLE QString BatteryStatus() const { return QStringLiteral("unsupported"); }
    // Keeps the routine's name (a blank one raises); no address book here, so it is never called.
    Q_INVOKABLE void GetAddressBookContacts(const QString &AOnAfterListProc);
    // Adds "Name Surname|phone" or replaces the line with the same phone number.
    Q_INVOKABLE void SetAddressBookContact(const QString &AName, const QString &ASurName, const QString &APhoneNumber);

private:
    std::unique_ptr<TStringList> FContactsList;
    QString FCallOnAfterListProcName;
};

class TvdGameEngine : public TPersistent {
    Q_OBJECT

public:
    Q_INVOKABLE TvdGameEngine() = default;
    // "GETWORD:n" (2 <= n <= 11) with data "" or "forkids": {"Word":...,"MeanText":...}.
    Q_INVOKABLE QString WordService(const QString &ACommand, const QString &AData);
    // The built-in table, "word|meaning" per entry.
    static QStringList WordTable();
};

// The printer as the printing service sees it.
class IVdPrinter {
public:
    virtual ~IVdPrinter() = default;
    // Looks the printers up again and names them.
    virtual QStringList RefreshPrinters() = 0;
    virtual int ActivePrinterIndex() const = 0;
    virtual void SetActivePrinterIndex(int index) = 0;
    virtual int PageWidth() = 0;
    virtual int PageHeight() = 0;
    // The print dialog; false when the user cancelled it.
    virtual bool ShowPrintDialog() = 0;
    // Starts a document on the active printer; raises when the printer refuses.
    virtual void BeginDoc() = 0;
    virtual bool Printing() const = 0;
    virtual void EndDoc() = 0;
    // Draws text into rect (page coordinates) in solid black at fontSize; alignments are Qt's.
    // False when the page cannot be drawn on.
    virtual bool DrawText(const QRectF &rect, const QString &text, float fontSize, bool wordWrap,
                          Qt::Alignment horizontal, Qt::Alignment vertical) = 0;
};

// Qt's printing: the system's printers, or one "PDF" printer writing a file.
class TVdQtPrinter final : public IVdPrinter {
public:
    TVdQtPrinter();
    ~TVdQtPrinter() override;
    // A printer list of one, "PDF", whose documents go to pdfFileName.
    static std::unique_ptr<TVdQtPrinter> ToPdf(const QString &pdfFileName);

    QStringList RefreshPrinters() override;
    int ActivePrinterIndex() const override { return m_active; }
    void SetActivePrinterIndex(int index) override;
    int PageWidth() override;
    int PageHeight() override;
    bool ShowPrintDialog() override;
    void BeginDoc() override;
    bool Printing() const override;
    void EndDoc() override;
    bool DrawText(const QRectF &rect, const QString &text, float fontSize, bool wordWrap, Qt::Alignment horizontal,
                  Qt::Alignment vertical) override;

private:
    QPrinter &Printer();

    QString m_pdfFileName; // empty: the system's printers
    QStringList m_names;
    int m_active = -1;
    std::unique_ptr<QPrinter> m_printer;
    std::unique_ptr<QPainter> m_painter;
};

class TVdPrinter {
public:
    TVdPrinter() = delete;
    // The process's printer; the system's until another is installed.
    static IVdPrinter &Current();
    // nullptr puts the system's back.
    static void Set(std::unique_ptr<IVdPrinter> printer);
};

class TvdPrinterServices : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString OnDrawContentProc MEMBER FOnDrawContentProc)
    Q_PROPERTY(bool vdShowPrinterDialog MEMBER FShowPrinterDialog)
    Q_PROPERTY(QString vdDefaultPrinter MEMBER FDefaultPrinter)
    Q_PROPERTY(int vdPageWidth MEMBER FPageWidth)
    Q_PROPERTY(int vdPageHeight MEMBER FPageHeight)
    Q_PROPERTY(float vdFontSize MEMBER FFontSize)
    Q_PROPERTY(int vdtCenter MEMBER FTextCenter)
    Q_PROPERTY(int vdtLeading MEMBER FTextLeading)
    Q_PROPERTY(int vdtTrailing MEMBER FTextTrailing)

public:
    Q_INVOKABLE TvdPrinterServices() = default;
    ~TvdPrinterServices() override;

    // Ends a running document of this object, picks vdDefaultPrinter when named and reads the
    // page size; no printer raises.
    Q_INVOKABLE void PrepareDoc();
    // Starts a document (the print dialog first when asked); with OnDrawContentProc set, runs
    // that routine and ends the document.
    Q_INVOKABLE void BeginDoc();
    Q_INVOKABLE void EndDoc();
    // Draws AText into the rectangle; alignments 0 centre, 2 trailing, else leading. Returns AText.
    Q_INVOKABLE QString DrawText(int ALeft, int ATop, int ARight, int ABottom, const QString &AText,
                                 bool AWordWrapping, int AHorizontalAlign, int AVerticalAlign);

    bool DocumentStarted() const { return FDocumentStarted; }

private:
    QString FOnDrawContentProc;
    bool FShowPrinterDialog = false;
    QString FDefaultPrinter;
    int FPageWidth = 0;
    int FPageHeight = 0;
    float FFontSize = 12;
    int FTextCenter = 0;
    int FTextLeading = 1;
    int FTextTrailing = 2;
    bool FDocumentStarted = false;
};
