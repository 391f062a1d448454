#include "uAppDialogs.h"

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include <utility>

namespace {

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
        QMessageBox box(QMessageBox::Warning, QStringLiteral("Vandrel"), AText);
        QAbstractButton *stop = box.addButton(QStringLiteral("Durdur"), QMessageBox::DestructiveRole);
        QPushButton *wait = box.addButton(QStringLiteral("Bekle"), QMessageBox::RejectRole);
        box.setDefaultButton(wait);
        box.setEscapeButton(wait);
        box.exec();
        return box.clickedButton() == stop;
    }

    void DismissQuestions() override
    {
        for (const QPointer<QMessageBox> &box : std::exchange(m_open, {}))
            if (box)
                box->reject();
    }

private:
    QList<QPointer<QMessageBox>> m_open;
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
