#pragma once

#include "core/deviceprofile.h"

#include <QString>

#include <atomic>
#include <memory>
#include <optional>

namespace vantora {

class UserView;

// Everything one receiver request needs, copied by the caller at the moment it
// starts: the selected receiver (so host and credentials always belong
// together, even while the device list is edited), the connection time-out and
// where failures are reported. Cheap to copy; hand it to other threads by value.
struct RequestContext
{
    // The receiver selected in the main window; empty when none is selected.
    std::optional<DeviceProfile> Profile;

    // Connection time-out in seconds as shown in the time-out box. Clamped to
    // MinTimeoutSeconds..MaxTimeoutSeconds when a request is made.
    int TimeoutSeconds = 3;

    // Status bar, Connect/Stop caption and questions; may be null (no report).
    UserView* View = nullptr;

    // Set to true to abort this context's transfers at the next progress call.
    // Set also when the request's receiver is no longer the one chosen: what
    // the request still has to show is then dropped.
    std::shared_ptr<const std::atomic<bool>> Cancel;

    // "Reconnect automatically" as it was when the request started: a failure
    // of this request is reported but leaves a running measurement alone.
    bool KeepsMeasuring = false;
};

// Puts `text` into the status bar of the context's view, if it has one. Safe
// from any thread, as the view's SetStatusText is: a request's worker and the
// measuring loop report through it alike.
void ShowStatus(const RequestContext& context, const QString& text);

inline constexpr int MinTimeoutSeconds = 3;
inline constexpr int MaxTimeoutSeconds = 20;

// The time-out a request really uses: libcurl reads 0 as "no limit", so a value
// outside the box's range never reaches it.
constexpr int ClampTimeout(int seconds)
{
    return seconds < MinTimeoutSeconds ? MinTimeoutSeconds
                                       : (seconds > MaxTimeoutSeconds ? MaxTimeoutSeconds : seconds);
}

} // namespace vantora
