// The console, the device manager, the word game and printing.

#include "Vd.LegacyServices.h"

#include "Vd.VandrelRttiBridge.h"

#include "System.JSON.h"
#include "System.SysUtils.h"

#include <QCoreApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRandomGenerator>

// ---------------------------------------------------------------------------------------------
// TvdConsole

void TvdConsole::Text(const QString &AText)
{
    if (TVandrelRttiBridge::ScriptLogHook)
        TVandrelRttiBridge::ScriptLogHook(AText);
}

void TvdConsole::Show(bool AIsReadOnly)
{
    FIsReadOnly = AIsReadOnly;
    if (FConsoleForm)
        FConsoleForm->Show();
}

// ---------------------------------------------------------------------------------------------
// TvdDeviceManager

TvdDeviceManager::TvdDeviceManager() : FContactsList(MakeHeld<TStringList>()) {}

TvdDeviceManager::~TvdDeviceManager() = default;

void TvdDeviceManager::SetContactsList(TStringList *list)
{
    // Only the lines are copied, so the caller keeps its list object. Passing the manager's own
    // ContactsList back in changes nothing.
    if (!list)
        FContactsList->Clear();
    else if (list != FContactsList.get())
        FContactsList->Assign(*list);
}

void TvdDeviceManager::Vibrate(int AVibrationTimeInMs)
{
    // The argument is checked first: 0 or -5 raises the range error, while 200 gets as far as the
    // platform error.
    if (AVibrationTimeInMs <= 0)
        throw EArgumentOutOfRangeException(QStringLiteral("Vibrate: titreşim süresi sıfırdan büyük olmalıdır."));
    throw ENotSupportedException(QStringLiteral("Vibrate: bu platform için titreşim sağlayıcısı kayıtlı değil."));
}

void TvdDeviceManager::GetAddressBookContacts(const QString &AOnAfterListProc)
{
    if (AOnAfterListProc.trimmed().isEmpty())
        throw EArgumentException(QStringLiteral("GetAddressBookContacts: callback prosedür adı boş olamaz."));
    FCallOnAfterListProcName = AOnAfterListProc;
}

void TvdDeviceManager::SetAddressBookContact(const QString &AName, const QString &ASurName,
                                             const QString &APhoneNumber)
{
    // One of the two names is enough; joining them before the test rejects only the case where
    // both are blank.
    if ((AName + ASurName).trimmed().isEmpty())
        throw EArgumentException(QStringLiteral("SetAddressBookContact: ad veya soyad gereklidir."));
    const QString phone = APhoneNumber.trimmed();
    if (phone.isEmpty())
        throw EArgumentException(QStringLiteral("SetAddressBookContact: telefon numarası gereklidir."));
    // The trim removes the space left by a missing name: "" and "Kaya" with phone 5551 give
    // "Kaya|5551".
    const QString line = (AName + u' ' + ASurName).trimmed() + u'|' + phone;
    // The bar belongs to the suffix so that only whole numbers match: "|5551" fits "Ali Kaya|5551"
    // but not "Ali Kaya|905551". The first match is replaced in place and keeps its position in
    // the list.
    const QString suffix = u'|' + phone;
    for (int i = 0; i < FContactsList->Count(); ++i) {
        if (FContactsList->Get(i).endsWith(suffix, Qt::CaseInsensitive)) {
            FContactsList->Put(i, line);
            return;
        }
    }
    FContactsList->Add(line);
}

// ---------------------------------------------------------------------------------------------
// TvdGameEngine

