#include "Vd.NativeComponents.h"

#include "System.JSON.h"
#include "System.SysUtils.h"

#include <cmath>

#include <nlohmann/json.hpp>

namespace {

TUxChartSerieType SerieTypeOf(TVdChartType type)
{
    switch (type) {
    case TVdChartType::vdCLine: return TUxChartSerieType::cstLine;
    case TVdChartType::vdCPie: return TUxChartSerieType::cstPie;
    case TVdChartType::vdCSizedPie: return TUxChartSerieType::cstSizedPie;
    default: return TUxChartSerieType::cstBar;
    }
}

bool IsPie(TVdChartType type)
{
    return type == TVdChartType::vdCPie || type == TVdChartType::vdCSizedPie;
}

[[noreturn]] void JsonError(const QString &text)
{
    throw EConvertError(QStringLiteral("vdLoadDataFromJSONStr: ") + text);
}

// Reads chart points straight from the parser's events, without a document tree. The points
// are the elements of the array that is the whole text, or of the first "data" member of an
// object when that is an array. A number is a point; an object is a point whose value is its
// value member (named, else its first numeric member in the first object read), whose label is
// its label member and whose colour is its "color" member, each the member's first occurrence.
// The whole text is parsed before anything is reported, so bad text is reported as such even
// after a point that would have failed; of the points' errors the first is kept.
class TChartJsonReader {
public:
    using json = nlohmann::json;
    static constexpr int MaxDepth = TJSONValue::MaxDepth;

    TChartJsonReader(const QString &valueMember, const QString &labelMember, qint64 textBytes)
        : m_valueMember(TJSONValue::Utf8Of(valueMember).toStdString()), m_valueName(valueMember),
          m_labelMember(TJSONValue::Utf8Of(labelMember).toStdString()),
          m_budget(TJSONValue::MemoryBudget(textBytes))
    {
    }

    std::vector<TUxChartPointData> Points;
    QString Error;
    bool PointsFound = false;
    bool TooDeep = false;
    bool TooCostly = false; // the points would take more than the readers' memory budget
    bool TooLarge = false;  // more values than the readers take (TJSONValue::MaxNodes)

    bool null() { return Scalar(TMember::Other, 0, "null"); }
    bool boolean(bool v) { return Scalar(TMember::Other, 0, v ? "true" : "false"); }
    bool number_integer(json::number_integer_t v) { return Scalar(TMember::Number, double(v), std::to_string(v)); }
    bool number_unsigned(json::number_unsigned_t v) { return Scalar(TMember::Number, double(v), std::to_string(v)); }
    bool number_float(json::number_float_t v, const json::string_t &text) { return Scalar(TMember::Number, v, text); }
    bool string(json::string_t &v) { return Scalar(TMember::String, 0, v); }
    bool binary(json::binary_t &) { return false; }
    bool key(json::string_t &k)
    {
        if (m_depth == 1 && m_rootIsObject)
            m_dataKey = !m_dataSeen && k == "data";
        else if (m_depth == m_pointsDepth + 1 && m_inObjectPoint)
            m_key = k;
        return true;
    }
    bool start_object(std::size_t) { return Open(true); }
    bool start_array(std::size_t) { return Open(false); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }
    bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
    struct TMember {
        enum Kind { Number, String, Other, Container } kind;
        std::string key;
        double number;
        std::string text;
    };

    bool Collecting() const { return Error.isEmpty(); }

    // A value at the depth of the points is a point; inside an object point, a member.
    bool Counted()
    {
        TooLarge = TooLarge || ++m_values > TJSONValue::MaxNodes;
        return !TooLarge;
    }

