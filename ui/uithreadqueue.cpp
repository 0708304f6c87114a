#include "ui/uithreadqueue.h"

#include <QThread>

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

} // namespace vantora
