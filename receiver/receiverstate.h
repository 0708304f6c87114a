#pragma once

#include "receiver/requestcontext.h"

#include <QString>

namespace vantora {

enum class ProbeResult { Go = 0, Stop = 1 };

// Name of the receiver's current service ("web/subservices"), also written to
// the status bar as "Current Channel: " and the name; "Playmode" when the
// receiver plays a recording, and then the status bar is left alone.
QString CurrentChannel(const RequestContext& context);

// The receiver's standby value ("web/powerstate") in lower case without white
// space: normally "true" or "false", empty when the answer has none.
QString StandbyState(const RequestContext& context);

// Probes the receiver before an action, tells its state in the status bar and
// answers whether the action may go on. With `withStateChecks` a receiver in
// standby is offered to be switched on and one that plays a recording stops the
// action. UI thread only (it may ask a question).
ProbeResult EvaluateResult(const RequestContext& context, bool withStateChecks);

} // namespace vantora
