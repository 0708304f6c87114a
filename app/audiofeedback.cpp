/*
 * Turns the alignment tracker's state into a tone and spoken events. Apply takes the Audio options
 * and starts or stops the tone; the tone module and its player are made only on the first
 * switch-on. Follow, called after each tracker change, passes the tracker's input to any player
 * and speaks the events it finds. Close drops the player.
 */
#include "app/audiofeedback.h"

#include "app/moduleloader.h"
#include "audio/tonemodule.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "measure/speechloop.h"

namespace vantora {

AudioFeedback::AudioFeedback(const AlignmentTracker& tracker, SpeechLoop& speech, UserView& status)
    : m_tracker(tracker)
    , m_speech(speech)
    , m_status(status)
{ }

AudioFeedback::~AudioFeedback() = default;

void AudioFeedback::Apply(const Options& options)
{
    m_mode = options.ToneStyle;
    m_speakEvents = options.SpeakEvents;
    if (m_player)
        m_player->SetMode(m_mode);
    // Returns when the tone setting is unchanged, so a repeated Apply does not restart the player;
    // the mode above is still passed on.
    if (options.Tone == m_tone)
        return;
    m_tone = options.Tone;
    if (m_tone)
        StartTone();
    else if (m_player)
        m_player->Stop();
}

void AudioFeedback::StartTone()
{
    if (!m_player) {
        // Without the module the machine cannot play the tone, as without a
        // device; switching the tone on again looks for it again.
        if (auto* module = ModuleLoader::Load<ToneModule>(ModuleLoader::ToneModuleFile()))
            m_player = module->CreateToneOutput();
        // m_player stays null here, so switching the tone on again tries the load again.
        if (!m_player) {
            SayToneUnavailable();
            return;
        }
        // No device, a refusal, or the device went away while playing
        // (unplugged, sound server ended).
        m_player->SetOutcomeHandler([this](bool playing) {
            if (playing)
                m_unavailableSaid = false;
            else
                SayToneUnavailable();
        });
    }
    m_player->SetMode(m_mode);
    // The current reading is published before Start, so the first sound matches the dish.
    m_player->Publish(ToneInputOf(m_tracker));
    m_player->Start();
}

void AudioFeedback::SayToneUnavailable()
{
    // std::exchange returns the old flag: true means the message was already shown.
    if (std::exchange(m_unavailableSaid, true))
        return;
    m_status.SetStatusText(Text(TextToneUnavailable));
}

void AudioFeedback::Follow()
{
    if (m_player)
        m_player->Publish(ToneInputOf(m_tracker));
    // Events are observed even while Speak events is off, so the event state follows every
    // reading.
    const auto event = m_events.Observe(m_tracker, AlignmentTracker::Clock::now());
    if (event && m_speakEvents)
        m_speech.SayEvent(AlignmentEventText(*event), SpeechLanguage());
}

void AudioFeedback::SayEvent(const QString& text)
{
    if (m_speakEvents)
        m_speech.SayEvent(text, SpeechLanguage());
}

void AudioFeedback::Close()
{
    m_player.reset();
}

bool AudioFeedback::TonePlaying() const
{
    return m_player && m_player->IsPlaying();
}

} // namespace vantora