    bool Scalar(TMember::Kind kind, double number, const std::string &text)
    {
        if (!Counted())
            return false;
        if (m_depth == 0) {
            return true; // a scalar as the whole text: no points
        } else if (m_depth == 1 && m_rootIsObject) {
            if (m_dataKey)
                m_dataSeen = true; // "data" that is no array
            m_dataKey = false;
        } else if (m_depth == m_pointsDepth && Collecting()) {
            if (kind == TMember::Number)
                AddPoint(number, QString::number(Points.size() + 1));
            else
                Fail(QStringLiteral("desteklenmeyen öğe türü (öğe %1).").arg(Points.size()));
        } else if (m_depth == m_pointsDepth + 1 && m_inObjectPoint && Collecting()) {
            AddMember({kind, m_key, number, text});
        }
        return !TooCostly;
    }

    bool Open(bool object)
    {
        if (!Counted())
            return false;
        if (m_depth >= MaxDepth) {
            TooDeep = true;
            return false;
        }
        if (m_depth == 0) {
            m_rootIsObject = object;
            if (!object) {
                m_pointsDepth = 1;
                PointsFound = true;
            }
        } else if (m_depth == 1 && m_rootIsObject && m_dataKey) {
            m_dataSeen = true;
            m_dataKey = false;
            if (!object) {
                m_pointsDepth = 2;
                PointsFound = true;
            }
        } else if (m_depth == m_pointsDepth && Collecting()) {
            if (object) {
                m_inObjectPoint = true;
                m_members.clear();
            } else {
                Fail(QStringLiteral("desteklenmeyen öğe türü (öğe %1).").arg(Points.size()));
            }
        } else if (m_depth == m_pointsDepth + 1 && m_inObjectPoint && Collecting()) {
            AddMember({TMember::Container, m_key, 0, {}});
        }
        ++m_depth;
        return !TooCostly;
    }

    bool Close()
    {
        --m_depth;
        if (m_depth == m_pointsDepth && m_inObjectPoint) {
            m_inObjectPoint = false;
            if (Collecting())
                ObjectPoint();
        } else if (m_depth == m_pointsDepth - 1) {
            m_pointsDepth = -1; // the points' array ends: later arrays are no points
        }
        return true;
    }

    const TMember *Find(const std::string &key) const
    {
        for (const TMember &m : m_members)
            if (m.key == key)
                return &m;
        return nullptr;
    }

    void ObjectPoint()
    {
        const qsizetype index = qsizetype(Points.size());
        if (m_valueMember.empty()) {
            for (const TMember &m : m_members)
                if (m.kind == TMember::Number) {
                    m_valueMember = m.key;
                    m_valueName = TJSONValue::TextOf(m.key);
                    break;
                }
            if (m_valueMember.empty())
                return Fail(QStringLiteral("sayısal değer alanı bulunamadı."));
        }
        const TMember *value = Find(m_valueMember);
        double number = 0;
        bool ok = false;
        if (value && value->kind == TMember::Number)
            number = value->number, ok = true;
        else if (value && value->kind == TMember::String)
            number = TJSONValue::TextOf(value->text).toDouble(&ok);
        if (!ok || !std::isfinite(number))
            return Fail(QStringLiteral("\"%1\" alanı sayısal değil (öğe %2).").arg(m_valueName).arg(index));
        QString label = QString::number(index + 1);
        if (!m_labelMember.empty())
            if (const TMember *m = Find(m_labelMember))
                label = TJSONValue::TextOf(m->text);
        TAlphaColor color;
        if (const TMember *m = Find(kColor))
            color = TVdChart::ColorByName(TJSONValue::TextOf(m->text));
        AddPoint(number, std::move(label), color);
    }

    // Counts bytes the points and an object point's members take against the budget: a value of
    // two bytes of text ("0,") would otherwise make a point of some hundred.
    void Charge(qint64 bytes)
    {
        m_cost += bytes;
        TooCostly = TooCostly || m_cost > m_budget;
    }
    template <typename T>
    void Grown(const std::vector<T> &items, std::size_t before)
    {
        if (items.capacity() != before)
            Charge(TJSONValue::HeapBytes(qint64(items.capacity() * sizeof(T)))
                   - (before ? TJSONValue::HeapBytes(qint64(before * sizeof(T))) : 0));
    }
    void AddMember(TMember member)
    {
        const std::size_t before = m_members.capacity();
        Charge(qint64(member.key.capacity() > 15 ? member.key.capacity() : 0)
               + qint64(member.text.capacity() > 15 ? member.text.capacity() : 0));
        m_members.push_back(std::move(member));
        Grown(m_members, before);
    }

