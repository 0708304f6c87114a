#include "support/backgroundrunner.h"

#include "receiver/curltransfer.h"
#include "support/uithreadqueue.h"

#include <algorithm>

namespace vantora {

void BackgroundRunner::Run::Hand(std::function<void()> work) const
{
    ApplicationUiQueue().Run([cancel = m_cancel, alive = m_alive, work = std::move(work)] {
        // Looked at on the UI thread, where runs are cancelled and the
        // runner ends.
        if (!cancel->load() && *alive)
            work();
    });
}

BackgroundRunner::BackgroundRunner()
    : m_alive(std::make_shared<bool>(true))
{
    // Made here, on the UI thread, before any run hands something over.
    ApplicationUiQueue();
}

BackgroundRunner::~BackgroundRunner()
{
    *m_alive = false;
    for (const RunPtr& run : m_runs)
        run->m_cancel->store(true);
    WakeTransfers();
    for (const RunPtr& run : m_runs)
        run->m_thread.join();
}

BackgroundRunner::RunPtr BackgroundRunner::Start(Steps steps, Ended ended)
{
    Reap();
    RunPtr run(new Run(m_alive));
    m_runs.push_back(run);
    run->m_thread = std::thread([run, steps = std::move(steps), ended = std::move(ended)]() mutable {
        steps(*run);
        if (ended)
            run->Hand([run, ended = std::move(ended)] { ended(*run); });
        {
            const std::lock_guard lock(run->m_mutex);
            run->m_ended = true;
        }
        run->m_endedWake.notify_all();
    });
    return run;
}

void BackgroundRunner::Cancel(const RunPtr& run)
{
    if (!run)
        return;
    run->m_cancel->store(true);
    WakeTransfers();
}

bool BackgroundRunner::WaitForEnd(const RunPtr& run, std::chrono::milliseconds limit)
{
    std::unique_lock lock(run->m_mutex);
    return run->m_endedWake.wait_for(lock, limit, [&run] { return run->m_ended; });
}

void BackgroundRunner::Reap()
{
    const auto ended = std::partition(m_runs.begin(), m_runs.end(), [](const RunPtr& run) {
        const std::lock_guard lock(run->m_mutex);
        return !run->m_ended;
    });
    for (auto run = ended; run != m_runs.end(); ++run)
        (*run)->m_thread.join();
    m_runs.erase(ended, m_runs.end());
}

} // namespace vantora
