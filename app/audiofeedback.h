#pragma once

#include "core/options.h"
#include "measure/alignmentevents.h"

#include <QObject>

#include <memory>

namespace vantora {

class AlignmentTracker;
class SpeechLoop;
class ToneOutput;
class UserView;

// What the dish sounds like besides the spoken value: the tone (F7) and the
// spoken events, both following the alignment tracker. Told after every
// change of the tracker; lives on the UI thread. The tone module is loaded
// and its player made when the tone is first switched on.
class AudioFeedback final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AudioFeedback)

public:
    AudioFeedback(const AlignmentTracker& tracker, SpeechLoop& speech, UserView& status);
    ~AudioFeedback() override;

    // The Audio menu's Tone, Tone mode and Speak events.
    void Apply(const Options& options);
    // The tracker took a reading, stopped measuring or changed receiver.
    void Follow();
    // Lets the audio device go, for the end of the run.
    void Close();
    // Says `text` between the spoken values, as the alignment events are
    // said (and only when those are: the Speak events option).
    void SayEvent(const QString& text);

    bool TonePlaying() const;

private:
    void StartTone();
    // The status bar says it once, and again only after the tone has played.
    void SayToneUnavailable();

    const AlignmentTracker& m_tracker;
    SpeechLoop& m_speech;
    UserView& m_status;
    std::unique_ptr<ToneOutput> m_player;
    AlignmentEvents m_events;
    bool m_tone = false;
    ToneMode m_mode = ToneMode::HotterColder;
    bool m_speakEvents = false;
    bool m_unavailableSaid = false;
};

} // namespace vantora
