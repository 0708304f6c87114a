#include "support/uithreadqueue.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <condition_variable>
#include <memory>

namespace vantora {

UiThreadQueue::UiThreadQueue(QObject* parent)
    : QObject(parent)
{ }

void UiThreadQueue::Run(std::function<void()> work)
{
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    {
        std::lock_guard lock(m_mutex);
        m_pending.push_back(std::move(work));
    }
    QMetaObject::invokeMethod(this, "Drain", Qt::QueuedConnection);
}

std::size_t UiThreadQueue::PendingCount()
{
    const std::lock_guard lock(m_mutex);
    return m_pending.size();
}

void UiThreadQueue::Drain()
{
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(m_mutex);
            if (m_pending.empty())
                return;
            work = std::move(m_pending.front());
            m_pending.pop_front();
        }
        work();
    }
}

UiThreadQueue& ApplicationUiQueue()
{
    static UiThreadQueue* const queue = [] {
        auto* made = new UiThreadQueue(nullptr);
        made->moveToThread(QCoreApplication::instance()->thread());
        return made;
    }();
    return *queue;
}

bool OnUiThread()
{
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

namespace {

// One hand-over that a worker waits for. Shared by the worker and the queued
// work, so that a worker that gave up leaves nothing dangling.
struct Handover
{
    std::mutex Mutex;
    std::condition_variable Done;
    bool Started = false;
    bool Finished = false;
    bool Abandoned = false;
};

} // namespace

bool RunOnUiThreadAndWait(std::function<void()> work, const std::atomic<bool>* cancel)
{
    if (OnUiThread()) {
        if (cancel && cancel->load())
            return false;
        work();
        return true;
    }
    auto handover = std::make_shared<Handover>();
    ApplicationUiQueue().Run([handover, cancel, work = std::move(work)] {
        {
            const std::lock_guard lock(handover->Mutex);
            // `cancel` is only read while the worker still waits: it belongs
            // to the worker.
            if (handover->Abandoned)
                return;
            // Cancels are set on this thread (a Stop, another receiver): one
            // set after the work was queued must take it back all the same,
            // or a cancelled run would still act on the window.
            if (cancel && cancel->load()) {
                handover->Abandoned = true;
                handover->Done.notify_all();
                return;
            }
            handover->Started = true;
        }
        work();
        const std::lock_guard lock(handover->Mutex);
        handover->Finished = true;
        handover->Done.notify_all();
    });
    std::unique_lock lock(handover->Mutex);
    for (;;) {
        // A cancel is looked at a few times a second; nothing else wakes the wait.
        if (handover->Done.wait_for(lock, std::chrono::milliseconds(20),
                [&] { return handover->Finished || handover->Abandoned; }))
            return handover->Finished;
        if (!handover->Started && cancel && cancel->load()) {
            handover->Abandoned = true;
            return false;
        }
    }
}

} // namespace vantora
