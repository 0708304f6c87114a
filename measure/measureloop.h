#pragma once

#include "core/sharedstate.h"
#include "measure/signalreading.h"
#include "receiver/receiverreply.h"
#include "receiver/requestcontext.h"

#include <QtGlobal>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace vantora {

class SignalView;

enum class PassOutcome {
    Shown, // the values are shown
    EmptyAnswer, // the receiver answered with an empty body: nothing was shown
    Failed, // a request failed; the caller decides what that means
};

// One measuring pass without its pause: asks `context`'s receiver for the
// signal values, publishes the SNR percentage, shows the values on `view` and,
// without a dB value, asks for the current channel and (with
// `showChannelLine`) shows it in the status bar. A failed request tells
// nobody anything: its reply goes to `failed`, if given.
// With `clearStatus`, an answer first empties the status bar (the loop had
// said there was none).
PassOutcome MeasurePass(const RequestContext& context, SignalView* view, ReceiverReply* failed = nullptr,
    bool showChannelLine = true, bool clearStatus = false);

// A pass of a loop that rides out failures found no answer.
struct NoAnswer
{
    SignalReading Reading; // of the Failed form, with the time of the failure
    std::chrono::steady_clock::duration Since {}; // since the last answer
};

// The signal measurement: a thread that asks the receiver for its tuner's
// signal values, shows them and publishes the SNR percentage for the speech,
// pass after pass, until MeasureStop is set (Connect/Stop, or a failed
// request unless it rides out failures). Shared().MeasureRunning is its start
// guard: at most one loop runs in the whole process.
//
// A failed pass stops the loop and leaves its reason in the status bar; one
// that rides out failures (SetReconnect) says instead for how long the
// receiver has not answered, tells the no-answer handler and tries again
// after a pause that doubles from PassPause up to MaxRetryPause, until an
// answer comes.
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
    static constexpr std::chrono::milliseconds MaxRetryPause { 2000 };

    // The pause after the `failures`th failed pass in a row (from 1).
    static std::chrono::milliseconds RetryPause(int failures);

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

    // Ends the request of the running loop at once (Stop); the loop then
    // ends as MeasureStop says. The next Start measures with a new flag.
    void CancelPass();

    // On: a failed pass does not stop the loop (read at each failure).
    void SetReconnect(bool on) { m_reconnect.store(on); }
    // While held, passes leave the status bar's text alone instead of showing
    // the current channel (a request of the window is waiting).
    void HoldChannelLine(bool held) { m_channelLineHeld.store(held); }
    // Called on the loop's thread for each pass that found no answer while
    // the loop rides out failures. Set before Start.
    void SetNoAnswerHandler(std::function<void(const NoAnswer&)> handler) { m_noAnswer = std::move(handler); }
    // True from a failed pass to the next answered one.
    bool Failing() const { return m_failing.load(); }

    // The receiver, time-out and view that the next pass uses.
    void SetTarget(const RequestContext& target);
    RequestContext Target() const;

private:
    void Run();
    // The pause after a failed pass, or nullopt when it stops the loop.
    std::optional<std::chrono::milliseconds> RideOut(const RequestContext& context,
        const ReceiverReply& failed, std::chrono::steady_clock::time_point lastAnswer, int failures);
    void StopPath(const RequestContext& context, bool keepStatus);

    SignalView* m_view;
    Pause m_pause;
    // This object's loop runs (from Start to the end of its stop path).
    std::atomic<bool> m_active { false };
    std::atomic<bool> m_reconnect { false };
    std::atomic<bool> m_channelLineHeld { false };
    std::atomic<bool> m_failing { false };
    std::function<void(const NoAnswer&)> m_noAnswer;
    mutable std::mutex m_targetMutex;
    RequestContext m_target;
    // Ends the transfer in flight of this run (CancelPass) or when this
    // object goes; a new one for each run. Guarded by m_targetMutex.
    std::shared_ptr<std::atomic<bool>> m_cancel = std::make_shared<std::atomic<bool>>(false);
    std::thread m_thread;
};

} // namespace vantora
