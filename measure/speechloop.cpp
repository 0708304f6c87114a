#include "measure/speechloop.h"

#include "core/sharedstate.h"
#include "platform/platform.h"

#include <algorithm>

namespace vantora {

namespace {

constexpr int MinPauseSeconds = 3;
constexpr int MaxPauseSeconds = 10;
// Far longer than a spoken value or the greeting takes; a speech program still
// speaking then hangs, on a busy sound device for instance.
constexpr std::chrono::seconds UtteranceLimit { 5 };

} // namespace

QString SpeechGreeting()
{
    return QStringLiteral("Vantora, saagt Servus und Grüss dich");
}

std::chrono::milliseconds SpeechPause(int seconds)
{
    // Below the box's minimum the speech program would be started again and
    // again without rest.
    return std::chrono::seconds(std::clamp(seconds, MinPauseSeconds, MaxPauseSeconds));
}

SpeechLoop::SpeechLoop(PauseFunction pause)
    : m_pause(std::move(pause))
    , m_utteranceLimit(UtteranceLimit)
{ }

SpeechLoop::~SpeechLoop()
{
    Close();
    const std::lock_guard lock(m_threadMutex);
    if (m_thread.joinable())
        m_thread.join();
    if (m_eventThread.joinable())
        m_eventThread.join();
}

void SpeechLoop::Close()
{
    m_quit.store(true);
    {
        const std::lock_guard lock(m_eventMutex);
        m_eventChanged.notify_all();
    }
    WakeLoopPauses();
    const std::lock_guard lock(m_utteranceMutex);
    if (m_utterance)
        m_utterance->End();
}

bool SpeechLoop::Start()
{
    int idle = 0;
    if (!Shared().SpeechRunning.compare_exchange_strong(idle, 1))
        return false;
    const std::lock_guard lock(m_threadMutex);
    // The previous loop has given up the guard; its thread ends without
    // taking it again, since this one holds it now.
    if (m_thread.joinable())
        m_thread.join();
    m_thread = std::thread([this] { Run(); });
    return true;
}

void SpeechLoop::SayEvent(const QString& text, const QString& language)
{
    if (Silenced())
        return;
    {
        const std::lock_guard lock(m_eventMutex);
        m_event = PendingEvent { text, language };
        m_eventChanged.notify_all();
    }
    const std::lock_guard lock(m_threadMutex);
    if (!m_eventThread.joinable())
        m_eventThread = std::thread([this] { RunEvents(); });
}

void SpeechLoop::RunEvents()
{
    const Condition silenced = [this] { return Silenced(); };
    for (;;) {
        {
            std::unique_lock lock(m_eventMutex);
            m_eventChanged.wait(lock, [this] { return m_quit.load() || m_event.has_value(); });
            if (m_quit.load())
                return;
        }
        // The newest event is taken once the voice is free: one that came
        // meanwhile replaces the one that waited.
        FinishUtterance(silenced);
        PendingEvent event;
        {
            const std::lock_guard lock(m_eventMutex);
            if (!m_event)
                continue;
            event = std::move(*m_event);
            m_event.reset();
        }
        Say(event.Text, event.Language, silenced);
        // Held until it is over, so that Mute ends it even with no loop
        // running to do so.
        FinishUtterance(silenced);
    }
}

bool SpeechLoop::Ending() const
{
    return Silenced() || Shared().MeasureStop.load() != 0;
}

bool SpeechLoop::Silenced() const
{
    return m_quit.load() || Shared().SpeechMuted.load() != 0;
}

bool SpeechLoop::Greets() const
{
    // Neither measuring nor a value on the bar: the user only wants to hear
    // that the speech works.
    return !m_snapshot.ButtonShowsStop.load() && m_snapshot.SnrBarValue.load() == 0;
}

void SpeechLoop::Run()
{
    if (Greets()) {
        // Stop does not end the greeting: nothing is measured anyway.
        const Condition silenced = [this] { return Silenced(); };
        Say(SpeechGreeting(), QString(), silenced);
        // The loop, and with it the start guard, lasts as long as the
        // greeting, so that a "Speak" meanwhile starts no second voice.
        FinishUtterance(silenced);
        if (Greets()) {
            Shared().SpeechRunning.store(0);
            return;
        }
    }
    const Condition ending = [this] { return Ending(); };
    for (;;) {
        while (!Ending()) {
            Say(QString::number(std::clamp(Shared().SnrPercent.load(), 0, 100)), QString(), ending);
            Pause(SpeechPause(m_snapshot.PauseSeconds.load()));
        }
        FinishUtterance([] { return true; });
        Shared().SpeechRunning.store(0);
        // A "Speak" that came while this loop was ending found the guard
        // still taken and started nothing; speak on in its place.
        int idle = 0;
        if (Ending() || !Shared().SpeechRunning.compare_exchange_strong(idle, 1))
            return;
    }
}

void SpeechLoop::Say(const QString& text, const QString& language, const Condition& stop)
{
    // A missing speech program is no error: the loop goes on with its pauses.
    const auto command = platform::SpeechCommand(text, language);
    if (!command)
        return;
    for (;;) {
        FinishUtterance(stop);
        const std::lock_guard lock(m_utteranceMutex);
        // Checked under the lock that Close takes: after Close nothing starts.
        if (stop())
            return;
        // The other voice (value or event) started first: wait for it too.
        if (m_utterance)
            continue;
        m_utterance = platform::StartAttached(*command, [] { WakeLoopPauses(); });
        return;
    }
}

void SpeechLoop::FinishUtterance(const Condition& stop)
{
    std::shared_ptr<platform::RunningProcess> utterance;
    {
        const std::lock_guard lock(m_utteranceMutex);
        utterance = m_utterance;
    }
    if (!utterance)
        return;
    // The utterance's end wakes this pause, as do Mute, Stop and Close.
    PauseUntil(m_utteranceLimit, [&] { return stop() || utterance->Wait(std::chrono::milliseconds(0)); });
    {
        const std::lock_guard lock(m_utteranceMutex);
        // The other thread may have let it go and started the next one.
        if (m_utterance == utterance)
            m_utterance.reset();
    }
    // The last handle goes here: a program still speaking is ended, and waited
    // for, before another one starts.
}

void SpeechLoop::Pause(std::chrono::milliseconds pause)
{
    if (m_pause)
        m_pause(pause);
    else
        PauseUntil(pause, [this] { return Ending(); });
}

} // namespace vantora
