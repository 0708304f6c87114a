#pragma once

#include "measure/signalreading.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

namespace vantora {

class MeasuringWindowView;
class UserView;

// Keeps a user from taking an old value for a live one: once the last
// reading shown is older than StaleAfter while measuring, the main window's
// values and bars are greyed and the status bar says how old the value is,
// unless the measuring loop is saying that the receiver does not answer
// (`failing`), whose text wins. The next reading makes them live again.
// A reading with a value outside its range is shown as sent; the status bar
// says once per measurement that such values are not evaluated. UI thread
// only.
class ValueAgeWatch final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ValueAgeWatch)

public:
    static constexpr std::chrono::milliseconds StaleAfter { 1000 };
    static constexpr std::chrono::milliseconds CheckEvery { 250 };

    ValueAgeWatch(UserView& status, MeasuringWindowView& window, std::function<bool()> failing,
        QObject* parent = nullptr);

    void ReadingShown(const SignalReading& reading);
    // A pass found no answer: the values are no longer live.
    void NoAnswer();
    // The display was cleared: nothing is measured.
    void Cleared();

    bool ValuesGreyed() const { return m_greyed; }

private:
    void Check();
    void SetGreyed(bool greyed);

    UserView& m_status;
    MeasuringWindowView& m_window;
    std::function<bool()> m_failing;
    QTimer m_timer;
    std::chrono::steady_clock::time_point m_last {};
    QString m_shownAge;
    bool m_greyed = false;
    bool m_outOfRangeSaid = false;
};

} // namespace vantora
