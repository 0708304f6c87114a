#pragma once

#include "receiver/receiverreply.h"
#include "receiver/requestcontext.h"

#include <QString>

namespace vantora {

// What the status bar says about a failed reply: "Error: " and its number
// (ErrorNumber), or "Address is not valid !". Empty for a success, a refusal
// (its caller knows why it asked and says so) and a cancelled request (nobody
// waits for it).
QString ReplyStatusText(const ReceiverReply& reply);

// What the user is told about a refusal with HTTP status `status` (401 or
// 403); empty for any other status. The one place that says it, for every
// request.
QString RefusalText(int status);

// ReplyStatusText, and for a refusal RefusalText.
QString FailureStatusText(const ReceiverReply& reply);

// What a caller does with a reply when a failed request ends measuring:
// nothing after a success; otherwise shows FailureStatusText and stops the
// measuring, unless the request was cancelled (it belongs to a loop or
// program that is ending, or to a receiver no longer chosen) or its context
// keeps measuring ("Reconnect automatically"). True for a success.
bool ReportFailedReply(const RequestContext& context, const ReceiverReply& reply);

// Whether a failed request of `context` stops a running measurement: not when
// the context keeps measuring, nor when it was cancelled.
bool FailureStopsMeasuring(const RequestContext& context, const ReceiverReply& reply);

// What a zap's reply says, by the rule every zap follows: a failed request
// (ReplyKind other than Ok) did not switch, and neither did an answer whose
// e2state is "False". An answer without e2state (older web interfaces) is
// taken at its word. A cancelled request counts as no answer.
ZapFailure ZapFailureOf(const ReceiverReply& reply);

// ReportFailedReply for a zap: also an answer that says the receiver did not
// switch is shown ("did not switch"), without stopping the measuring, as the
// receiver answered. True when the receiver switched.
bool ReportFailedZap(const RequestContext& context, const ReceiverReply& reply);

// Whether two service references name the same service: the receiver writes
// hexadecimal fields in either case and may leave out the trailing colon.
bool SameService(const QString& first, const QString& second);

// Name of the receiver's current service ("web/subservices"), also written to
// the status bar as "Current Channel: " and the name; "Playmode" when the
// receiver plays a recording, and then the status bar is left alone. A failed
// request is reported as by ReportFailedReply, and its reason stays.
QString CurrentChannel(const RequestContext& context);

} // namespace vantora
