#include "ui/uithreadqueue.h"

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
    ApplicationUiQueue().Run([handover, work = std::move(work)] {
        {
            const std::lock_guard lock(handover->Mutex);
            if (handover->Abandoned)
                return;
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
        if (handover->Done.wait_for(lock, std::chrono::milliseconds(20), [&] { return handover->Finished; }))
            return true;
        if (!handover->Started && cancel && cancel->load()) {
            handover->Abandoned = true;
            return false;
        }
    }
}

} // namespace vantora
