#pragma once

#include "platform/platform.h"
#include "tests/common/fakeview.h"

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace vantora::testing {

// Stands in for the speech loop's pause: records each pause asked for and
// holds the loop there until the test lets one pass, or opens it for good.
class PauseGate
{
public:
    void Pass(std::chrono::milliseconds pause)
    {
        std::unique_lock lock(m_mutex);
        m_asked.push_back(pause);
        ++m_waiting;
        m_mostWaiting = std::max(m_mostWaiting, m_waiting);
        m_changed.wait(lock, [this] { return m_open || m_passes > 0; });
        if (!m_open)
            --m_passes;
        --m_waiting;
    }
    void LetPass()
    {
        const std::lock_guard lock(m_mutex);
        ++m_passes;
        m_changed.notify_all();
    }
    void Open()
    {
        const std::lock_guard lock(m_mutex);
        m_open = true;
        m_changed.notify_all();
    }
    // How many loops sit in the pause now.
    int Waiting() const
    {
        const std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    // More than one means two loops paused at once: two voices.
    int MostWaiting() const
    {
        const std::lock_guard lock(m_mutex);
        return m_mostWaiting;
    }
    std::vector<std::chrono::milliseconds> Asked() const
    {
        const std::lock_guard lock(m_mutex);
        return m_asked;
    }

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<std::chrono::milliseconds> m_asked;
    int m_waiting = 0;
    int m_mostWaiting = 0;
    int m_passes = 0;
    bool m_open = false;
};

// Stands in for the speech program: records each command started and hands
// out a handle on its utterance. An utterance is over at once, or, once
// HoldUtterances is set, speaks until the test lets it finish or the program
// ends it. Installs itself for its lifetime; safe from any thread.
class SpeechRecorder final : public platform::ProcessStarter
{
public:
    SpeechRecorder() { platform::SetProcessStarter(this); }
    ~SpeechRecorder() override { platform::SetProcessStarter(nullptr); }
    SpeechRecorder(const SpeechRecorder&) = delete;
    SpeechRecorder& operator=(const SpeechRecorder&) = delete;

    bool Start(const platform::Command& command) override
    {
        const std::lock_guard lock(m_voices->mutex);
        m_voices->started.append(command);
        m_voices->utterances.push_back({});
        return true;
    }

    std::unique_ptr<platform::RunningProcess> StartAttached(
        const platform::Command& command, std::function<void()> onEnded) override
    {
        const std::lock_guard lock(m_voices->mutex);
        const int index = int(m_voices->utterances.size());
        m_voices->started.append(command);
        m_voices->utterances.push_back({ m_voices->hold, false, false, std::move(onEnded) });
        if (m_voices->hold)
            m_voices->mostSpeaking = std::max(m_voices->mostSpeaking, ++m_voices->speaking);
        return std::make_unique<Handle>(m_voices, index);
    }

    void HoldUtterances(bool hold)
    {
        const std::lock_guard lock(m_voices->mutex);
        m_voices->hold = hold;
    }
    QList<platform::Command> Started() const
    {
        const std::lock_guard lock(m_voices->mutex);
        return Unshared(m_voices->started);
    }
    // Utterance `index` comes to its end by itself.
    void Finish(int index) { m_voices->Stop(index, false); }
    // The program ended utterance `index` while it spoke.
    bool EndedByProgram(int index) const
    {
        const std::lock_guard lock(m_voices->mutex);
        return index < int(m_voices->utterances.size()) && m_voices->utterances[index].endedByProgram;
    }
    // The program asked whether utterance `index` was over: it waits for it.
    bool Awaited(int index) const
    {
        const std::lock_guard lock(m_voices->mutex);
        return index < int(m_voices->utterances.size()) && m_voices->utterances[index].awaited;
    }
    int Speaking() const
    {
        const std::lock_guard lock(m_voices->mutex);
        return m_voices->speaking;
    }
    // More than one: two voices at once.
    int MostSpeaking() const
    {
        const std::lock_guard lock(m_voices->mutex);
        return m_voices->mostSpeaking;
    }

private:
    struct Utterance
    {
        bool speaking = false;
        bool endedByProgram = false;
        bool awaited = false;
        std::function<void()> onEnded;
    };

    // Outlives the recorder while the program still holds a handle.
    struct Voices
    {
        void Stop(int index, bool byProgram)
        {
            std::function<void()> onEnded;
            {
                const std::lock_guard lock(mutex);
                Utterance& utterance = utterances[index];
                if (!utterance.speaking)
                    return;
                utterance.speaking = false;
                utterance.endedByProgram = byProgram;
                --speaking;
                onEnded = utterance.onEnded;
            }
            ended.notify_all();
            // Outside the lock, like a program's end that is reported later.
            if (onEnded)
                onEnded();
        }

        mutable std::mutex mutex;
        std::condition_variable ended;
        QList<platform::Command> started;
        std::vector<Utterance> utterances;
        bool hold = false;
        int speaking = 0;
        int mostSpeaking = 0;
    };

    class Handle final : public platform::RunningProcess
    {
    public:
        Handle(std::shared_ptr<Voices> voices, int index)
            : m_voices(std::move(voices))
            , m_index(index)
        { }
        ~Handle() override { End(); }
        Handle(const Handle&) = delete;
        Handle& operator=(const Handle&) = delete;

        bool Wait(std::chrono::milliseconds limit) override
        {
            std::unique_lock lock(m_voices->mutex);
            m_voices->utterances[m_index].awaited = true;
            return m_voices->ended.wait_for(
                lock, limit, [this] { return !m_voices->utterances[m_index].speaking; });
        }
        void End() override { m_voices->Stop(m_index, true); }

    private:
        std::shared_ptr<Voices> m_voices;
        int m_index;
    };

    std::shared_ptr<Voices> m_voices = std::make_shared<Voices>();
};

// Puts an empty program file at `path`, executable or not, so that a lookup
// along PATH finds it on any machine. Tests record instead of starting it.
inline bool WriteStandInProgram(const QString& path, bool executable = true)
{
    QFile program(path);
    if (!program.open(QIODevice::WriteOnly))
        return false;
    program.close();
    return program.setPermissions(
        executable ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner : QFile::ReadOwner);
}

} // namespace vantora::testing
