#include "Ux.Chart.h"

#include "System.SysUtils.Format.h"
#include "System.SysUtils.h"
#include "Ux.WheelCatcher.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QFontMetricsF>
#include <QGraphicsLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPainterPath>
#include <QPieSeries>
#include <QPieSlice>
#include <QStackedBarSeries>
#include <QValueAxis>

#include <cmath>
#include <map>
#include <numbers>

namespace {

// Legends of more entries than this are laid out in a column beside the plot.
constexpr int kLegendRowEntries = 3;
// Bars of more colours than this are listed in the legend once, as their series.
constexpr std::size_t kMaxColourEntries = 24;
// The height of an entry of the sized pie's legend.
constexpr double kSizedPieLegendRow = 20;

} // namespace

// ---------------------------------------------------------------------------------------------
// Points, series and settings: each change asks the chart for a rebuild.

TUxChartPointData &TUxChartPoint::Data() const
{
    return m_serie.m_data[std::size_t(m_index)];
}

void TUxChartPoint::Changed() const
{
    m_serie.m_chart.Changed();
}

void TUxChartPoint::SetYValue(double v)
{
    Data().Value = v;
    Changed();
}

void TUxChartPoint::SetXValueText(const QString &text)
{
    Data().XValueText = text;
    Changed();
}

void TUxChartPoint::SetLegendText(const QString &text)
{
    Data().LegendText = text;
    Changed();
}

void TUxChartPoint::SetColor(TAlphaColor c)
{
    Data().Color = c;
    Changed();
}

TUxChartSerie::TUxChartSerie(TUxChart &chart) : m_chart(chart) {}

TUxChartSerie::~TUxChartSerie() = default;

void TUxChartSerie::SetChartType(TUxChartSerieType type)
{
    m_type = type;
    m_chart.Changed();
}

void TUxChartSerie::SetLegendText(const QString &text)
{
    m_legendText = text;
    m_chart.Changed();
}

void TUxChartSerie::SetShowInLegend(bool show)
{
    m_showInLegend = show;
    m_chart.Changed();
}

void TUxChartSerie::SetLabelsVisible(bool visible)
{
    m_labelsVisible = visible;
    m_chart.Changed();
}

void TUxChartSerie::SetColor(TAlphaColor c)
{
    m_color = c;
    m_chart.Changed();
}

TUxChartPoint *TUxChartSerie::Points(int index) const
{
    CheckListIndex(index, PointCount());
    std::unique_ptr<TUxChartPoint> &point = m_points[std::size_t(index)];
    if (!point)
        point = MakeHeld<TUxChartPoint>(const_cast<TUxChartSerie &>(*this), index);
    return point.get();
}

TUxChartPoint *TUxChartSerie::AddPoint(double value, const QString &xValueText)
{
    m_data.push_back({value, xValueText, {}, {}});
    m_points.emplace_back();
    m_chart.Changed();
    return Points(PointCount() - 1);
}

void TUxChartSerie::AddPoints(std::vector<TUxChartPointData> &&points)
{
    if (m_data.empty())
        m_data = std::move(points);
    else
        m_data.insert(m_data.end(), std::make_move_iterator(points.begin()), std::make_move_iterator(points.end()));
    m_points.resize(m_data.size());
    m_chart.Changed();
}

void TUxChartSerie::ClearPoints()
{
    m_points.clear();
    m_data.clear();
    m_chart.Changed();
}

TUxChartSerie *TUxChartSeries::Items(int index) const
{
    CheckListIndex(index, Count());
    return m_series[std::size_t(index)].get();
}

TUxChartSerie *TUxChartSeries::Add()
{
    m_series.push_back(MakeHeld<TUxChartSerie>(m_chart));
    m_series.back()->SetLegendText(QStringLiteral("Serie %1").arg(Count()));
    m_chart.Changed();
    return m_series.back().get();
}

