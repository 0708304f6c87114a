#pragma once

#include "receiver/receiverstate.h"

#include <QString>

namespace vantora {

// The status bar text for the probe's outcome.
QString ProbeStatusText(const ProbeOutcome& outcome);

// Probes the receiver before an action, tells its state in the status bar and
// answers whether the action may go on. A failed request stops a running
// measurement. With `withStateChecks` a receiver in standby is offered to be
// switched on and one that plays a recording stops the action. UI thread only
// (it may ask a question).
ProbeResult EvaluateResult(const RequestContext& context, bool withStateChecks);

} // namespace vantora
