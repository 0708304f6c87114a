#include "measure/speechloop.h"

#include "core/sharedstate.h"
#include "platform/platform.h"

#include <algorithm>

namespace vantora {

namespace {

constexpr int MinPauseSeconds = 3;
constexpr int MaxPauseSeconds = 10;

void Speak(const QString& text)
{
    // A missing speech program is no error: the loop goes on with its pauses.
    if (const auto command = platform::SpeechCommand(text))
        platform::StartDetached(*command);
}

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
{ }

SpeechLoop::~SpeechLoop()
{
    m_quit.store(true);
    WakeLoopPauses();
    const std::lock_guard lock(m_threadMutex);
    if (m_thread.joinable())
        m_thread.join();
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

bool SpeechLoop::Ending() const
{
    return m_quit.load() || Shared().MeasureStop.load() != 0 || Shared().SpeechMuted.load() != 0;
}

void SpeechLoop::Run()
{
    // Neither measuring nor a value on the bar: the user only wants to hear
    // that the speech works.
    if (!m_snapshot.ButtonShowsStop.load() && m_snapshot.SnrBarValue.load() == 0) {
        Speak(SpeechGreeting());
        Shared().SpeechRunning.store(0);
        return;
    }
    for (;;) {
        while (!Ending()) {
            Speak(QString::number(Shared().SnrPercent.load()));
            Pause(SpeechPause(m_snapshot.PauseSeconds.load()));
        }
        Shared().SpeechRunning.store(0);
        // A "Speak" that came while this loop was ending found the guard
        // still taken and started nothing; speak on in its place.
        int idle = 0;
        if (Ending() || !Shared().SpeechRunning.compare_exchange_strong(idle, 1))
            return;
    }
}

void SpeechLoop::Pause(std::chrono::milliseconds pause)
{
    if (m_pause)
        m_pause(pause);
    else
        PauseUntil(pause, [this] { return Ending(); });
}

} // namespace vantora
