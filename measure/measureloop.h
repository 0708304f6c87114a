#pragma once

#include "core/sharedstate.h"
#include "receiver/requestcontext.h"

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace vantora {

class SignalView;

enum class PassOutcome {
    Shown, // the values are shown
    EmptyAnswer, // the receiver answered with an empty body: nothing was shown
    Failed, // the request failed; it has been reported and stopped the measuring
};

// One measuring pass without its pause: asks `context`'s receiver for the
// signal values, publishes the SNR percentage, shows the values on `view` and,
// without a dB value, shows the current channel in the status bar.
PassOutcome MeasurePass(const RequestContext& context, SignalView* view);

// The signal measurement: a thread that asks the receiver for its tuner's
// signal values, shows them and publishes the SNR percentage for the speech,
// pass after pass, until MeasureStop is set (Connect/Stop or any failed
// request). Shared().MeasureRunning is its start guard: at most one loop runs
// in the whole process.
//
// The loop never reads the device list or a control: the UI thread hands it
// the receiver to poll as a request context (SetTarget), copied once per pass
// so that one pass's requests all go to the same receiver with its own
// credentials. Owned by the UI thread; the destructor ends a running loop and
// waits for its thread.
class MeasureLoop
{
public:
    static constexpr std::chrono::milliseconds PassPause { 333 };
    // After an empty answer: soon again, but never at once, so that a receiver
    // answering nothing is not asked hundreds of times a second.
    static constexpr std::chrono::milliseconds EmptyAnswerPause { 100 };

    // Waits the given time unless MeasureStop is set; true when it is.
    using Pause = std::function<bool(std::chrono::milliseconds)>;

    // `view` shows the values; it must outlive this object. `pause` is the
    // wait after each pass (tests record it).
    explicit MeasureLoop(SignalView* view, Pause pause = PauseUnlessMeasureStop);
    ~MeasureLoop();
    MeasureLoop(const MeasureLoop&) = delete;
    MeasureLoop& operator=(const MeasureLoop&) = delete;

    // Starts measuring `target` on a new thread. False, with nothing changed,
    // when a loop already runs (also one that is still stopping). The caller
    // clears MeasureStop first.
    bool Start(const RequestContext& target);

    // The receiver, time-out and view that the next pass uses.
    void SetTarget(const RequestContext& target);
    RequestContext Target() const;

private:
    void Run();
    void StopPath(const RequestContext& context);

    SignalView* m_view;
    Pause m_pause;
    // This object's loop runs (from Start to the end of its stop path).
    std::atomic<bool> m_active { false };
    mutable std::mutex m_targetMutex;
    RequestContext m_target;
    // Ends the transfer in flight when this object goes.
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    std::thread m_thread;
};

} // namespace vantora
