// The probe's decisions: standby, playback, current channel. First byte: the
// kind of the "web/subservices" reply; second: with state checks (bit 0),
// power state asked (bit 1) and answered (bit 2); then the subservices body,
// and after a zero byte the power state body.
#include "receiver/receiverstate.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vantora;
    if (size < 2)
        return 0;
    const auto kind = ReplyKind(data[0] % 7);
    const bool withStateChecks = data[1] & 1;
    const QByteArrayView rest(data + 2, qsizetype(size - 2));
    const qsizetype split = rest.indexOf('\0');

    ReceiverReply subservices;
    subservices.Kind = kind;
    subservices.HttpStatus = kind == ReplyKind::Ok ? 200 : 500;
    subservices.CurlCode = kind == ReplyKind::TransportError ? data[0] % 100 : 0;
    subservices.RefusalStatus = kind == ReplyKind::Refused ? (data[0] & 8 ? 403 : 401) : 0;
    subservices.Body = (split < 0 ? rest : rest.first(split)).toByteArray();
    std::optional<ReceiverReply> powerState;
    if (data[1] & 2) {
        powerState.emplace();
        powerState->Kind = data[1] & 4 ? ReplyKind::Ok : ReplyKind::HttpError;
        powerState->Body = split < 0 ? QByteArray() : rest.sliced(split + 1).toByteArray();
    }

    const ProbeOutcome outcome = DecideProbe(subservices, powerState, withStateChecks);
    const bool answered = kind == ReplyKind::Ok;
    const ProbeVerdict verdict = outcome.Verdict;
    const bool stateVerdict = verdict == ProbeVerdict::Standby || verdict == ProbeVerdict::Playback;
    // An answer that is another server's web page (no receiver element in it)
    // is no web interface; a failure is one only when it is a 404.
    const bool notEnigma = verdict == ProbeVerdict::NoWebInterface;
    if (answered != (verdict == ProbeVerdict::Reachable || stateVerdict || (notEnigma && answered)))
        std::abort();
    if (notEnigma && !answered && subservices.HttpStatus != 404)
        std::abort();
    if (notEnigma && answered
        && (!subservices.Body.toLower().contains("<html") || subservices.Body.contains("<e2")))
        std::abort();
    if (stateVerdict && !withStateChecks)
        std::abort();
    if (verdict == ProbeVerdict::Standby && !(powerState && powerState->IsOk()))
        std::abort();
    if (!answered && !outcome.ChannelName.isEmpty())
        std::abort();
    if (outcome.Playback && outcome.ChannelName != QLatin1StringView("Playmode"))
        std::abort();
    if (verdict == ProbeVerdict::Playback && !outcome.Playback)
        std::abort();
    return 0;
}
