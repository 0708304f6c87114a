#include "app/valueagewatch.h"

#include "core/userview.h"
#include "i18n/texts.h"
#include "views/measuringwindowview.h"

#include <utility>

namespace vantora {

ValueAgeWatch::ValueAgeWatch(
    UserView& status, MeasuringWindowView& window, std::function<bool()> failing, QObject* parent)
    : QObject(parent)
    , m_status(status)
    , m_window(window)
    , m_failing(std::move(failing))
{
    m_timer.setInterval(CheckEvery);
    connect(&m_timer, &QTimer::timeout, this, &ValueAgeWatch::Check);
}

void ValueAgeWatch::ReadingShown(const SignalReading& reading)
{
    m_last = reading.Time == std::chrono::steady_clock::time_point {} ? std::chrono::steady_clock::now()
                                                                      : reading.Time;
    SetGreyed(false);
    // The age of a value that is live again would stay for good.
    if (!m_shownAge.isEmpty())
        m_window.WithdrawStatusText(m_shownAge);
    m_shownAge.clear();
    if (HasValueOutOfRange(reading) && !std::exchange(m_outOfRangeSaid, true))
        m_status.SetStatusText(Text(TextValuesOutOfRange));
    if (!m_timer.isActive())
        m_timer.start();
}

void ValueAgeWatch::NoAnswer()
{
    if (m_last != std::chrono::steady_clock::time_point {})
        SetGreyed(true);
}

void ValueAgeWatch::Cleared()
{
    m_timer.stop();
    m_last = {};
    m_shownAge.clear();
    m_outOfRangeSaid = false;
    SetGreyed(false);
}

void ValueAgeWatch::Check()
{
    if (m_last == std::chrono::steady_clock::time_point {})
        return;
    const auto age = std::chrono::steady_clock::now() - m_last;
    if (age <= StaleAfter)
        return;
    SetGreyed(true);
    if (m_failing && m_failing())
        return;
    const QString text
        = Text(TextValueAge).arg(std::chrono::duration_cast<std::chrono::seconds>(age).count());
    if (text != m_shownAge) {
        m_shownAge = text;
        m_status.SetStatusText(text);
    }
}

void ValueAgeWatch::SetGreyed(bool greyed)
{
    if (greyed == m_greyed)
        return;
    m_greyed = greyed;
    m_window.ShowValuesGreyed(greyed);
}

} // namespace vantora