void TUxChartSeries::Delete(int index)
{
    CheckListIndex(index, Count());
    m_series.erase(m_series.begin() + index);
    m_chart.Changed();
}

void TUxChartSeries::Clear()
{
    m_series.clear();
    m_chart.Changed();
}

void TUxChartTitle::SetText(const QString &text)
{
    m_text = text;
    m_chart.Changed();
}

void TUxChartTitle::SetVisible(bool visible)
{
    m_visible = visible;
    m_chart.Changed();
}

void TUxChartLegend::SetVisible(bool visible)
{
    m_visible = visible;
    m_chart.Changed();
}

void TUxChartLoadOptions::SetValueFormatType(const QString &type)
{
    m_formatType = type;
    m_chart.Changed();
}

void TUxChartLoadOptions::SetValueFormat(const QString &format)
{
    m_format = format;
    m_chart.Changed();
}

QString TUxChartLoadOptions::FormatValue(double value) const
{
    if (SameText(m_formatType, QStringLiteral("float")) && !m_format.isEmpty())
        return FormatFloat(m_format, value);
    return FloatToStr(value);
}

// ---------------------------------------------------------------------------------------------
// Chart

TUxChart::TUxChart(TComponent *owner)
    : TControl(owner),
      m_chart(new QChart(Item())),
      m_series(MakeHeld<TUxChartSeries>(*this)),
      m_title(MakeHeld<TUxChartTitle>(*this)),
      m_legend(MakeHeld<TUxChartLegend>(*this)),
      m_interaction(MakeHeld<TUxChartInteraction>()),
      m_loadOptions(MakeHeld<TUxChartLoadOptions>(*this))
{
    // The control takes the mouse; the chart only draws, without animations, so a grab shows
    // the final picture.
    m_chart->setAcceptedMouseButtons(Qt::NoButton);
    m_chart->setAcceptHoverEvents(false);
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->setBackgroundRoundness(0);
    m_wheel = new TUxWheelCatcher(*this, [this](QPointF, QPoint angle, Qt::KeyboardModifiers) {
        if (m_interaction->ScaleMode() == TUxChartScaleMode::csmNone || angle.y() == 0)
            return false;
        angle.y() > 0 ? ZoomIn() : ZoomOut();
        return true;
    });
    m_wheel->setZValue(1); // over the chart, which would take the wheel otherwise
    SetBounds(0, 0, 300, 300);
    Changed();
}

// The chart goes with the control's item. As it goes, Qt takes it off that item; where the
// control was hidden, the chart, no longer hidden with it, would be shown and its legend laid out
// on parts the chart has already freed. Hidden on its own first, it stays hidden.
TUxChart::~TUxChart()
{
    m_chart->setVisible(false);
}

TAlphaColor TUxChart::PaletteColor(int n)
{
    static constexpr std::uint32_t palette[] = {0xFF4E79A7, 0xFFF28E2B, 0xFFE15759, 0xFF76B7B2, 0xFF59A14F,
                                                0xFFEDC948, 0xFFB07AA1, 0xFFFF9DA7, 0xFF9C755F, 0xFFBAB0AC};
    return TAlphaColor(palette[std::size_t(n) % std::size(palette)]);
}

void TUxChart::Changed()
{
    m_dirty = true;
    Repaint();
    if (m_rebuildQueued)
        return;
    m_rebuildQueued = true;
    // One rebuild for all the changes of this event.
    QMetaObject::invokeMethod(this, [this] { GuardedCall([this] { UpdateChart(); }); }, Qt::QueuedConnection);
}

void TUxChart::UpdateChart()
{
    m_rebuildQueued = false;
    // Laid out while hidden (on a page not shown), the chart keeps texts cut to nothing: it is
    // built when it is first painted.
    if (!m_dirty || !IsVisibleInTree())
        return;
    m_dirty = false;
    Rebuild();
}

