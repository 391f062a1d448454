// TPathData and the SVG path text it reads and writes.

#include "FMX.Graphics.h"

#include <QTransform>

#include <QtMath>

#include <cmath>

namespace {

// Reads the numbers and commands of SVG path text one at a time.
class TSvgTokens {
public:
    // Only a reference to the text is kept, so the string must outlive this object.
    explicit TSvgTokens(const QString &text) : m_text(text) {}

    void SkipSeparators()
    {
        // Commas count as blanks, so "1,2", "1 2" and "1 , 2" read alike.
        while (m_pos < m_text.size() && (m_text[m_pos].isSpace() || m_text[m_pos] == u','))
            ++m_pos;
    }
    bool AtEnd()
    {
        SkipSeparators();
        return m_pos >= m_text.size();
    }
    bool NextIsCommand()
    {
        SkipSeparators();
        // The letter e is left out because it belongs to exponents. Other unknown letters pass
        // here and are refused by the parser's switch.
        return m_pos < m_text.size() && m_text[m_pos].isLetter() && m_text[m_pos] != u'e' && m_text[m_pos] != u'E';
    }
    // Reads without a bounds check: call it only right after NextIsCommand returned true.
    QChar Command() { return m_text[m_pos++]; }
    bool NextIsNumber()
    {
        SkipSeparators();
        if (m_pos >= m_text.size())
            return false;
        const QChar c = m_text[m_pos];
        // Looks at the first character only; a lone "-" passes here and is refused by Number.
        return c.isDigit() || c == u'-' || c == u'+' || c == u'.';
    }
    // A number as SVG writes it ("-1.5e3", ".5.5" is two numbers).
    bool Number(double &value)
    {
        if (!NextIsNumber())
            return false;
        const qsizetype start = m_pos;
        // A sign is accepted only at the start, so in "10-5" the minus ends the first number and
        // begins the second.
        if (m_text[m_pos] == u'-' || m_text[m_pos] == u'+')
            ++m_pos;
        bool dot = false, digits = false;
        while (m_pos < m_text.size()) {
            const QChar c = m_text[m_pos];
            if (c.isDigit()) {
                digits = true;
            } else if (c == u'.' && !dot) {
                // A second dot falls to the break below and starts the next number: ".5.5" gives
                // 0.5 and 0.5.
                dot = true;
            } else {
                break;
            }
            ++m_pos;
        }
        if (digits && m_pos < m_text.size() && (m_text[m_pos] == u'e' || m_text[m_pos] == u'E')) {
            qsizetype e = m_pos + 1;
            if (e < m_text.size() && (m_text[e] == u'-' || m_text[e] == u'+'))
                ++e;
            // The exponent is consumed only if a digit follows it; otherwise the e stays unread
            // and the number ends before it.
            if (e < m_text.size() && m_text[e].isDigit()) {
                m_pos = e;
                while (m_pos < m_text.size() && m_text[m_pos].isDigit())
                    ++m_pos;
            }
        }
        bool ok = false;
        value = m_text.mid(start, m_pos - start).toDouble(&ok);
        // At least one digit is required, so "." or "-" fails. The position may already have moved
        // by then, which is fine because the parser gives up on a failure.
        return ok && digits;
    }
    // An arc flag: a single 0 or 1, which may run into the next number.
    bool Flag(bool &flag)
    {
        SkipSeparators();
        if (m_pos >= m_text.size() || (m_text[m_pos] != u'0' && m_text[m_pos] != u'1'))
            return false;
        // Takes exactly one character. In "0110" two flags read 0 and 1 and leave 10 for the
        // coordinate, where Number would have swallowed all four.
        flag = m_text[m_pos++] == u'1';
        return true;
    }

private:
    const QString &m_text;
    qsizetype m_pos = 0;
};

// An SVG elliptical arc from the current point to end, as cubic curves (endpoint to centre
// parametrisation).
void ArcTo(QPainterPath &path, double rx, double ry, double rotation, bool large, bool sweep, QPointF end)
{
    const QPointF start = path.currentPosition();
    rx = std::abs(rx);
    ry = std::abs(ry);
    // No ellipse can be built from a zero radius or between equal points, and the divisions below
    // need radii other than zero.
    if (rx == 0 || ry == 0 || start == end) {
        path.lineTo(end);
        return;
    }
    const double phi = qDegreesToRadians(rotation);
    const double cosPhi = std::cos(phi), sinPhi = std::sin(phi);
    const double dx = (start.x() - end.x()) / 2, dy = (start.y() - end.y()) / 2;
    // Half the way from end to start, turned into the ellipse's own axes, where the centre can be
    // found without the rotation.
    const double x1 = cosPhi * dx + sinPhi * dy, y1 = -sinPhi * dx + cosPhi * dy;
    const double lambda = (x1 * x1) / (rx * rx) + (y1 * y1) / (ry * ry);
    // Above 1 the radii are too small to reach both points, so both grow in proportion. From (0,0)
    // to (10,0) with radius 3, lambda is 25/9 and the radius becomes 5, a half circle.
    if (lambda > 1) {
        rx *= std::sqrt(lambda);
        ry *= std::sqrt(lambda);
    }
    const double num = rx * rx * ry * ry - rx * rx * y1 * y1 - ry * ry * x1 * x1;
    const double den = rx * rx * y1 * y1 + ry * ry * x1 * x1;
    // Rounding can push the quotient slightly below zero when the radii only just reach; the limit
    // keeps the root from giving NaN.
    double factor = den == 0 ? 0 : std::sqrt(std::max(0.0, num / den));
    // Two ellipses pass through both points; the sign chooses the centre that fits the two flags.
    if (large == sweep)
        factor = -factor;
    const double cx1 = factor * rx * y1 / ry, cy1 = -factor * ry * x1 / rx;
    const double cx = cosPhi * cx1 - sinPhi * cy1 + (start.x() + end.x()) / 2;
    const double cy = sinPhi * cx1 + cosPhi * cy1 + (start.y() + end.y()) / 2;
    auto angle = [](double ux, double uy, double vx, double vy) {
        // Signed angle from the first vector to the second, between -pi and pi.
        return std::atan2(ux * vy - uy * vx, ux * vx + uy * vy);
    };
    const double theta1 = angle(1, 0, (x1 - cx1) / rx, (y1 - cy1) / ry);
    double delta = angle((x1 - cx1) / rx, (y1 - cy1) / ry, (-x1 - cx1) / rx, (-y1 - cy1) / ry);
    // The sign has to follow the sweep flag, where positive is clockwise on the screen. With sweep
    // set, -pi/2 becomes 3pi/2, the long way round.
    if (!sweep && delta > 0)
        delta -= 2 * M_PI;
    else if (sweep && delta < 0)
        delta += 2 * M_PI;
    // One cubic per quarter turn at most.
    const int segments = std::max(1, int(std::ceil(std::abs(delta) / (M_PI / 2))));
    // Equal parts of at most a quarter turn: a sweep of 2.4 radians gives two segments of 1.2.
    const double step = delta / segments;
    // Length of the control arms that makes a cubic follow a circular arc, relative to the radius:
    // about 0.5523 for a quarter turn. It takes the sign of the step, so arcs in both directions
    // work.
    const double k = 4.0 / 3.0 * std::tan(step / 4);
    auto point = [&](double t, double ox, double oy) {
        const double px = rx * std::cos(t) + ox, py = ry * std::sin(t) + oy;
        // Turns a point on the unrotated ellipse by phi and moves it to the centre found above.
        return QPointF(cosPhi * px - sinPhi * py + cx, sinPhi * px + cosPhi * py + cy);
    };
    double t = theta1;
    for (int i = 0; i < segments; ++i) {
        const double t2 = t + step;
        // Control points on the tangents at both ends of the segment.
        auto tangentPoint = [&](double a, double sign) {
            const double px = rx * (std::cos(a) - sign * k * std::sin(a));
            const double py = ry * (std::sin(a) + sign * k * std::cos(a));
            return QPointF(cosPhi * px - sinPhi * py + cx, sinPhi * px + cosPhi * py + cy);
        };
        path.cubicTo(tangentPoint(t, 1), tangentPoint(t2, -1), point(t2, 0, 0));
        t = t2;
    }
}

} // namespace

