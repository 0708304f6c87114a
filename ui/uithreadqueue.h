#pragma once

#include <QObject>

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

private slots:
    void Drain();

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_pending;
};

} // namespace vantora
