#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace vantora::platform {
class RunningProcess;
} // namespace vantora::platform

namespace vantora {

// What the speech loop knows of the measuring window. The UI thread keeps it
// current; the loop reads it instead of the widgets.
struct SpeechSnapshot
{
    // The Connect/Stop button shows the current language's "Stop".
    std::atomic<bool> ButtonShowsStop { false };
    // The value of the SNR percent bar.
    std::atomic<int> SnrBarValue { 0 };
    // The speech pause box's value in seconds, as it stands.
    std::atomic<int> PauseSeconds { 3 };
};

// The text spoken when speech is switched on while nothing is measured.
QString SpeechGreeting();

// The pause between two spoken values for a pause box value of `seconds`,
// kept to 3 to 10 s whatever the box or the settings file held.
std::chrono::milliseconds SpeechPause(int seconds);

// The spoken signal: a thread that speaks the SNR percentage (0 to 100)
// through the system's speech command, pause after pause, until MeasureStop
// or SpeechMuted is set. Switched on while nothing is measured, it speaks a
// greeting once instead, and goes on with the values should measuring start
// meanwhile. Shared().SpeechRunning is its start guard: at most one loop
// speaks in the whole process.
//
// One voice at a time: a value due while the previous one still speaks waits
// for it, at most the utterance limit, and ends it then. Mute and Stop end the
// utterance in progress as well as the loop.
//
// Events (a new best, the lock lost) are spoken on a thread of their own,
// through the same one-voice-at-a-time guard: never over a value, nor a value
// over them.
//
// Owned by the UI thread; the destructor ends a running loop at once (also in
// the middle of a pause) and waits for its threads.
class SpeechLoop
{
public:
    // Waits for the given pause, or less when the loop is to end.
    using PauseFunction = std::function<void(std::chrono::milliseconds)>;

    // `pause` empty: the real pause, which Mute, Stop and the destructor cut
    // short.
    explicit SpeechLoop(PauseFunction pause = {});
    ~SpeechLoop();
    SpeechLoop(const SpeechLoop&) = delete;
    SpeechLoop& operator=(const SpeechLoop&) = delete;

    SpeechSnapshot& Snapshot() { return m_snapshot; }

    // Replaces the pause (empty: the real one). Only while no loop of this
    // object runs.
    void SetPauseFunction(PauseFunction pause) { m_pause = std::move(pause); }
    // How long a due value waits for the previous utterance, and the greeting
    // is let speak. Only while no loop of this object runs.
    void SetUtteranceLimit(std::chrono::milliseconds limit) { m_utteranceLimit = limit; }

    // Starts a loop on a new thread. False, with nothing changed, when a loop
    // already speaks: that one goes on. The caller clears SpeechMuted first.
    bool Start();

    // Speaks `text` once with the voice of `language` (an ISO 639-1 code), as
    // soon as the utterance in progress is over; returns at once. An event
    // still waiting is replaced by this one. Nothing while SpeechMuted; Mute
    // and Close end a waiting or speaking event as well.
    void SayEvent(const QString& text, const QString& language);

    // True once the running loop is to stop speaking (MeasureStop, SpeechMuted,
    // Close or the destructor).
    bool Ending() const;

    // For the program's end: ends the running loop and the utterance in
    // progress, and no loop of this object speaks again. Does not wait.
    void Close();

private:
    using Condition = std::function<bool()>;

    void Run();
    void RunEvents();
    void Pause(std::chrono::milliseconds pause);
    bool Greets() const;
    // Mute or Close: not even the greeting goes on.
    bool Silenced() const;
    // Speaks `text` once the previous utterance is over, unless `stop` holds.
    void Say(const QString& text, const QString& language, const Condition& stop);
    // Lets the utterance in progress speak until it is over, `stop` holds or
    // the utterance limit has passed; then it is ended and let go.
    void FinishUtterance(const Condition& stop);

    SpeechSnapshot m_snapshot;
    PauseFunction m_pause;
    std::chrono::milliseconds m_utteranceLimit;
    std::atomic<bool> m_quit { false };
    std::mutex m_utteranceMutex;
    std::shared_ptr<platform::RunningProcess> m_utterance;
    std::mutex m_threadMutex;
    std::thread m_thread;

    // The event waiting to be spoken, and the thread that speaks it.
    struct PendingEvent
    {
        QString Text;
        QString Language;
    };
    std::mutex m_eventMutex;
    std::condition_variable m_eventChanged;
    std::optional<PendingEvent> m_event;
    std::thread m_eventThread;
};

} // namespace vantora