void TUxChart::InitSample()
{
    m_series->Clear();
    TUxChartSerie *serie = m_series->Add();
    serie->SetLegendText(QStringLiteral("Sample"));
    serie->SetLabelsVisible(true);
    static const char *months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun"};
    static const double values[] = {12, 19, 7, 15, 22, 17};
    for (int i = 0; i < 6; ++i)
        serie->AddPoint(values[i], QString::fromLatin1(months[i]))->SetLegendText(QString::fromLatin1(months[i]));
    m_title->SetText(QStringLiteral("Sample"));
}

const TUxChartSerie *TUxChart::SizedPie() const
{
    for (int i = 0; i < m_series->Count(); ++i)
        if (m_series->At(i)->ChartType() == TUxChartSerieType::cstSizedPie)
            return m_series->At(i);
    return nullptr;
}

void TUxChart::Rebuild()
{
    m_chart->removeAllSeries();
    for (QAbstractAxis *axis : m_chart->axes())
        m_chart->removeAxis(axis), delete axis;
    m_chart->setGeometry(LocalRect());
    m_chart->setTitle(m_title->Visible() ? m_title->Text() : QString());
    if (SizedPie()) {
        m_chart->setVisible(false); // drawn by Paint
        Repaint();
        return;
    }
    m_chart->setVisible(true);
    QStringList categories;
    bool hasAxes = false;
    bool pieLegend = false;
    int entries = 0; // of the legend
    for (int i = 0; i < m_series->Count(); ++i) {
        const TUxChartSerie &serie = *m_series->At(i);
        BuildQtSeries(serie, i, categories, hasAxes, entries);
        pieLegend = pieLegend || (serie.ChartType() == TUxChartSerieType::cstPie && serie.ShowInLegend());
    }
    if (hasAxes) {
        auto *x = new QBarCategoryAxis;
        x->append(categories);
        auto *y = new QValueAxis;
        y->setLabelFormat(QStringLiteral("%.1f"));
        m_chart->addAxis(x, Qt::AlignBottom);
        m_chart->addAxis(y, Qt::AlignLeft);
        double low = 0, high = 0;
        for (QAbstractSeries *s : m_chart->series()) {
            if (s->type() == QAbstractSeries::SeriesTypePie)
                continue;
            s->attachAxis(x);
            s->attachAxis(y);
        }
        for (int i = 0; i < m_series->Count(); ++i)
            for (int p = 0; p < m_series->At(i)->PointCount(); ++p) {
                low = std::min(low, m_series->At(i)->PointData(p).Value);
                high = std::max(high, m_series->At(i)->PointData(p).Value);
            }
        y->setRange(low, high > low ? high * 1.05 : low + 1);
        y->applyNiceNumbers();
    }
    // The chart's legend lists the series; a pie's own legend lists its slices. Qt shows both
    // in one legend, so it shows when either is asked for.
    QLegend *legend = m_chart->legend();
    legend->setVisible(m_legend->Visible() || pieLegend);
    // A few entries fit in a row under the plot; more go into a column beside it, where each
    // label has the room it needs rather than a share of the width.
    legend->setAlignment(entries > kLegendRowEntries ? Qt::AlignRight : Qt::AlignBottom);
    LayOut();
    if (hasAxes)
        if (auto *x = qobject_cast<QBarCategoryAxis *>(m_chart->axes(Qt::Horizontal).value(0)))
            FitCategoryLabels(*x);
    Repaint();
}