    void AddPoint(double value, QString label, TAlphaColor color = {})
    {
        const std::size_t before = Points.capacity();
        Charge(TJSONValue::TextHeapBytes(label.size()));
        TUxChartPointData &point = Points.emplace_back();
        Grown(Points, before);
        point.Value = value;
        point.LegendText = label;
        point.XValueText = std::move(label);
        point.Color = color;
    }

    void Fail(const QString &message) { Error = message; }

    inline static const std::string kColor = "color";
    std::string m_valueMember;
    QString m_valueName;
    std::string m_labelMember;
    int m_depth = 0;
    int m_pointsDepth = -1;
    bool m_rootIsObject = false;
    bool m_dataKey = false;
    bool m_dataSeen = false;
    bool m_inObjectPoint = false;
    std::string m_key;
    std::vector<TMember> m_members;
    qint64 m_cost = 0;
    qint64 m_values = 0;
    const qint64 m_budget;
};

// The field kinds a value can be read from.
bool IsNumericField(const TField &field)
{
    switch (field.DataType()) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint:
    case TFieldType::ftFMTBcd:
    case TFieldType::ftLongWord:
    case TFieldType::ftShortint:
    case TFieldType::ftByte:
    case TFieldType::ftExtended:
    case TFieldType::ftSingle:
        return true;
    default:
        return false;
    }
}

// A field named by a property, when the trimmed name is not empty and the field exists.
TField *NamedField(const TDataSet &source, const QString &name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? nullptr : source.FindField(trimmed);
}

} // namespace

TVdChart::TVdChart(TComponent *owner) : TUxChart(owner)
{
    DefaultLoadOptions()->SetValueFormatType(QStringLiteral("float"));
    DefaultLoadOptions()->SetValueFormat(QStringLiteral("#0.0"));
}

TAlphaColor TVdChart::ColorByName(const QString &name)
{
    static const struct {
        const char *Name;
        std::uint32_t Color;
    } colors[] = {
        {"clGreen", 0xFF008000},       {"clRed", 0xFFFF0000},   {"clYellow", 0xFFFFFF00}, {"clBlue", 0xFF0000FF},
        {"clYellowGreen", 0xFF9ACD32}, {"clAzure", 0xFFF0FFFF}, {"clTomato", 0xFFFF6347}, {"clPurple", 0xFF800080},
        {"clPink", 0xFFFFC0CB},        {"clGold", 0xFFFFD700},  {"clPeru", 0xFFCD853F},   {"clOrange", 0xFFFFA500},
    };
    for (const auto &c : colors)
        if (name.compare(QLatin1StringView(c.Name), Qt::CaseInsensitive) == 0)
            return TAlphaColor(c.Color);
    return TAlphaColor(0xFFF0FFFF);
}

void TVdChart::SetChartType(TVdChartType value)
{
    FChartType = value;
    const bool pie = IsPie(value);
    for (int i = 0; i < Series()->Count(); ++i) {
        TUxChartSerie *serie = Series()->Items(i);
        serie->SetChartType(SerieTypeOf(value));
        serie->SetShowInLegend(pie);
    }
    Legend()->SetVisible(!pie);
    Repaint();
}

// One new series in place of all the old ones, with the points given.
void TVdChart::ReplaceSeries(std::vector<TUxChartPointData> &&points, const QString &legendText)
{
    Series()->Clear();
    TUxChartSerie *serie = Series()->Add();
    serie->SetLegendText(legendText);
    serie->AddPoints(std::move(points));
}

