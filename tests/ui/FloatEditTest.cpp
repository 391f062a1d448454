// A number edit that a script made, typed into through its window: a comma or a point is the
// decimal separator of the format settings (never dropped, which would make "12,5" a hundred
// and twenty-five), earlier thousands marks go, and a second separator is refused.

#include "UiScriptHost.h"

#include "Vd.NativeComponents.h"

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
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        TFormatSettings settings = TFormatSettings::Invariant();
        settings.DecimalSeparator = separator;
        settings.ThousandSeparator = separator == u'.' ? u',' : u'.';
        TFormatSettingsScope scope(settings);
        TUiScriptHost host;
        host.Run(QStringLiteral("var F: TForm; E: TvdEdit;\n"
                                "begin\n"
                                "  F := TForm.Create(nil);\n"
                                "  E := F.AddNewEdit(F, 'Price', '');\n"
                                "  E.VdTypeOfField := taFloat;\n"
                                "  F.Show;\n"
                                "  E.SetFocus;\n"
                                "  ShowMessage(F); ShowMessage(E);\n"
                                "end."));
        auto *form = host.Shown<TForm>(0);
        auto *edit = host.Shown<TvdEdit>(1);
        ASSERT_TRUE(form && edit);
        for (const Case &c : cases) {
            edit->SetText(QString());
            Type(form, QString::fromLatin1(c.typed));
            QString expected = QString::fromLatin1(c.underPoint);
            expected.replace(u'.', separator);
            EXPECT_EQ(edit->GetText(), expected) << c.typed << " with " << QString(separator).toStdString();
            double value = 0;
            EXPECT_TRUE(TryStrToFloat(edit->GetText(), value, settings)) << c.typed;
            EXPECT_DOUBLE_EQ(value, c.value) << c.typed;
            EXPECT_FALSE(edit->IsNull()) << c.typed;
        }
        TObject::Free(form);
        ProcessDeferred();
    }
}

} // namespace
