#pragma once

#include "measure/satelliteverdict.h"

#include <QObject>

#include <functional>

namespace vantora {

class AlignmentTracker;
class AudioFeedback;
class PhoneViewControl;
class UserView;
class WindowsView;

// Where the satellite check's verdict shows: the alignment view's line, the
// spoken events and the tone (through the tracker that both follow), the
// phone view, the measurement log's columns and, once per change, the status
// bar. The one entry for verdicts on the UI thread; it decides nothing itself.
class SatelliteVerdictDisplay final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SatelliteVerdictDisplay)

public:
    // `phone` gives the phone view once it exists, or null.
    SatelliteVerdictDisplay(AlignmentTracker& tracker, WindowsView& windows, AudioFeedback& audio,
        UserView& status, std::function<PhoneViewControl*()> phone, QObject* parent = nullptr);
    ~SatelliteVerdictDisplay() override;

    // Shows `verdict` everywhere; a cleared one (NotChecked, NotYet) takes
    // the last one back.
    void Show(const SatelliteVerdict& verdict);

    const SatelliteVerdict& Shown() const { return m_shown; }

private:
    AlignmentTracker& m_tracker;
    WindowsView& m_windows;
    AudioFeedback& m_audio;
    UserView& m_status;
    std::function<PhoneViewControl*()> m_phone;
    SatelliteVerdict m_shown;
};

} // namespace vantora