void TVdChart::vdLoadDataFromJSONStr(const QString &json)
{
    const QByteArray utf8 = TJSONValue::Utf8Of(json);
    auto reading = std::make_unique<TChartJsonReader>(FChartItemsValue.trimmed(), FXAxisText.trimmed(), utf8.size());
    TChartJsonReader &reader = *reading;
    const bool parsed = !TJSONValue::HoldsNul(std::string_view(utf8.constData(), size_t(utf8.size())))
                        && nlohmann::json::sax_parse(utf8.constBegin(), utf8.constEnd(), &reader);
    if (reader.TooCostly || reader.TooLarge) {
        const bool tooLarge = reader.TooLarge;
        reading.reset();
        if (utf8.size() >= TJSONValue::LargeTextBytes)
            TJSONValue::ReleaseFreedMemory();
        JsonError(TJSONValue::ParseErrorText(tooLarge ? TJSONValue::ParseError::TooLarge : TJSONValue::ParseError::TooCostly));
    }
    if (reader.TooDeep)
        JsonError(TJSONValue::ParseErrorText(TJSONValue::ParseError::TooDeep));
    if (!parsed)
        JsonError(QStringLiteral("geçersiz JSON verisi."));
    if (!reader.PointsFound)
        JsonError(QStringLiteral("kök değer bir dizi veya data dizisi olmalıdır."));
    if (!reader.Error.isEmpty()) {
        // The old series is gone once the points are read: the new one keeps those before the
        // failing point.
        ReplaceSeries(std::move(reader.Points), QString());
        Repaint();
        JsonError(reader.Error);
    }

    ReplaceSeries(std::move(reader.Points), FChartItemText);
    TUxChartSerie *serie = Series()->Items(0);
    serie->SetChartType(SerieTypeOf(FChartType));
    serie->SetLabelsVisible(true);
    const bool pie = IsPie(FChartType);
    serie->SetShowInLegend(pie);
    Legend()->SetVisible(!pie);
    Title()->SetText(FChartTitle);
    Repaint();
}

void TVdChart::vdLoadDataFromDataset(TDataSet *source)
{
    if (!source || !source->Active())
        throw EArgumentException(QStringLiteral("vdLoadDataFromDataset: açık bir dataset gereklidir."));
    TField *colorField = source->FindField(QStringLiteral("color"));
    TField *valueField = NamedField(*source, FChartItemsValue);
    TField *labelField = NamedField(*source, FXAxisText);
    for (int i = 0; !valueField && i < source->FieldCount(); ++i)
        if (IsNumericField(*source->Fields(i)))
            valueField = source->Fields(i);
    if (!valueField)
        throw EArgumentException(QStringLiteral("vdLoadDataFromDataset: sayısal değer alanı bulunamadı."));

    std::vector<TUxChartPointData> points;
    points.reserve(std::size_t(source->RecordCount()));
    const QString legendText = FChartItemText.trimmed().isEmpty() ? valueField->DisplayLabel() : FChartItemText;
    try {
        // The controls come back whatever happens while the records are read.
        const TDataSetControlsOff controlsOff(*source);
        source->First();
        for (int n = 1; !source->Eof(); ++n, source->Next()) {
            if (valueField->IsNull())
                continue; // skipped, but counted for the labels that follow
            TUxChartPointData point;
            point.Value = valueField->AsFloat();
            point.XValueText = labelField ? labelField->AsString() : QString::number(n);
            point.LegendText = point.XValueText;
            if (colorField && !colorField->IsNull())
                point.Color = ColorByName(colorField->AsString());
            points.push_back(std::move(point));
        }
    } catch (...) {
        // A record that cannot be read ends the load: the new series keeps the points before it.
        ReplaceSeries(std::move(points), legendText);
        Repaint();
        throw;
    }

    ReplaceSeries(std::move(points), legendText);
    SetChartType(FChartType);
    Title()->SetText(FChartTitle);
    Repaint();
}

void TVdChart::SetInteractionPanning(bool state)
{
    Interaction()->SetPanning(state);
}

void TVdChart::SetInteractionScaleMode(int type)
{
    if (type < 0 || type > 2)
        throw EArgumentOutOfRangeException(QStringLiteral("SetInteractionScaleMode: geçersiz ölçekleme modu: %1").arg(type));
    Interaction()->SetScaleMode(TUxChartScaleMode(type));
}
