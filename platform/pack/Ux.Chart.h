#pragma once
// TUxChart: a chart of series of points (line, bar, pie, sized pie).
//
// Line, bar and pie series are drawn by Qt Charts: a QChart lives inside the control's
// graphics item. The sized pie (slices whose radius grows with their value as well as their
// angle) is not a Qt Charts kind and is drawn by the control itself. Changes to series and
// points are gathered and the chart is rebuilt once, after the current event (or at once with
// UpdateChart). A series of more than a thousand points is drawn from a thousand runs of
// neighbouring points (the largest of each, the sum for pies), and value labels only for up to
// two hundred points drawn: the points themselves are all kept.

#include "FMX.Controls.h"
#include "FMX.Graphics.h"
#include "Ux.Types.h"

#include <memory>
#include <vector>

class QBarCategoryAxis;
class QChart;
class TUxWheelCatcher;
class TUxChart;
class TUxChartSerie;

// What a point is made of, for adding many points at once.
struct TUxChartPointData {
    double Value = 0;
    QString XValueText;
    QString LegendText;
    TAlphaColor Color; // 0: the series' colour
};

// A point as scripts and code see it: made on first request, it reads and writes the series'
// own record of the point (series keep plain records, so many points cost no objects).
class TUxChartPoint : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(double YValue READ YValue WRITE SetYValue)
    Q_PROPERTY(QString XValueText READ XValueText WRITE SetXValueText)
    Q_PROPERTY(QString LegendText READ LegendText WRITE SetLegendText)
    Q_PROPERTY(TAlphaColor Color READ Color WRITE SetColor)

public:
    TUxChartPoint(TUxChartSerie &serie, int index) : m_serie(serie), m_index(index) {}

    double YValue() const { return Data().Value; }
    void SetYValue(double v);
    QString XValueText() const { return Data().XValueText; }
    void SetXValueText(const QString &text);
    QString LegendText() const { return Data().LegendText; }
    void SetLegendText(const QString &text);
    // 0 (the null colour) leaves the point the series' colour.
    TAlphaColor Color() const { return Data().Color; }
    void SetColor(TAlphaColor c);

private:
    TUxChartPointData &Data() const;
    void Changed() const;

    TUxChartSerie &m_serie;
    int m_index;
};

class TUxChartSerie : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(Ux::TUxChartSerieType ChartType READ ChartType WRITE SetChartType)
    Q_PROPERTY(QString LegendText READ LegendText WRITE SetLegendText)
    Q_PROPERTY(bool ShowInLegend READ ShowInLegend WRITE SetShowInLegend)
    Q_PROPERTY(bool LabelsVisible READ LabelsVisible WRITE SetLabelsVisible)
    Q_PROPERTY(TAlphaColor Color READ Color WRITE SetColor)
    Q_PROPERTY(int PointCount READ PointCount)

public:
    explicit TUxChartSerie(TUxChart &chart);
    ~TUxChartSerie() override;

    TUxChartSerieType ChartType() const { return m_type; }
    void SetChartType(TUxChartSerieType type);
    QString LegendText() const { return m_legendText; }
    void SetLegendText(const QString &text);
    // The series' own legend: for pies, a list of the slices.
    bool ShowInLegend() const { return m_showInLegend; }
    void SetShowInLegend(bool show);
    // Each point shows its value.
    bool LabelsVisible() const { return m_labelsVisible; }
    void SetLabelsVisible(bool visible);
    TAlphaColor Color() const { return m_color; }
    void SetColor(TAlphaColor c);

    int PointCount() const { return int(m_data.size()); }
    // Raises EListError out of range.
    Q_INVOKABLE TUxChartPoint *Points(int index) const;
    // The point's record, without making its object; index must be in range.
    const TUxChartPointData &PointData(int index) const { return m_data[std::size_t(index)]; }
    Q_INVOKABLE TUxChartPoint *AddPoint(double value, const QString &xValueText = {});
    Q_INVOKABLE void ClearPoints();
    // Appends the points in order, with one change for all of them.
    void AddPoints(std::vector<TUxChartPointData> &&points);

private:
    friend class TUxChartPoint;
    TUxChart &m_chart;
    std::vector<TUxChartPointData> m_data;
    mutable std::vector<std::unique_ptr<TUxChartPoint>> m_points; // made on request
    TUxChartSerieType m_type = TUxChartSerieType::cstBar;
    QString m_legendText;
    bool m_showInLegend = false;
    bool m_labelsVisible = false;
    TAlphaColor m_color;
};

class TUxChartSeries : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(int Count READ Count)

public:
    explicit TUxChartSeries(TUxChart &chart) : m_chart(chart) {}

    int Count() const { return int(m_series.size()); }
    // Items and Delete raise EListError out of range; At answers nullptr there.
    Q_INVOKABLE TUxChartSerie *Items(int index) const;
    TUxChartSerie *At(int index) const
    {
        return index >= 0 && index < Count() ? m_series[std::size_t(index)].get() : nullptr;
    }
    Q_INVOKABLE TUxChartSerie *Add();
    Q_INVOKABLE void Delete(int index);
    Q_INVOKABLE void Clear();

private:
    TUxChart &m_chart;
    std::vector<std::unique_ptr<TUxChartSerie>> m_series;
};

