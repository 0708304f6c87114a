#include "app/satelliteverdictdisplay.h"

#include "app/audiofeedback.h"
#include "app/phoneviewcontrol.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "measure/satelliteverdicttext.h"
#include "views/windowsview.h"

#include <utility>

namespace vantora {

SatelliteVerdictDisplay::SatelliteVerdictDisplay(AlignmentTracker& tracker, WindowsView& windows,
    AudioFeedback& audio, UserView& status, std::function<PhoneViewControl*()> phone, QObject* parent)
    : QObject(parent)
    , m_tracker(tracker)
    , m_windows(windows)
    , m_audio(audio)
    , m_status(status)
    , m_phone(std::move(phone))
{ }

SatelliteVerdictDisplay::~SatelliteVerdictDisplay() = default;

void SatelliteVerdictDisplay::Show(const SatelliteVerdict& checked)
{
    // Directions for the hands need the place the pointing window knows.
    SatelliteVerdict verdict = checked;
    if (!verdict.Place && verdict.Kind == SatelliteVerdictKind::Wrong)
        verdict.Place = m_windows.CurrentPointingInput().Place;
    const bool changed = verdict != m_shown;
    m_shown = verdict;
    // First the tracker: the log's next rows, the tone and the phone view
    // read the verdict there.
    m_tracker.SetSatelliteVerdict(verdict);
    m_windows.ShowSatelliteVerdict(verdict);
    m_audio.Follow();
    if (PhoneViewControl* phone = m_phone ? m_phone() : nullptr)
        phone->Publish();
    // Once per change; a verdict taken back leaves the status bar to others.
    if (const QString line = SatelliteVerdictText(verdict, CurrentLanguage()); changed && !line.isEmpty())
        m_status.SetStatusText(line);
}

} // namespace vantora