QStringList TvdGameEngine::WordTable()
{
    // Every length from 2 to 11 letters at least twice.
    static const QStringList table = {
        QStringLiteral("su|İçilen, renksiz ve kokusuz sıvı."),
        QStringLiteral("el|Kolun bilekten sonraki bölümü."),
        QStringLiteral("ev|İnsanların içinde yaşadığı yapı."),
        QStringLiteral("göz|Görme organı."),
        QStringLiteral("kuş|Kanatlı ve tüylü hayvan."),
        QStringLiteral("çay|Demlenerek içilen sıcak içecek."),
        QStringLiteral("kedi|Evde beslenen, miyavlayan hayvan."),
        QStringLiteral("elma|Ağaçta yetişen, kırmızı ya da yeşil meyve."),
        QStringLiteral("uçak|Havada uçarak yolcu taşıyan taşıt."),
        QStringLiteral("kalem|Yazı yazmaya yarayan araç."),
        QStringLiteral("kitap|Ciltlenmiş, basılı sayfalardan oluşan eser."),
        QStringLiteral("deniz|Geniş ve tuzlu su kütlesi."),
        QStringLiteral("tavşan|Uzun kulaklı, hızlı koşan hayvan."),
        QStringLiteral("zürafa|Çok uzun boyunlu bir Afrika hayvanı."),
        QStringLiteral("yıldız|Gece gökyüzünde parlayan gök cismi."),
        QStringLiteral("karpuz|Yazın yenen, içi kırmızı büyük meyve."),
        QStringLiteral("pencere|Işık ve hava almak için duvardaki açıklık."),
        QStringLiteral("kelebek|Renkli kanatlı bir böcek."),
        QStringLiteral("öğretmen|Okulda ders veren kişi."),
        QStringLiteral("sandalye|Oturmak için yapılmış arkalıklı eşya."),
        QStringLiteral("kütüphane|Kitapların saklandığı ve okunduğu yer."),
        QStringLiteral("gökkuşağı|Yağmurdan sonra gökyüzünde görülen renkli yay."),
        QStringLiteral("buzdolabı|Yiyecekleri soğuk tutan beyaz eşya."),
        QStringLiteral("bilgisayar|Bilgi işleyen elektronik makine."),
        QStringLiteral("kaplumbağa|Sırtında sert kabuk taşıyan yavaş hayvan."),
        QStringLiteral("televizyon|Görüntü ve ses yayınlarını gösteren cihaz."),
        QStringLiteral("hastabakıcı|Hastalara bakan görevli."),
        QStringLiteral("kırtasiyeci|Kırtasiye eşyası satan kimse."),
        QStringLiteral("öğrenci|Okulda ders gören kişi."),
        QStringLiteral("ayakkabı|Ayağa giyilen, tabanı sert giyecek."),
    };
    return table;
}

QString TvdGameEngine::WordService(const QString &ACommand, const QString &AData)
{
    static const QString kPrefix = QStringLiteral("GETWORD:");
    bool ok = false;
    // ok stays false when the prefix is missing and when the rest is no number, so both end in the
    // exception below, as does a length outside 2 to 11.
    const int n = ACommand.startsWith(kPrefix, Qt::CaseInsensitive) ? ACommand.mid(kPrefix.size()).toInt(&ok) : 0;
    if (!ok || n < 2 || n > 11)
        throw EArgumentException(QStringLiteral("WordService: komut GETWORD:2 ile GETWORD:11 arasında olmalıdır."));
    const QString category = AData.trimmed();
    if (!category.isEmpty() && category.compare(QLatin1String("forkids"), Qt::CaseInsensitive) != 0)
        throw EArgumentException(QStringLiteral("WordService: desteklenmeyen kategori: %1").arg(AData));

    // The position of the bar equals the length of the word before it: "kedi|..." has it at index
    // 4 and so answers GETWORD:4.
    QStringList matching;
    for (const QString &entry : WordTable())
        if (entry.indexOf(u'|') == n)
            matching << entry;
    // The table has words for each length from 2 to 11, so this answer serves only if a later edit
    // empties a length. For n = 3 the word would be "aaa". It also keeps the random pick below
    // from running on an empty list.
    if (matching.isEmpty())
        return QStringLiteral("{\"Word\":\"%1\",\"MeanText\":\"%2 harfli kelime.\"}").arg(QString(n, u'a')).arg(n);
    // bounded() excludes its upper limit, so the index stays between 0 and size - 1.
    const QString &entry = matching[int(QRandomGenerator::global()->bounded(qsizetype(matching.size())))];
    TJSONObject result;
    // Cuts around the bar at index n: with n = 4 the word is characters 0 to 3 and the meaning
    // starts at 5.
    result.AddPair(QStringLiteral("Word"), entry.left(n));
    result.AddPair(QStringLiteral("MeanText"), entry.mid(n + 1));
    return result.ToJSON();
}

// ---------------------------------------------------------------------------------------------
// Printing

TVdQtPrinter::TVdQtPrinter() = default;

// Members are destroyed in reverse order of declaration, so the painter goes before the printer it
// draws on. Keep m_painter declared after m_printer.
TVdQtPrinter::~TVdQtPrinter()
{
    if (m_painter && m_painter->isActive())
        m_painter->end();
}

std::unique_ptr<TVdQtPrinter> TVdQtPrinter::ToPdf(const QString &pdfFileName)
{
    auto printer = std::make_unique<TVdQtPrinter>();
    // The printer list is still empty and the active index -1 here; RefreshPrinters has to run
    // before BeginDoc will accept a document.
    printer->m_pdfFileName = pdfFileName;
    return printer;
}

