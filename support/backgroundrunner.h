#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace vantora {

// Runs one-shot background work (a window's requests, a check) on a thread
// of its own per run, so that the UI thread never waits for a receiver.
//
// A run carries a cancel flag: set when the run is cancelled, which is also
// what happens when its receiver is no longer the one chosen, and when the
// runner ends. Its transfers end at the next progress call. What the run
// hands to the UI thread goes through the application's ordered queue and is
// dropped there once the run is cancelled or the runner is gone, so nothing
// of a cancelled run lands.
//
// Threads are joined only once their run has ended (at the next Start) or
// when the runner ends, after every run was cancelled and woken: the UI
// thread never joins a thread that still waits for the network.
//
// Every member is called on the UI thread.
class BackgroundRunner final
{
public:
    class Run;
    using RunPtr = std::shared_ptr<Run>;
    using Steps = std::function<void(const Run&)>;
    using Ended = std::function<void(const Run&)>;

    BackgroundRunner();
    // Cancels every run and waits for its thread.
    ~BackgroundRunner();
    BackgroundRunner(const BackgroundRunner&) = delete;
    BackgroundRunner& operator=(const BackgroundRunner&) = delete;

    // Runs `steps` on a new thread. `ended` runs on the UI thread after the
    // steps and everything they handed over, unless the run was cancelled by
    // then.
    RunPtr Start(Steps steps, Ended ended = {});
    // Sets the run's cancel flag and wakes its transfers. Nothing it hands
    // over from now on reaches the UI thread.
    void Cancel(const RunPtr& run);
    // Waits at most `limit` for the run's steps to end (the program's exit);
    // true when they did.
    bool WaitForEnd(const RunPtr& run, std::chrono::milliseconds limit);

private:
    void Reap();

    // Whether the runner still exists: UI thread only.
    std::shared_ptr<bool> m_alive;
    // Every run whose thread has not been joined yet.
    std::vector<RunPtr> m_runs;
};

class BackgroundRunner::Run final
{
public:
    // The flag the run's requests carry.
    const std::shared_ptr<std::atomic<bool>>& CancelFlag() const { return m_cancel; }
    bool Cancelled() const { return m_cancel->load(); }
    // Runs `work` on the UI thread, in order with every other hand-over, unless
    // the run is cancelled or the runner gone by the time it gets there.
    void Hand(std::function<void()> work) const;
    // On the UI thread: whether the run's work still lands.
    bool Live() const { return !m_cancel->load() && *m_alive; }

private:
    friend class BackgroundRunner;

    explicit Run(std::shared_ptr<const bool> alive)
        : m_alive(std::move(alive))
    { }

    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<const bool> m_alive;
    std::mutex m_mutex;
    std::condition_variable m_endedWake;
    bool m_ended = false; // under m_mutex
    std::thread m_thread;
};

} // namespace vantora