// Lays the title, axes and legend out now rather than at a later layout event, so what is drawn
// next (a grab included) is complete.
void TUxChart::LayOut()
{
    if (QGraphicsLayout *layout = m_chart->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

// Category labels wider than their share of the axis would be cut short ("Koli ba..."): they
// are turned aslant, or upright where aslant is still too wide, so each shows its whole text.
void TUxChart::FitCategoryLabels(QBarCategoryAxis &axis)
{
    const QStringList categories = axis.categories();
    if (categories.isEmpty())
        return;
    const QFontMetricsF metrics(axis.labelsFont());
    double widest = 0;
    for (const QString &text : categories)
        widest = std::max(widest, metrics.horizontalAdvance(text));
    // Aslant a label needs the width of its text and line height over the square root of two;
    // upright, only its line height. Where not even that fits, Qt's level labels stay.
    const double share = m_chart->plotArea().width() / double(categories.size()) - 8;
    int angle = 0;
    if (widest > share && (widest + metrics.height()) * std::numbers::sqrt2 / 2 <= share)
        angle = -45;
    else if (widest > share && metrics.height() <= share)
        angle = -90;
    if (axis.labelsAngle() == angle)
        return;
    axis.setLabelsAngle(angle);
    LayOut();
}

namespace {

// Series longer than this are drawn from one point of each of this many runs of neighbours
// (the largest of a run, or for pies the run's sum): no chart area shows more apart, and the
// drawing of every point would take the window away for seconds.
constexpr int kMaxDrawnPoints = 1000;
// Value labels are drawn for at most this many points; more would cover each other.
constexpr int kMaxLabelledPoints = 200;

struct TDrawnPoint {
    int Index;    // the point whose label and colour stand for the run
    double Value; // the run's largest value, or its sum for pies
};

std::vector<TDrawnPoint> DrawnPoints(const TUxChartSerie &serie, bool sum)
{
    const int n = serie.PointCount();
    std::vector<TDrawnPoint> drawn;
    if (n <= kMaxDrawnPoints) {
        drawn.reserve(std::size_t(n));
        for (int p = 0; p < n; ++p)
            drawn.push_back({p, serie.PointData(p).Value});
        return drawn;
    }
    drawn.reserve(kMaxDrawnPoints);
    for (int run = 0; run < kMaxDrawnPoints; ++run) {
        const int first = int(qint64(n) * run / kMaxDrawnPoints), last = int(qint64(n) * (run + 1) / kMaxDrawnPoints);
        TDrawnPoint point{first, serie.PointData(first).Value};
        double total = 0;
        for (int p = first; p < last; ++p) {
            const double v = serie.PointData(p).Value;
            total += std::max(0.0, v);
            if (v > point.Value)
                point = {p, v};
        }
        if (sum)
            point = {first, total};
        drawn.push_back(point);
    }
    return drawn;
}

} // namespace

void TUxChart::BuildQtSeries(const TUxChartSerie &serie, int index, QStringList &categories, bool &hasAxes,
                             int &legendEntries)
{
    const TAlphaColor base = serie.Color().Value ? serie.Color() : PaletteColor(index);
    auto pointText = [](const TUxChartPointData &p, int n) {
        return !p.XValueText.isEmpty() ? p.XValueText : QString::number(n + 1);
    };
    const bool pie = serie.ChartType() == TUxChartSerieType::cstPie || serie.ChartType() == TUxChartSerieType::cstSizedPie;
    const std::vector<TDrawnPoint> drawn = DrawnPoints(serie, pie);
    const int count = int(drawn.size());
    const bool labels = serie.LabelsVisible() && count <= kMaxLabelledPoints;
    if (!pie)
        for (int d = int(categories.size()); d < count; ++d)
            categories << pointText(serie.PointData(drawn[std::size_t(d)].Index), drawn[std::size_t(d)].Index);

    switch (serie.ChartType()) {
    case TUxChartSerieType::cstLine: {
        auto *line = new QLineSeries;
        line->setName(serie.LegendText());
        line->setColor(AlphaColorToQColor(base));
        line->setPointsVisible(count <= kMaxLabelledPoints);
        QList<QPointF> xy;
        xy.reserve(count);
        for (int d = 0; d < count; ++d)
            xy.append(QPointF(d, drawn[std::size_t(d)].Value));
        line->replace(xy);
        for (int d = 0; d < count; ++d)
            if (const TAlphaColor c = serie.PointData(drawn[std::size_t(d)].Index).Color; c.Value)
                line->setPointConfiguration(d, QXYSeries::PointConfiguration::Color, AlphaColorToQColor(c));
        line->setPointLabelsVisible(labels);
        line->setPointLabelsFormat(QStringLiteral("@yPoint"));
        m_chart->addSeries(line);
        ++legendEntries;
        hasAxes = true;
        break;
    }
    case TUxChartSerieType::cstBar: {
        // Bars of their own colour go into sets of one colour each, stacked, so every bar keeps
        // its colour.
        struct TColourSet {
            QList<qreal> Values;
            int Bars = 0, FirstPoint = -1;
        };
        std::map<std::uint32_t, TColourSet> sets;
        std::vector<std::uint32_t> order;
        for (int d = 0; d < count; ++d) {
            const int p = drawn[std::size_t(d)].Index;
            const TAlphaColor own = serie.PointData(p).Color;
            const std::uint32_t c = own.Value ? own.Value : base.Value;
            auto it = sets.find(c);
            if (it == sets.end()) {
                it = sets.emplace(c, TColourSet{QList<qreal>(count, 0), 0, p}).first;
                order.push_back(c);
            }
            it->second.Values[d] = drawn[std::size_t(d)].Value;
            ++it->second.Bars;
        }
        QAbstractBarSeries *bars = order.size() > 1 ? static_cast<QAbstractBarSeries *>(new QStackedBarSeries)
                                                    : static_cast<QAbstractBarSeries *>(new QBarSeries);
        if (order.empty()) {
            auto *set = new QBarSet(serie.LegendText());
            set->setColor(AlphaColorToQColor(base));
            bars->append(set);
        }
        // One colour: the legend names the series. A few: it shows a swatch per colour, named by
        // its bar, or by the series for the bars of the series' own colour or a colour shared.
        // Many: the series once, by its first colour.
        const bool entryPerColour = order.size() > 1 && order.size() <= kMaxColourEntries;
        for (std::uint32_t c : order) {
            const TColourSet &colourSet = sets[c];
            QString name = serie.LegendText();
            if (entryPerColour && c != base.Value && colourSet.Bars == 1) {
                const TUxChartPointData &point = serie.PointData(colourSet.FirstPoint);
                name = !point.LegendText.isEmpty() ? point.LegendText : pointText(point, colourSet.FirstPoint);
            }
            auto *set = new QBarSet(name);
            set->setColor(AlphaColorToQColor(TAlphaColor(c)));
            set->setBorderColor(AlphaColorToQColor(TAlphaColor(c)));
            set->append(colourSet.Values);
            bars->append(set);
        }
        bars->setName(serie.LegendText());
        bars->setLabelsVisible(labels && order.size() <= 1);
        bars->setLabelsFormat(QStringLiteral("@value"));
        m_chart->addSeries(bars);
        if (entryPerColour) {
            legendEntries += int(order.size());
        } else {
            const auto markers = m_chart->legend()->markers(bars);
            for (int m = 1; m < markers.size(); ++m)
                markers[m]->setVisible(false);
            ++legendEntries;
        }
        hasAxes = true;
        break;
    }
    case TUxChartSerieType::cstPie:
    case TUxChartSerieType::cstSizedPie: {
        auto *pie = new QPieSeries;
        pie->setName(serie.LegendText());
        for (int d = 0; d < count; ++d) {
            const int p = drawn[std::size_t(d)].Index;
            const TUxChartPointData &point = serie.PointData(p);
            const double value = drawn[std::size_t(d)].Value;
            const QString label = !point.LegendText.isEmpty() ? point.LegendText : pointText(point, p);
            QPieSlice *slice = pie->append(label, std::max(0.0, value));
            slice->setColor(AlphaColorToQColor(point.Color.Value ? point.Color : PaletteColor(p)));
            slice->setLabel(labels ? label + QStringLiteral(": ") + m_loadOptions->FormatValue(value) : label);
            slice->setLabelVisible(labels);
        }
        // Labels outside the slices need room beside the pie.
        if (labels)
            pie->setPieSize(0.45);
        m_chart->addSeries(pie);
        const auto markers = m_chart->legend()->markers(pie);
        for (QLegendMarker *marker : markers)
            marker->setVisible(serie.ShowInLegend());
        if (serie.ShowInLegend())
            legendEntries += count;
        break;
    }
    }
}

void TUxChart::GeometryChanged()
{
    TControl::GeometryChanged();
    m_chart->setGeometry(LocalRect());
    if (m_wheel)
        m_wheel->Resized();
}

void TUxChart::Paint(QPainter &painter)
{
    painter.fillRect(LocalRect(), Qt::white);
    if (m_dirty && !m_rebuildQueued)
        Changed(); // changed while hidden
    if (const TUxChartSerie *pie = SizedPie(); pie && !m_chart->isVisible())
        PaintSizedPie(painter, *pie);
}

// Slices take angles by their share of the total, like a pie, and reach out in proportion to
// their value against the largest, so large values stand out in both ways.
void TUxChart::PaintSizedPie(QPainter &painter, const TUxChartSerie &serie)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF area = LocalRect().adjusted(8, 8, -8, -8);
    QFont font = TFont().ToQFont();
    if (m_title->Visible() && !m_title->Text().isEmpty()) {
        QFont bold = font;
        bold.setBold(true);
        bold.setPixelSize(font.pixelSize() + 3);
        painter.setFont(bold);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.left(), area.top(), area.width(), 24), Qt::AlignCenter, m_title->Text());
        area.setTop(area.top() + 28);
    }
    double total = 0, largest = 0;
    for (int p = 0; p < serie.PointCount(); ++p) {
        const double v = std::max(0.0, serie.PointData(p).Value);
        total += v;
        largest = std::max(largest, v);
    }
    const bool legend = serie.ShowInLegend() && serie.PointCount() > 0;
    const QFontMetricsF metrics(font);
    auto legendText = [&serie](int p) {
        const TUxChartPointData &point = serie.PointData(p);
        return !point.LegendText.isEmpty() ? point.LegendText : point.XValueText;
    };
    // The legend column is as wide as its widest label (a swatch and gaps beside it), up to
    // two fifths of the chart; a label still wider is shortened with an ellipsis.
    double legendWidth = 0;
    if (legend) {
        const int listed = std::min(serie.PointCount(), int(area.height() / kSizedPieLegendRow) + 1);
        for (int p = 0; p < listed; ++p)
            legendWidth = std::max(legendWidth, metrics.horizontalAdvance(legendText(p)));
        legendWidth = std::min(area.width() * 0.4, std::ceil(legendWidth) + 32);
    }
    const QRectF plot(area.left(), area.top(), area.width() - legendWidth, area.height());
    if (total <= 0 || plot.width() <= 8 || plot.height() <= 8)
        return;
    painter.setFont(font);
    const std::vector<TDrawnPoint> drawn = DrawnPoints(serie, true);
    if (drawn.size() < std::size_t(serie.PointCount())) { // runs of slices: their sums
        largest = 0;
        for (const TDrawnPoint &d : drawn)
            largest = std::max(largest, d.Value);
    }
    // The slices around a centre at the origin, of radius 1 for the largest value; the picture
    // they make is then scaled to fit the plot and its middle put in the plot's middle (slices
    // of unequal reach leave the pie's own centre off the middle of what is drawn).
    struct TSlice {
        QPainterPath Path;
        double Start, Sweep, Reach;
    };
    std::vector<TSlice> slices;
    slices.reserve(drawn.size());
    QRectF bounds;
    double start = 90; // from twelve o'clock, clockwise
    for (const TDrawnPoint &d : drawn) {
        const double v = std::max(0.0, d.Value);
        const double sweep = 360.0 * v / total;
        const double r = 0.35 + 0.65 * v / largest;
        QPainterPath path(QPointF(0, 0));
        path.arcTo(QRectF(-r, -r, 2 * r, 2 * r), start, -sweep);
        path.closeSubpath();
        bounds = bounds.united(path.boundingRect());
        slices.push_back({path, start, sweep, r});
        start -= sweep;
    }
    if (bounds.width() <= 0 || bounds.height() <= 0)
        return;
    const double scale = std::min((plot.width() - 8) / bounds.width(), (plot.height() - 8) / bounds.height());
    QTransform place;
    place.translate(plot.center().x() - bounds.center().x() * scale, plot.center().y() - bounds.center().y() * scale);
    place.scale(scale, scale);
    const QPointF centre = place.map(QPointF(0, 0));
    for (std::size_t i = 0; i < slices.size(); ++i) {
        const TSlice &slice = slices[i];
        const int p = drawn[i].Index;
        const TUxChartPointData &point = serie.PointData(p);
        painter.setPen(QPen(Qt::white, 1.5));
        painter.setBrush(AlphaColorToQColor(point.Color.Value ? point.Color : PaletteColor(p)));
        painter.drawPath(place.map(slice.Path));
        if (serie.LabelsVisible() && slice.Sweep > 12) {
            const double mid = (slice.Start - slice.Sweep / 2) * std::numbers::pi / 180;
            const QPointF at = centre + QPointF(std::cos(mid), -std::sin(mid)) * (slice.Reach * scale * 0.62);
            painter.setPen(Qt::white);
            painter.drawText(QRectF(at.x() - 40, at.y() - 10, 80, 20), Qt::AlignCenter, m_loadOptions->FormatValue(drawn[i].Value));
        }
    }
    if (legend) {
        double y = plot.top() + 4;
        for (int p = 0; p < serie.PointCount() && y < area.bottom(); ++p, y += kSizedPieLegendRow) {
            const TUxChartPointData &point = serie.PointData(p);
            painter.fillRect(QRectF(plot.right() + 6, y + 4, 12, 12),
                             AlphaColorToQColor(point.Color.Value ? point.Color : PaletteColor(p)));
            painter.setPen(Qt::black);
            const double width = legendWidth - 26;
            painter.drawText(QRectF(plot.right() + 24, y, width, kSizedPieLegendRow), Qt::AlignLeft | Qt::AlignVCenter,
                             metrics.elidedText(legendText(p), Qt::ElideRight, width));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Interaction

void TUxChart::MouseDown(TMouseButton button, TShiftState shift, float x, float y)
{
    TControl::MouseDown(button, shift, x, y);
    m_panningNow = m_interaction->Panning() && m_chart->isVisible();
    m_lastPan = QPointF(x, y);
}

void TUxChart::MouseMove(TShiftState shift, float x, float y)
{
    TControl::MouseMove(shift, x, y);
    if (!m_panningNow)
        return;
    const QPointF d = QPointF(x, y) - m_lastPan;
    m_lastPan = QPointF(x, y);
    m_chart->scroll(-d.x(), d.y());
}

void TUxChart::MouseUp(TMouseButton button, TShiftState shift, float x, float y)
{
    TControl::MouseUp(button, shift, x, y);
    m_panningNow = false;
}

void TUxChart::Zoom(double factor)
{
    if (m_interaction->ScaleMode() == TUxChartScaleMode::csmNone || !m_chart->isVisible())
        return;
    QRectF area = m_chart->plotArea();
    const QPointF centre = area.center();
    if (m_interaction->ScaleMode() == TUxChartScaleMode::csmHorizontal)
        area.setWidth(area.width() / factor);
    else
        area.setHeight(area.height() / factor);
    area.moveCenter(centre);
    m_chart->zoomIn(area);
}

void TUxChart::ZoomIn()
{
    Zoom(1.25);
}

void TUxChart::ZoomOut()
{
    Zoom(0.8);
}