bool ParseSvgPath(const QString &text, QPainterPath &result)
{
    TSvgTokens tokens(text);
    // Built aside and handed over only at the end, so on a false return the caller's path is
    // unchanged.
    QPainterPath path;
    QChar command;
    QPointF lastControl; // the second control point of the last cubic or the control of the last quadratic
    QChar lastKind;
    while (!tokens.AtEnd()) {
        if (tokens.NextIsCommand())
            command = tokens.Command();
        else if (command.isNull())
            return false;
        const bool relative = command.isLower();
        const QChar kind = command.toUpper();
        // Fixed before the command draws, so all points of a relative curve count from the curve's
        // start, not from one another.
        const QPointF origin = relative ? path.currentPosition() : QPointF();
        auto pointArg = [&](QPointF &p) {
            double x, y;
            if (!tokens.Number(x) || !tokens.Number(y))
                return false;
            p = origin + QPointF(x, y);
            return true;
        };
        const QPointF current = path.currentPosition();
        QPointF a, b, c;
        double v;
        switch (kind.unicode()) {
        case 'M':
            if (!pointArg(a))
                return false;
            path.moveTo(a);
            // After "m 1 1 2 2" the second pair is a relative line, ending at (3,3).
            command = relative ? QChar(u'l') : QChar(u'L'); // further pairs are lines
            break;
        case 'L':
            if (!pointArg(a))
                return false;
            path.lineTo(a);
            break;
        case 'H':
            if (!tokens.Number(v))
                return false;
            path.lineTo(relative ? current.x() + v : v, current.y());
            break;
        case 'V':
            if (!tokens.Number(v))
                return false;
            path.lineTo(current.x(), relative ? current.y() + v : v);
            break;
        case 'C':
            if (!pointArg(a) || !pointArg(b) || !pointArg(c))
                return false;
            path.cubicTo(a, b, c);
            lastControl = b;
            break;
        case 'S':
            if (!pointArg(b) || !pointArg(c))
                return false;
            // Mirrors the last control point at the current point for a smooth join: with current
            // (10,10) and control (8,6) it is (12,14). After a command other than C or S the
            // current point itself serves.
            a = lastKind == u'C' || lastKind == u'S' ? 2 * current - lastControl : current;
            path.cubicTo(a, b, c);
            lastControl = b;
            break;
        case 'Q':
            if (!pointArg(a) || !pointArg(b))
                return false;
            path.quadTo(a, b);
            lastControl = a;
            break;
        case 'T':
            if (!pointArg(b))
                return false;
            a = lastKind == u'Q' || lastKind == u'T' ? 2 * current - lastControl : current;
            path.quadTo(a, b);
            // The mirrored point is stored, so in a row of T commands each one mirrors the control
            // computed before it.
            lastControl = a;
            break;
        case 'A': {
            double rx, ry, rotation;
            bool large, sweep;
            if (!tokens.Number(rx) || !tokens.Number(ry) || !tokens.Number(rotation) || !tokens.Flag(large) ||
                !tokens.Flag(sweep) || !pointArg(a))
                return false;
            ArcTo(path, rx, ry, rotation, large, sweep, a);
            break;
        }
        case 'Z':
            // Qt returns to the start of the figure, so a relative command that follows counts
            // from there.
            path.closeSubpath();
            command = QChar(); // a number after Z needs a command first
            break;
        default:
            return false;
        }
        // Stored for every command, so a line or move between two curves stops the mirroring in S
        // and T.
        lastKind = kind;
    }
    result = path;
    return true;
}

