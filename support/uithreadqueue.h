#pragma once

#include <QObject>

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

namespace vantora {

// Hands work from any thread to the thread this object lives on (the UI
// thread). Called on that thread, the work runs at once; from another thread
// it is queued and run there in the order it was handed over.
//
// The queue is guarded by a std::mutex and the wake-up carries no data, so
// every byte handed over is ordered by a lock that ThreadSanitizer can see,
// not only by Qt's internal event-queue lock (which it cannot, Qt being built
// without it).
class UiThreadQueue final : public QObject
{
    Q_OBJECT

public:
    explicit UiThreadQueue(QObject* parent);

    void Run(std::function<void()> work);
    // How much work waits to be run; safe from any thread.
    std::size_t PendingCount();

private slots:
    void Drain();

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_pending;
};

// The queue of the application's own thread (the UI thread). Made on first use.
UiThreadQueue& ApplicationUiQueue();

// Runs `work` on the UI thread and waits until it has run: at once when
// called there, otherwise through ApplicationUiQueue. A worker that waits is
// let go as soon as `cancel` is set; `work` then never runs, unless it had
// already begun, in which case it is waited for. The UI thread looks at
// `cancel` again right before it would run `work`, so a cancel set there after
// the hand-over still takes it back. False when `work` did not run.
bool RunOnUiThreadAndWait(std::function<void()> work, const std::atomic<bool>* cancel);

// True on the UI thread.
bool OnUiThread();

} // namespace vantora
