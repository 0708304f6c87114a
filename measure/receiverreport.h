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

// ReplyStatusText, and for a refusal what the user is told about it.
QString FailureStatusText(const ReceiverReply& reply);

// What a caller does with a reply when a failed request ends measuring:
// nothing after a success; otherwise stops the measuring (unless the request
// was cancelled: it belongs to a loop or program that is ending) and shows
// ReplyStatusText. True for a success.
bool ReportFailedReply(const RequestContext& context, const ReceiverReply& reply);

// Name of the receiver's current service ("web/subservices"), also written to
// the status bar as "Current Channel: " and the name; "Playmode" when the
// receiver plays a recording, and then the status bar is left alone. A failed
// request is reported as by ReportFailedReply, and its reason stays.
QString CurrentChannel(const RequestContext& context);

} // namespace vantora