// ---------------------------------------------------------------------------------------------
// TPathData

void TPathData::Changed()
{
    if (m_onChange)
        m_onChange();
}

void TPathData::Assign(const TPersistent *source)
{
    if (auto *other = dynamic_cast<const TPathData *>(source)) {
        // Copies the path and notifies through SetPath. A null source fails the cast and goes to
        // the base class.
        SetPath(other->m_path);
        return;
    }
    TPersistent::Assign(source);
}

void TPathData::SetPath(const QPainterPath &path)
{
    m_path = path;
    Changed();
}

QString TPathData::GetData() const
{
    QString out;
    // Seven significant digits: 123.45678 is written as 123.4568, so reading the text back can
    // differ slightly from the path.
    auto num = [](qreal v) { return QString::number(v, 'g', 7); };
    auto pair = [&](const QPainterPath::Element &e) { return num(e.x) + u',' + num(e.y); };
    const int count = m_path.elementCount();
    int subpathStart = 0;
    for (int i = 0; i < count; ++i) {
        const QPainterPath::Element e = m_path.elementAt(i);
        if (!out.isEmpty())
            out += u' ';
        if (e.isMoveTo()) {
            subpathStart = i;
            out += u'M' + pair(e);
        } else if (e.isLineTo()) {
            // Closing a figure is a line back to its start that ends it: written as Z.
            const QPainterPath::Element start = m_path.elementAt(subpathStart);
            const bool ends = i + 1 == count || m_path.elementAt(i + 1).isMoveTo();
            // At least two elements must lie between the move and this line: M 0,0 L 10,0 L 0,0
            // ends in Z, while a lone line back onto its start stays an L. The comparison is
            // exact.
            if (ends && i - subpathStart >= 2 && e.x == start.x && e.y == start.y)
                out += u'Z';
            else
                out += u'L' + pair(e);
        } else if (e.isCurveTo() && i + 2 < m_path.elementCount()) {
            // Qt stores a cubic as three elements in a row, the two control points and the end.
            // Quadratic curves are kept as cubics too, so they also come out as C.
            out += u'C' + pair(e) + u' ' + pair(m_path.elementAt(i + 1)) + u' ' + pair(m_path.elementAt(i + 2));
            // Skips the two elements just written; the loop's own step passes the first.
            i += 2;
        }
    }
    return out;
}

