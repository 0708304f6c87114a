#pragma once

#include <QFile>
#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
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