QStringList TVdQtPrinter::RefreshPrinters()
{
    // Taken before the list is replaced, because m_active is an index into the old one. With {A,
    // B} and B active, a new list {B, C} moves the index from 1 to 0. An index of -1 gives an
    // empty name.
    const QString before = m_names.value(m_active);
    if (!m_pdfFileName.isEmpty()) {
        m_names = {QStringLiteral("PDF")};
    } else {
        m_names = QPrinterInfo::availablePrinterNames();
    }
    // The active printer stays when it is still there; else the system's default, else the first.
    int active = m_names.indexOf(before);
    if (active < 0 && m_pdfFileName.isEmpty())
        active = m_names.indexOf(QPrinterInfo::defaultPrinterName());
    if (active < 0 && !m_names.isEmpty())
        active = 0;
    SetActivePrinterIndex(active);
    return m_names;
}

void TVdQtPrinter::SetActivePrinterIndex(int index)
{
    // Ignored during a document, since the reset below would destroy the QPrinter that m_painter
    // is drawing on.
    if (Printing() || index == m_active)
        return;
    // An index outside the list becomes -1, meaning no printer, which BeginDoc refuses.
    m_active = index >= 0 && index < m_names.size() ? index : -1;
    // The QPrinter was set up for the former name; Printer() builds another on its next use.
    m_printer.reset();
}

QPrinter &TVdQtPrinter::Printer()
{
    // Made on first use and then kept, so the page size, the print dialog and the document all
    // work on the same QPrinter and choices made in the dialog reach the document.
    if (!m_printer) {
        // Page coordinates in pixels of 1/96 inch, as the screen's.
        m_printer = std::make_unique<QPrinter>(QPrinter::ScreenResolution);
        if (!m_pdfFileName.isEmpty()) {
            m_printer->setOutputFormat(QPrinter::PdfFormat);
            m_printer->setOutputFileName(m_pdfFileName);
        } else if (m_active >= 0) {
            m_printer->setPrinterName(m_names[m_active]);
        }
    }
    return *m_printer;
}

// Measures the printable area inside the margins, not the whole sheet: at 96 pixels per inch, 8
// printable inches give 768.
int TVdQtPrinter::PageWidth()
{
    return Printer().pageLayout().paintRectPixels(Printer().resolution()).width();
}

int TVdQtPrinter::PageHeight()
{
    return Printer().pageLayout().paintRectPixels(Printer().resolution()).height();
}

bool TVdQtPrinter::ShowPrintDialog()
{
    QPrintDialog dialog(&Printer());
    return dialog.exec() == QDialog::Accepted;
}

void TVdQtPrinter::BeginDoc()
{
    if (Printing())
        return;
    m_painter = std::make_unique<QPainter>();
    // The index is tested first, so no QPrinter is opened without an active printer. On failure
    // the painter is dropped before the raise, which leaves Printing() false and lets a later call
    // try again.
    if (m_active < 0 || !m_painter->begin(&Printer())) {
        m_painter.reset();
        throw EInvalidOperation(QStringLiteral("BeginDoc: yazıcı belgeyi başlatamadı."));
    }
}

bool TVdQtPrinter::Printing() const
{
    return m_painter && m_painter->isActive();
}

void TVdQtPrinter::EndDoc()
{
    // Does nothing when no document is open. Ending the painter is what completes the document.
    if (m_painter) {
        if (m_painter->isActive())
            m_painter->end();
        m_painter.reset();
    }
}

bool TVdQtPrinter::DrawText(const QRectF &rect, const QString &text, float fontSize, bool wordWrap,
                            Qt::Alignment horizontal, Qt::Alignment vertical)
{
    if (!Printing())
        return false;
    // The size is converted from pixels to points: 12 becomes 12 * 72 / 96 = 9. The lower limit of
    // 1 keeps zero and negative sizes from reaching Qt, which needs a point size above zero.
    QFont font = m_painter->font();
    // Sizes are in pixels of 1/96 inch, as on the screen.
    font.setPointSizeF(std::max(1.0, double(fontSize) * 72.0 / 96.0));
    // Save and restore keep this font, pen and opacity from carrying over into later drawing on
    // the same painter.
    m_painter->save();
    m_painter->setFont(font);
    m_painter->setPen(QColor(0xFF000000u));
    m_painter->setOpacity(1.0);
    m_painter->drawText(rect, int(horizontal | vertical) | (wordWrap ? Qt::TextWordWrap : 0), text);
    m_painter->restore();
    return true;
}

namespace {

// The one slot that Current, Set and the clean-up routine share; it returns a reference so that
// they can replace its content.
std::unique_ptr<IVdPrinter> &InstalledPrinter()
{
    static std::unique_ptr<IVdPrinter> printer;
    return printer;
}

} // namespace

IVdPrinter &TVdPrinter::Current()
{
    std::unique_ptr<IVdPrinter> &printer = InstalledPrinter();
    if (!printer) {
        printer = std::make_unique<TVdQtPrinter>();
        // The printer goes with the application object, not after it.
        static const bool cleanup = [] {
            // The static initialiser runs once per process, so the routine is not registered again
            // when Current rebuilds the printer after Set(nullptr).
            qAddPostRoutine([] { InstalledPrinter().reset(); });
            return true;
        }();
        (void)cleanup;
    }
    return *printer;
}

