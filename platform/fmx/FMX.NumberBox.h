#pragma once
// TNumberBox: an edit that holds a number between Min and Max.

#include "FMX.Edit.h"

// Typing is limited to digits, a sign and the decimal separator; the typed number is taken
// when committed (Enter, leaving the box), clamped into Min..Max, and a text that is no number
// gives way to the current value. Up and Down step by HorzIncrement, Page Up and Page Down by
// VertIncrement. OnChange fires when Value changes.
class TNumberBox : public TEdit {
    Q_OBJECT
    Q_PROPERTY(double Value READ GetValue WRITE SetValue)
    Q_PROPERTY(double Min READ GetMin WRITE SetMin)
    Q_PROPERTY(double Max READ GetMax WRITE SetMax)
    Q_PROPERTY(double HorzIncrement READ GetHorzIncrement WRITE SetHorzIncrement)
    Q_PROPERTY(double VertIncrement READ GetVertIncrement WRITE SetVertIncrement)
    Q_PROPERTY(Fmx::TNumValueType ValueType READ GetValueType WRITE SetValueType)
    Q_PROPERTY(int DecimalDigits READ GetDecimalDigits WRITE SetDecimalDigits)

public:
    explicit TNumberBox(TComponent *owner = nullptr);

    double GetValue() const { return m_value; }
    void SetValue(double value);
    double GetMin() const { return m_min; }
    void SetMin(double v);
    double GetMax() const { return m_max; }
    void SetMax(double v);
    double GetHorzIncrement() const { return m_horzIncrement; }
    void SetHorzIncrement(double v) { m_horzIncrement = v; }
    double GetVertIncrement() const { return m_vertIncrement; }
    void SetVertIncrement(double v) { m_vertIncrement = v; }
    TNumValueType GetValueType() const { return m_valueType; }
    void SetValueType(TNumValueType t);
    int GetDecimalDigits() const { return m_decimalDigits; }
    void SetDecimalDigits(int d);

    Q_INVOKABLE void ValueInc() { SetValue(m_value + m_horzIncrement); }
    Q_INVOKABLE void ValueDec() { SetValue(m_value - m_horzIncrement); }

    void KeyDown(Word &key, QChar &keyChar, TShiftState shift) override;
    // The value as the box shows it.
    QString FormatValue(double value) const;

protected:
    void CommitChange() override;

private:
    double Normalised(double v) const;
    void ShowValue();

    double m_value = 0;
    double m_min = 0;
    double m_max = 100;
    double m_horzIncrement = 1;
    double m_vertIncrement = 5;
    TNumValueType m_valueType = TNumValueType::Integer;
    int m_decimalDigits = 2;
    bool m_showing = false;
};
