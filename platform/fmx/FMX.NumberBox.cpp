/*
 * Keeps a number and the text of the edit in step, in both directions. SetValue and the limit and
 * type setters pass the value through Normalised, and ShowValue writes it out as text.
 * CommitChange goes the other way and reads the typed text back into m_value. The m_showing flag
 * tells the two apart, so a commit raised by ShowValue's own SetText is not parsed again.
 */
#include "FMX.NumberBox.h"

#include "System.SysUtils.Format.h"

#include <QLineEdit>

#include <cmath>

TNumberBox::TNumberBox(TComponent *owner) : TEdit(owner)
{
    SetKeyboardType(TVirtualKeyboardType::NumberPad);
    TextSettings()->SetHorzAlign(TTextAlign::Center);
    SetFilterChar(QStringLiteral("0123456789-+.,"));
    ShowValue();
}

double TNumberBox::Normalised(double v) const
{
    // NaN would slip through std::clamp because its comparisons all fail. Infinities also end at
    // Min, even the positive one.
    if (!std::isfinite(v))
        v = m_min;
    if (m_valueType == TNumValueType::Integer)
        v = std::round(v);
    return std::clamp(v, m_min, m_max);
}

QString TNumberBox::FormatValue(double value) const
{
    if (m_valueType == TNumValueType::Integer)
        return QString::number(qint64(std::llround(value)));
    QString text = QString::number(value, 'f', m_decimalDigits);
    return text.replace(QLatin1Char('.'), FormatSettings().DecimalSeparator);
}

void TNumberBox::ShowValue()
{
    m_showing = true;
    SetText(FormatValue(m_value)); // commits: OnChange fires when the text changes
    m_showing = false;
}

void TNumberBox::SetValue(double value)
{
    value = Normalised(value);
    if (value == m_value && GetText() == FormatValue(value))
        return;
    m_value = value;
    ShowValue();
}

void TNumberBox::SetMin(double v)
{
    m_min = v;
    // Max follows a Min raised above it, since std::clamp needs Min <= Max: from 0..100,
    // SetMin(150) gives 150..150.
    m_max = std::max(m_max, v);
    SetValue(m_value);
}

void TNumberBox::SetMax(double v)
{
    m_max = v;
    m_min = std::min(m_min, v);
    SetValue(m_value);
}

void TNumberBox::SetValueType(TNumValueType t)
{
    m_valueType = t;
    SetValue(m_value);
    ShowValue();
}

void TNumberBox::SetDecimalDigits(int d)
{
    m_decimalDigits = std::clamp(d, 0, 15);
    ShowValue();
}

void TNumberBox::CommitChange()
{
    if (!m_showing) {
        QString typed = GetText().trimmed();
        // A comma counts as a decimal point too, so "1,5" reads as 1.5.
        typed.replace(FormatSettings().DecimalSeparator, QLatin1Char('.')).replace(QLatin1Char(','), QLatin1Char('.'));
        bool ok = false;
        const double parsed = typed.toDouble(&ok);
        const double value = ok ? Normalised(parsed) : m_value;
        m_value = value;
        if (GetText() != FormatValue(value)) {
            ShowValue();
            // ShowValue's SetText commits again with m_showing set, and that inner call reaches
            // TEdit::CommitChange.
            return;
        }
    }
    TEdit::CommitChange();
}

void TNumberBox::KeyDown(Word &key, QChar &keyChar, TShiftState shift)
{
    TEdit::KeyDown(key, keyChar, shift);
    double step = 0;
    switch (key) {
    case vkUp: step = m_horzIncrement; break;
    case vkDown: step = -m_horzIncrement; break;
    case vkPrior: step = m_vertIncrement; break;
    case vkNext: step = -m_vertIncrement; break;
    default: return;
    }
    key = 0;
    keyChar = QChar();
    if (!GetReadOnly())
        SetValue(m_value + step);
}
