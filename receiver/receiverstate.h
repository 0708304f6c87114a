#pragma once

#include "receiver/receiverreply.h"
#include "receiver/requestcontext.h"

#include <QString>

#include <optional>

namespace vantora {

// Whether the action that probed the receiver may go on.
enum class ProbeResult { Go = 0, Stop = 1 };

// What probing a receiver found out.
enum class ProbeVerdict {
    Reachable, // it answered; the action may go on
    Unauthorized, // refused with 401: user name or password wrong
    Forbidden, // refused with 403
    Timeout, // libcurl's 7 or 28: no connection, or no answer in time
    SslRequired, // libcurl's 52: closed without a word, as HTTPS-only servers do to HTTP
    AddressInvalid, // the stored address failed the check; nothing was sent
    HttpError, // another answer that is no success
    NoWebInterface, // a server answers, but no Enigma2 web interface: 404, or a web page
    OtherError, // any other failure of the request
    Standby, // in standby (only with state checks)
    Playback, // playing a recording (only with state checks)
};

struct ProbeOutcome
{
    ProbeVerdict Verdict = ProbeVerdict::OtherError;
    ReceiverReply Reply; // of "web/subservices"
    // The current service's name; "Playmode" while a recording plays. Empty
    // after a failed request.
    QString ChannelName;
    bool Playback = false;
};

// The probe's decision from the "web/subservices" reply and, when it was
// asked, the "web/powerstate" reply. Only a successful answer is read; a
// failed power state request counts as not in standby.
ProbeOutcome DecideProbe(
    const ReceiverReply& subservices, const std::optional<ReceiverReply>& powerState, bool withStateChecks);

// Asks the receiver what the probe needs (the power state only with state
// checks and after an answer) and decides. Tells nobody anything.
ProbeOutcome ProbeReceiver(const RequestContext& context, bool withStateChecks);

} // namespace vantora
