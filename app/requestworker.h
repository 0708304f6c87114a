#pragma once

#include "receiver/requestcontext.h"
#include "support/backgroundrunner.h"

#include <array>
#include <functional>

namespace vantora {

class UserView;

// What the window may have waiting for the network at once, each at most once.
enum class RequestAction {
    Connect, // probe, start of the measuring loop, bouquets, speech
    Load, // the "Load" button
    Command, // a power, volume or information command
    Zap, // a click on a channel
    Channel, // the current channel after a change of receiver
    UpdateCheck,
};
inline constexpr std::size_t RequestActionCount = 6;

// Runs the window's requests off the UI thread on the background runner, one
// run per started action, so that the window never waits for a receiver. A script runs with a
// request context whose view hands message boxes and questions to the UI
// thread (waiting for their answers) and passes status texts on in order,
// and whose cancel flag belongs to this one run: a cancelled run ends its
// transfer at once and says nothing more to the user. Widgets are reached
// only through RunOnUiThreadAndWait.
//
// Start, Cancel and IsPending are called on the UI thread only. The
// destructor cancels every run and waits for its thread.
class RequestWorker final
{
public:
    using Script = std::function<void(const RequestContext&)>;

    // `view` is where the runs report; it must outlive this object.
    explicit RequestWorker(UserView& view);
    ~RequestWorker();
    RequestWorker(const RequestWorker&) = delete;
    RequestWorker& operator=(const RequestWorker&) = delete;

    // Runs `script` for `action` on a new thread with `context` (its view and
    // cancel flag replaced). `finished` runs on the UI thread once the script
    // has ended, unless the run was cancelled. False, with nothing started,
    // while `action` is pending.
    bool Start(
        RequestAction action, RequestContext context, Script script, std::function<void()> finished = {});
    bool IsPending(RequestAction action) const;
    bool AnyPending() const;
    // Cancels the pending run of `action`; it is no longer pending from now on.
    void Cancel(RequestAction action);
    void CancelAll();

private:
    UserView& m_view;
    std::array<BackgroundRunner::RunPtr, RequestActionCount> m_pending;
    // Last, so that it ends (and joins) first.
    BackgroundRunner m_runner;
};

} // namespace vantora
