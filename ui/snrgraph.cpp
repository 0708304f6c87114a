#include "ui/snrgraph.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace vantora {

namespace {

using Clock = AlignmentTracker::Clock;

constexpr std::chrono::seconds GapAfter { 2 };

// Colours that stay apart in sunlight and for the colour-blind: dark curve,
// blue best, orange markers, on white.
const QColor CurveColour(20, 20, 20);
const QColor BestColour(0, 90, 200);
const QColor MarkerColour(215, 100, 0);
const QColor GridColour(200, 200, 200);

// Index of the first sample at or after `from` (the history is in time order).
std::size_t FirstSampleFrom(const AlignmentTracker& tracker, Clock::time_point from)
{
    std::size_t low = 0;
    std::size_t high = tracker.HistorySize();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        if (tracker.HistoryAt(middle).Time < from)
            low = middle + 1;
        else
            high = middle;
    }
    return low;
}

std::optional<double> ValueIn(const std::optional<SnrValue>& snr, SnrUnit unit)
{
    if (!snr || snr->Unit != unit)
        return std::nullopt;
    return snr->Value();
}

} // namespace

SnrGraph::SnrGraph(const AlignmentTracker& tracker, QWidget* parent)
    : QWidget(parent)
    , m_tracker(tracker)
{
    setMinimumHeight(120);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void SnrGraph::ShowUntil(Clock::time_point now)
{
    m_now = now;
    FitAxis(FirstSampleFrom(m_tracker, now - Span));
    update();
}

void SnrGraph::FitAxis(std::size_t first)
{
    const SnrUnit unit = m_tracker.DisplayUnit();
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    auto take = [&](double value) {
        low = std::min(low, value);
        high = std::max(high, value);
    };
    for (std::size_t i = first; i < m_tracker.HistorySize(); ++i)
        if (const auto value = ValueIn(m_tracker.HistoryAt(i).Snr, unit))
            take(*value);
    if (const auto& best = m_tracker.BestSnr(); best && best->Snr.Unit == unit)
        take(best->Snr.Value());
    // Whole units around the values, and never less than a span in which the
    // receiver's noise looks like noise.
    const double minimumSpan = unit == SnrUnit::Decibel ? 2.0 : 10.0;
    if (low > high) {
        low = 0;
        high = minimumSpan;
    }
    low = std::floor(low - 0.5);
    high = std::ceil(high + 0.5);
    if (high - low < minimumSpan) {
        const double middle = (low + high) / 2;
        low = std::floor(middle - minimumSpan / 2);
        high = low + minimumSpan;
    }
    m_low = low;
    m_high = high;
}

void SnrGraph::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics metrics(font());
    const int labelWidth = metrics.horizontalAdvance(QStringLiteral("100.0")) + 8;
    const QRectF plot = QRectF(rect()).adjusted(labelWidth, metrics.height(), -8, -8);
    if (plot.width() < 10 || plot.height() < 10)
        return;

    const double span = std::chrono::duration<double>(Span).count();
    auto xOf = [&](Clock::time_point time) {
        const double before = std::chrono::duration<double>(m_now - time).count();
        return plot.right() - before / span * plot.width();
    };
    auto yOf
        = [&](double value) { return plot.bottom() - (value - m_low) / (m_high - m_low) * plot.height(); };

    // Grid: one line per unit step that leaves at least 25 pixels between lines.
    painter.setPen(QPen(GridColour, 1));
    double step = 1;
    for (const double candidate : { 1.0, 2.0, 5.0, 10.0, 20.0, 50.0 }) {
        step = candidate;
        if (plot.height() / ((m_high - m_low) / step) >= 25)
            break;
    }
    for (double value = std::ceil(m_low / step) * step; value <= m_high; value += step) {
        const double y = yOf(value);
        painter.setPen(QPen(GridColour, 1));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(Qt::black);
        painter.drawText(QRectF(0, y - metrics.height() / 2.0, labelWidth - 6, metrics.height()),
            Qt::AlignRight | Qt::AlignVCenter, QString::number(value));
    }
    painter.setPen(QPen(Qt::black, 1));
    painter.drawRect(plot);
    painter.setClipRect(plot.adjusted(-1, -1, 1, 1));

    const SnrUnit unit = m_tracker.DisplayUnit();
    if (const auto& best = m_tracker.BestSnr(); best && best->Snr.Unit == unit) {
        painter.setPen(QPen(BestColour, 3, Qt::DashLine));
        const double y = yOf(best->Snr.Value());
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
    }

    QPainterPath curve;
    std::optional<Clock::time_point> previous;
    const std::size_t first = FirstSampleFrom(m_tracker, m_now - Span);
    for (std::size_t i = first; i < m_tracker.HistorySize(); ++i) {
        const AlignmentTracker::Sample& sample = m_tracker.HistoryAt(i);
        const auto value = ValueIn(sample.Snr, unit);
        if (!value) {
            previous.reset();
            continue;
        }
        const QPointF point(xOf(sample.Time), yOf(*value));
        if (previous && sample.Time - *previous <= GapAfter)
            curve.lineTo(point);
        else
            curve.moveTo(point);
        previous = sample.Time;
    }
    painter.setPen(QPen(CurveColour, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPath(curve);

    painter.setClipping(false);
    QFont bold = font();
    bold.setBold(true);
    painter.setFont(bold);
    for (const AlignmentTracker::Marker& marker : m_tracker.Markers()) {
        if (marker.Time < m_now - Span)
            continue;
        const double x = xOf(marker.Time);
        painter.setPen(QPen(MarkerColour, 2));
        painter.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        painter.drawText(
            QRectF(x - 30, 0, 60, metrics.height()), Qt::AlignCenter, QString::number(marker.Number));
    }
}

} // namespace vantora
