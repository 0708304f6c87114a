#include "core/sharedstate.h"

#include "core/userview.h"

#include <condition_variable>
#include <mutex>

namespace vantora {

namespace {

struct PauseWaker
{
    std::mutex Mutex;
    std::condition_variable Woken;
};

PauseWaker& Waker()
{
    static PauseWaker waker;
    return waker;
}

} // namespace

SharedState& Shared()
{
    static SharedState state;
    return state;
}

void StopMeasuring(UserView* view)
{
    Shared().MeasureStop.store(1);
    WakeMeasurePause();
    if (view)
        view->ShowConnectCaption();
}

bool PauseUnlessMeasureStop(std::chrono::milliseconds pause)
{
    return PauseUntil(pause, [] { return Shared().MeasureStop.load() != 0; });
}

void WakeMeasurePause()
{
    WakeLoopPauses();
}

void MuteSpeech()
{
    Shared().SpeechMuted.store(1);
    WakeLoopPauses();
}

bool PauseUntil(std::chrono::milliseconds pause, const std::function<bool()>& done)
{
    PauseWaker& waker = Waker();
    std::unique_lock lock(waker.Mutex);
    return waker.Woken.wait_for(lock, pause, done);
}

void WakeLoopPauses()
{
    PauseWaker& waker = Waker();
    // Taking the lock orders the wake-up after a waiter's test of the flag, so
    // it cannot fall between that test and the wait.
    {
        const std::lock_guard lock(waker.Mutex);
    }
    waker.Woken.notify_all();
}

} // namespace vantora