void TVdPrinter::Set(std::unique_ptr<IVdPrinter> printer)
{
    // Destroys the printer installed before, so a reference obtained earlier from Current() must
    // not be used after this.
    InstalledPrinter() = std::move(printer);
}

TvdPrinterServices::~TvdPrinterServices()
{
    // The printer is shared by the process: without this, an object destroyed in mid-document
    // would leave it printing, and TVdQtPrinter would ignore the next BeginDoc.
    if (FDocumentStarted) {
        FDocumentStarted = false;
        TVdPrinter::Current().EndDoc();
    }
}

void TvdPrinterServices::PrepareDoc()
{
    IVdPrinter &printer = TVdPrinter::Current();
    // The flag covers only a document this object started, so one begun by another service object
    // is not ended here.
    if (FDocumentStarted) {
        FDocumentStarted = false;
        printer.EndDoc();
    }
    const QStringList printers = printer.RefreshPrinters();
    if (printers.isEmpty())
        throw ENotSupportedException(QStringLiteral("PrepareDoc: kullanılabilir yazıcı bulunamadı."));
    // The name is looked up in the list just refreshed, ignoring case, so "pdf" finds "PDF". If
    // nothing matches, the printer chosen by RefreshPrinters stays active.
    if (!FDefaultPrinter.trimmed().isEmpty()) {
        for (int i = 0; i < printers.size(); ++i)
            if (printers[i].compare(FDefaultPrinter, Qt::CaseInsensitive) == 0) {
                printer.SetActivePrinterIndex(i);
                break;
            }
    }
    // Read last, because the page size depends on the printer chosen above.
    FPageWidth = printer.PageWidth();
    FPageHeight = printer.PageHeight();
}

void TvdPrinterServices::BeginDoc()
{
    // Must come before PrepareDoc, which would quietly end the running document instead of
    // raising.
    if (FDocumentStarted)
        throw EInvalidOperation(QStringLiteral("BeginDoc: belge zaten başlatılmış."));
    PrepareDoc();
    IVdPrinter &printer = TVdPrinter::Current();
    // Cancelling raises nothing: no document starts, the drawing routine is not run and
    // DocumentStarted() stays false.
    if (FShowPrinterDialog && !printer.ShowPrintDialog())
        return;
    printer.BeginDoc();
    // Set after the printer's BeginDoc, so a raise there leaves it false, and before the routine,
    // whose DrawText calls require it.
    FDocumentStarted = true;
    // With no routine named, or no hook to call it, the document stays open until the script calls
    // EndDoc.
    if (!FOnDrawContentProc.trimmed().isEmpty() && TVandrelRttiBridge::CallRoutineHook) {
        TVandrelRttiBridge::CallRoutineHook(FOnDrawContentProc);
        if (FDocumentStarted) // the routine may have ended it already
            EndDoc();
    }
}

void TvdPrinterServices::EndDoc()
{
    if (!FDocumentStarted)
        throw EInvalidOperation(QStringLiteral("EndDoc: başlatılmış belge yok."));
    TVdPrinter::Current().EndDoc();
    FDocumentStarted = false;
}

QString TvdPrinterServices::DrawText(int ALeft, int ATop, int ARight, int ABottom, const QString &AText,
                                     bool AWordWrapping, int AHorizontalAlign, int AVerticalAlign)
{
    IVdPrinter &printer = TVdPrinter::Current();
    // Both tests count: the flag says that this object began the document, Printing() that the
    // shared printer is still drawing one.
    if (!FDocumentStarted || !printer.Printing())
        throw EInvalidOperation(QStringLiteral("DrawText: önce BeginDoc çağrılmalıdır."));
    // The codes are fixed here; they equal the initial values of vdtCenter, vdtLeading and
    // vdtTrailing, but changing those properties does not alter this mapping.
    const auto horizontal = [](int a) {
        return a == 0 ? Qt::AlignHCenter : a == 2 ? Qt::AlignRight : Qt::AlignLeft;
    };
    const auto vertical = [](int a) { return a == 0 ? Qt::AlignVCenter : a == 2 ? Qt::AlignBottom : Qt::AlignTop; };
    // Built from two corners, not from a size: left 10 and right 110 give a width of 100.
    const QRectF rect(QPointF(ALeft, ATop), QPointF(ARight, ABottom));
    if (!printer.DrawText(rect, AText, FFontSize, AWordWrapping, horizontal(AHorizontalAlign),
                          vertical(AVerticalAlign)))
        throw EInvalidOperation(QStringLiteral("DrawText: yazıcı canvas'ı başlatılamadı."));
    return AText;
}