void TPathData::SetData(const QString &svg)
{
    QPainterPath path;
    // Parsed into a local path, so invalid text raises with the current path intact and no
    // notification. Empty text is valid and gives an empty path.
    if (!ParseSvgPath(svg, path))
        throw EArgumentException(QStringLiteral("Invalid path data: \"%1\"").arg(svg));
    SetPath(path);
}

void TPathData::MoveTo(const TPointF &p)
{
    m_path.moveTo(p.ToQPointF());
    Changed();
}

void TPathData::LineTo(const TPointF &p)
{
    m_path.lineTo(p.ToQPointF());
    Changed();
}

void TPathData::QuadCurveTo(const TPointF &control, const TPointF &end)
{
    m_path.quadTo(control.ToQPointF(), end.ToQPointF());
    Changed();
}

void TPathData::CurveTo(const TPointF &control1, const TPointF &control2, const TPointF &end)
{
    m_path.cubicTo(control1.ToQPointF(), control2.ToQPointF(), end.ToQPointF());
    Changed();
}

void TPathData::ClosePath()
{
    m_path.closeSubpath();
    Changed();
}

void TPathData::AddEllipse(const TRectF &rect)
{
    m_path.addEllipse(rect.ToQRectF());
    Changed();
}

void TPathData::AddRectangle(const TRectF &rect, float xRadius, float yRadius)
{
    m_path.addRoundedRect(rect.ToQRectF(), xRadius, yRadius);
    Changed();
}

void TPathData::Clear()
{
    m_path.clear();
    Changed();
}

TRectF TPathData::GetBounds() const
{
    return TRectF(m_path.boundingRect());
}

void TPathData::MoveToRel(const TPointF &P)
{
    // An empty path stands at (0,0), so a first relative move counts from the origin.
    m_path.moveTo(m_path.currentPosition() + P.ToQPointF());
    Changed();
}

void TPathData::LineToRel(const TPointF &P)
{
    m_path.lineTo(m_path.currentPosition() + P.ToQPointF());
    Changed();
}

void TPathData::HLineTo(float X)
{
    // X is an absolute position, not a distance; only the height is taken from the current point.
    m_path.lineTo(X, m_path.currentPosition().y());
    Changed();
}

void TPathData::VLineTo(float Y)
{
    m_path.lineTo(m_path.currentPosition().x(), Y);
    Changed();
}

void TPathData::AddArc(const TPointF &Center, const TPointF &Radius, float StartAngle, float SweepAngle)
{
    const QRectF box(Center.X - Radius.X, Center.Y - Radius.Y, 2.0 * Radius.X, 2.0 * Radius.Y);
    // Qt counts angles counter-clockwise on the screen.
    if (m_path.isEmpty())
        m_path.arcMoveTo(box, -StartAngle);
    // On a path with content, Qt first draws a line from the current point to the arc's start. An
    // empty path was moved there above; Qt also calls a path holding a single move empty, so that
    // move gives way to the arc's start.
    m_path.arcTo(box, -StartAngle, -SweepAngle);
    Changed();
}

void TPathData::AddPath(TPathData *APath)
{
    if (!APath)
        return;
    const QPainterPath other = APath->m_path; // a copy: the path may be this one
    m_path.addPath(other);
    Changed();
}

void TPathData::Translate(float dX, float dY)
{
    m_path.translate(dX, dY);
    Changed();
}

void TPathData::Scale(float scaleX, float scaleY)
{
    // Scales about the origin, not about the path's corner: a shape from 10 to 20 scaled by 2 lies
    // from 20 to 40.
    SetPath(QTransform::fromScale(scaleX, scaleY).map(m_path));
}

void TPathData::FitToRect(const TRectF &ARect)
{
    const QRectF bounds = m_path.boundingRect();
    const QRectF target = ARect.ToQRectF();
    // Each axis gets its own factor, so proportions are not kept. A path without width, such as a
    // vertical line, keeps factor 1 instead of dividing by zero.
    const double sx = bounds.width() > 0 ? target.width() / bounds.width() : 1.0;
    const double sy = bounds.height() > 0 ? target.height() / bounds.height() : 1.0;
    QTransform fit;
    // The steps apply to a point in reverse order: bounds to the origin, scale, then to the
    // target. With bounds at (10,10) sized 20 x 40 and a target of 100 x 100 at the origin, the
    // factors are 5 and 2.5, and (30,50) goes through (20,40) to (100,100).
    fit.translate(target.left(), target.top());
    fit.scale(sx, sy);
    fit.translate(-bounds.left(), -bounds.top());
    SetPath(fit.map(m_path));
}
