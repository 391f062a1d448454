// A number edit that a script made (the native edit and the pro edit), typed into through its
// window: a comma or a point is the decimal separator of the format settings (never dropped, which would make "12,5" a hundred
// and twenty-five), earlier thousands marks go, and a second separator is refused.

#include "UiScriptHost.h"

#include "Vd.NativeComponents.h"
#include "Vd.ProComponents.h"

#include "FMX.Forms.h"
#include "System.SysUtils.Format.h"

#include <QGraphicsView>
#include <QKeyEvent>

namespace {

void Type(TForm *form, const QString &text)
{
    for (QChar c : text) {
        int key = 0;
        if (c.isDigit())
            key = Qt::Key_0 + c.digitValue();
        else if (c == u',')
            key = Qt::Key_Comma;
        else if (c == u'.')
            key = Qt::Key_Period;
        else if (c == u'-')
            key = Qt::Key_Minus;
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(form->View(), &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(form->View(), &up);
    }
}

TEST(FloatEdit, ACommaOrAPointTypedIsTheDecimalSeparatorUnderEitherFormat)
{
    struct Case {
        const char *typed;
        const char *underPoint; // the text with "." as the separator
        double value;
    } const cases[] = {
        {"12,5", "12.5", 12.5},
        {"12.5", "12.5", 12.5},
        {"-3,75", "-3.75", -3.75},
        {"1.234,5", "1234.5", 1234.5},    // a thousands point, a decimal comma
        {"1,234.5", "1234.5", 1234.5},    // a thousands comma, a decimal point
        {"1.234.567,8", "1234567.8", 1234567.8},
        {"12.5,", "12.5", 12.5},          // the number has its separator: the second mark is refused
        {"12,5.3", "12.53", 12.53},
    };
    // The script making each edit, shown as the form and then the edit.
    const QString scripts[] = {
        QStringLiteral("var F: TForm; E: TvdEdit;\n"
                       "begin\n"
                       "  F := TForm.Create(nil);\n"
                       "  E := F.AddNewEdit(F, 'Price', '');\n"
                       "  E.VdTypeOfField := taFloat;\n"
                       "  F.Show;\n"
                       "  E.SetFocus;\n"
                       "  ShowMessage(F); ShowMessage(E);\n"
                       "end."),
        QStringLiteral("var F: TForm; E: TVdProEdit;\n"
                       "begin\n"
                       "  F := TForm.Create(nil);\n"
                       "  E := F.AddNewProEdit(F, 'Price', '');\n"
                       "  E.VdTypeOfField := 3;\n"
                       "  F.Show;\n"
                       "  E.SetFocus;\n"
                       "  ShowMessage(F); ShowMessage(E);\n"
                       "end."),
    };
    for (const QString &script : scripts) {
        for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
            TFormatSettings settings = TFormatSettings::Invariant();
            settings.DecimalSeparator = separator;
            settings.ThousandSeparator = separator == u'.' ? u',' : u'.';
            TFormatSettingsScope scope(settings);
            TUiScriptHost host;
            host.Run(script);
            auto *form = host.Shown<TForm>(0);
            auto *edit = host.Shown<TvdEdit>(1);
            auto *proEdit = host.Shown<TVdProEdit>(1);
            ASSERT_TRUE(form && (edit || proEdit)) << script.toStdString();
            for (const Case &c : cases) {
                if (proEdit && c.typed[0] == '-')
                    continue; // the pro edit's filter takes no sign
                const QString kind = edit ? QStringLiteral("TvdEdit") : QStringLiteral("TVdProEdit");
                if (edit)
                    edit->SetText(QString());
                else
                    proEdit->SetText(QString());
                Type(form, QString::fromLatin1(c.typed));
                const QString text = edit ? edit->GetText() : proEdit->GetText();
                QString expected = QString::fromLatin1(c.underPoint);
                expected.replace(u'.', separator);
                EXPECT_EQ(text, expected) << kind.toStdString() << ": " << c.typed << " with "
                                          << QString(separator).toStdString();
                double value = 0;
                EXPECT_TRUE(TryStrToFloat(text, value, settings)) << c.typed;
                EXPECT_DOUBLE_EQ(value, c.value) << c.typed;
                EXPECT_FALSE(edit ? edit->IsNull() : proEdit->IsNull()) << kind.toStdString() << ": " << c.typed;
            }
            TObject::Free(form);
            ProcessDeferred();
        }
    }
}

} // namespace