class TUxChartTitle : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString Text READ Text WRITE SetText)
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)

public:
    explicit TUxChartTitle(TUxChart &chart) : m_chart(chart) {}
    QString Text() const { return m_text; }
    void SetText(const QString &text);
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

private:
    TUxChart &m_chart;
    QString m_text;
    bool m_visible = true;
};

class TUxChartLegend : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(bool Visible READ Visible WRITE SetVisible)

public:
    explicit TUxChartLegend(TUxChart &chart) : m_chart(chart) {}
    // The chart's legend: a list of the series.
    bool Visible() const { return m_visible; }
    void SetVisible(bool visible);

private:
    TUxChart &m_chart;
    bool m_visible = true;
};

class TUxChartInteraction : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(bool Panning READ Panning WRITE SetPanning)
    Q_PROPERTY(Ux::TUxChartScaleMode ScaleMode READ ScaleMode WRITE SetScaleMode)

public:
    // Dragging moves the plot of line and bar charts.
    bool Panning() const { return m_panning; }
    void SetPanning(bool on) { m_panning = on; }
    // The direction in which ZoomIn and ZoomOut scale the plot.
    TUxChartScaleMode ScaleMode() const { return m_scaleMode; }
    void SetScaleMode(TUxChartScaleMode mode) { m_scaleMode = mode; }

private:
    bool m_panning = false;
    TUxChartScaleMode m_scaleMode = TUxChartScaleMode::csmNone;
};

// How loaders format the values they show.
class TUxChartLoadOptions : public TPersistent {
    Q_OBJECT
    Q_PROPERTY(QString ValueFormatType READ ValueFormatType WRITE SetValueFormatType)
    Q_PROPERTY(QString ValueFormat READ ValueFormat WRITE SetValueFormat)

public:
    explicit TUxChartLoadOptions(TUxChart &chart) : m_chart(chart) {}
    QString ValueFormatType() const { return m_formatType; }
    void SetValueFormatType(const QString &type);
    // A FormatFloat pattern, used when the format type is "float".
    QString ValueFormat() const { return m_format; }
    void SetValueFormat(const QString &format);
    QString FormatValue(double value) const;

private:
    TUxChart &m_chart;
    QString m_formatType = QStringLiteral("float");
    QString m_format = QStringLiteral("#0.00");
};

class TUxChart : public TControl {
    Q_OBJECT
    Q_PROPERTY(TUxChartSeries *Series READ Series)
    Q_PROPERTY(TUxChartTitle *Title READ Title)
    Q_PROPERTY(TUxChartLegend *Legend READ Legend)
    Q_PROPERTY(TUxChartInteraction *Interaction READ Interaction)
    Q_PROPERTY(TUxChartLoadOptions *DefaultLoadOptions READ DefaultLoadOptions)

public:
    explicit TUxChart(TComponent *owner = nullptr);
    ~TUxChart() override;

    TUxChartSeries *Series() const { return m_series.get(); }
    TUxChartTitle *Title() const { return m_title.get(); }
    TUxChartLegend *Legend() const { return m_legend.get(); }
    TUxChartInteraction *Interaction() const { return m_interaction.get(); }
    TUxChartLoadOptions *DefaultLoadOptions() const { return m_loadOptions.get(); }

    // Replaces the series with one bar series of sample values.
    Q_INVOKABLE void InitSample();
    // Rebuilds the drawing now when something changed.
    Q_INVOKABLE void UpdateChart();
    // Scales the plot by the interaction's scale mode (nothing with csmNone); the wheel does too.
    Q_INVOKABLE void ZoomIn();
    Q_INVOKABLE void ZoomOut();

    // The Qt chart behind line, bar and pie series (hidden while a sized pie is shown).
    QChart *Chart() const { return m_chart; }
    // A default colour for the n-th point or series.
    static TAlphaColor PaletteColor(int n);

    // Called by the series, points and settings when they change.
    void Changed();

protected:
    void Paint(QPainter &painter) override;
    void GeometryChanged() override;
    void MouseDown(TMouseButton button, TShiftState shift, float x, float y) override;
    void MouseMove(TShiftState shift, float x, float y) override;
    void MouseUp(TMouseButton button, TShiftState shift, float x, float y) override;

private:
    void Rebuild();
    void LayOut();
    void FitCategoryLabels(QBarCategoryAxis &axis);
    // Adds the series' Qt series and counts the legend entries it shows.
    void BuildQtSeries(const TUxChartSerie &serie, int index, QStringList &categories, bool &hasAxes,
                       int &legendEntries);
    const TUxChartSerie *SizedPie() const;
    void PaintSizedPie(QPainter &painter, const TUxChartSerie &serie);
    void Zoom(double factor);

    QChart *m_chart; // a child of the control's item
    TUxWheelCatcher *m_wheel = nullptr; // likewise
    std::unique_ptr<TUxChartSeries> m_series;
    std::unique_ptr<TUxChartTitle> m_title;
    std::unique_ptr<TUxChartLegend> m_legend;
    std::unique_ptr<TUxChartInteraction> m_interaction;
    std::unique_ptr<TUxChartLoadOptions> m_loadOptions;
    bool m_dirty = false;
    bool m_rebuildQueued = false;
    bool m_panningNow = false;
    QPointF m_lastPan;
};
