#include "uAppDialogs.h"

#include "FMX.Forms.h"

#include <QApplication>
#include <QAbstractButton>
#include <QEventLoop>
#include <QGuiApplication>
#include <QGraphicsView>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QWindow>

#include <utility>

namespace {

// The program's window, for the questions to stand on (centred on it, not on the screen).
QWidget *ProgramWindow()
{
    if (TCommonCustomForm *main = Application()->MainForm())
        if (QWidget *view = main->View(); view && view->window()->isVisible())
            return view->window();
    return QApplication::activeWindow();
}

// Holds every other window's input while a question is up, as a modal box does, without
// making the box modal in the toolkit's sense: the toolkit drops a window system's close meant
// for a window a modal box blocks, and a close of the program's window (its frame button, the
// session ending) must reach it while the stop question is up. A press elsewhere brings the
// question forward, and so does another window of the program taking the focus (activated by
// the window system, or brought forward by the program): the question stays above them all and
// keeps the keyboard.
class TQuestionInputHold : public QObject {
public:
    explicit TQuestionInputHold(QWidget *question) : m_question(question)
    {
        qApp->installEventFilter(this);
        // After the change under way is done (a form brought forward activates the forms it
        // brings one after the other).
        connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *window) {
            if (window && m_question && window != m_question->windowHandle())
                QMetaObject::invokeMethod(this, &TQuestionInputHold::BringForward, Qt::QueuedConnection);
        });
    }
    ~TQuestionInputHold() override { qApp->removeEventFilter(this); }

    void BringForward()
    {
        if (!m_question || !m_question->isVisible())
            return;
        m_question->raise();
        m_question->activateWindow();
    }

protected:
    bool eventFilter(QObject *target, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::TouchBegin:
            if (Outside(target)) {
                BringForward();
                return true;
            }
            return false;
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::ContextMenu:
            return Outside(target);
        default:
            return false;
        }
    }

private:
    bool Outside(QObject *target) const
    {
        if (!m_question)
            return false;
        if (auto *widget = qobject_cast<QWidget *>(target))
            return widget->window() != m_question;
        if (auto *window = qobject_cast<QWindow *>(target))
            return window != m_question->windowHandle();
        return false;
    }

    QPointer<QWidget> m_question;
};

class TQtAppDialogs : public IAppDialogs {
public:
    void ShowMessage(const QString &AText) override
    {
        QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Vandrel"), AText, QMessageBox::Ok);
        box.button(QMessageBox::Ok)->setText(QStringLiteral("Tamam"));
        box.exec();
    }

    void AskWarningYesNo(const QString &AText, std::function<void(bool AYes)> AOnResult) override
    {
        auto *box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Vandrel"), AText,
                                    QMessageBox::Yes | QMessageBox::No);
        // The shell's questions are Turkish, and so are their answers, whatever the toolkit's
        // language.
        box->button(QMessageBox::Yes)->setText(QStringLiteral("Evet"));
        box->button(QMessageBox::No)->setText(QStringLiteral("Hayır"));
        box->setDefaultButton(QMessageBox::No);
        box->setAttribute(Qt::WA_DeleteOnClose);
        QObject::connect(box, &QMessageBox::finished, box, [box, AOnResult] {
            if (AOnResult)
                AOnResult(box->clickedButton() == box->button(QMessageBox::Yes));
        });
        m_open.removeAll(nullptr);
        m_open << box;
        box->open();
    }

    bool AskStopScript(const QString &AText) override
    {
        // On the program's window, and held up by no modality of the toolkit (see
        // TQuestionInputHold): a close of the program's window still reaches it, and the close
        // takes the question down (EndStopQuestion).
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Vandrel"), AText, QMessageBox::NoButton,
                        ProgramWindow());
        QAbstractButton *stop = box.addButton(QStringLiteral("Durdur"), QMessageBox::DestructiveRole);
        QPushButton *wait = box.addButton(QStringLiteral("Bekle"), QMessageBox::RejectRole);
        box.setDefaultButton(wait);
        box.setEscapeButton(wait);
        box.setWindowModality(Qt::NonModal);
        QEventLoop loop;
        QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
        const TQuestionInputHold hold(&box);
        m_stopQuestion = &box;
        box.show();
        box.raise();
        box.activateWindow();
        if (box.isVisible())
            loop.exec();
        m_stopQuestion = nullptr;
        return box.clickedButton() == stop;
    }

    void EndStopQuestion() override
    {
        if (m_stopQuestion)
            m_stopQuestion->done(QDialog::Rejected); // no button clicked: not "Durdur"
    }

    void DismissQuestions() override
    {
        for (const QPointer<QMessageBox> &box : std::exchange(m_open, {}))
            if (box)
                box->reject();
    }

private:
    QList<QPointer<QMessageBox>> m_open;
    QPointer<QMessageBox> m_stopQuestion;
};

IAppDialogs *g_dialogs = nullptr;

} // namespace

IAppDialogs &TAppDialogs::Get()
{
    static TQtAppDialogs system;
    return g_dialogs ? *g_dialogs : system;
}

void TAppDialogs::Set(IAppDialogs *ADialogs)
{
    g_dialogs = ADialogs;
}
