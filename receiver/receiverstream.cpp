#include "receiver/receiverstream.h"

#include "receiver/curltransfer.h"
#include "receiver/receiverclient.h"
#include "receiver/receiverreply.h"
#include "receiver/receiverurl.h"

#include <atomic>
#include <thread>

namespace vantora {

namespace {

// A receiver serves its tuner to every stream client; two looks at once would
// only slow each other down and could take a second tuner. A flag rather than
// a timed mutex, whose timed wait the thread checker cannot follow.
std::atomic<bool> g_streamOpen { false };

class StreamTurn
{
public:
    ~StreamTurn()
    {
        if (m_taken)
            g_streamOpen.store(false, std::memory_order_release);
    }
    // Waits for the stream to be free; false when `context` was cancelled first.
    bool Take(const RequestContext& context);

private:
    bool m_taken = false;
};

bool Cancelled(const RequestContext& context)
{
    return context.Cancel && context.Cancel->load();
}

bool StreamTurn::Take(const RequestContext& context)
{
    for (;;) {
        bool open = false;
        if (g_streamOpen.compare_exchange_weak(open, true, std::memory_order_acquire)) {
            m_taken = true;
            return true;
        }
        if (Cancelled(context))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace

StreamRead ReadReceiverStream(
    const RequestContext& context, const QString& reference, const StreamSink& sink, StreamLimits limits)
{
    const auto start = std::chrono::steady_clock::now();
    StreamRead read;
    const QString url = context.Profile ? StreamUrl(*context.Profile, reference) : QString();
    if (url.isEmpty() || reference.isEmpty()) {
        read.End = StreamEnd::AddressInvalid;
        read.CurlCode = CurlUrlMalformat;
        return read;
    }
    StreamTurn turn;
    if (!turn.Take(context)) {
        read.End = StreamEnd::Cancelled;
        read.CurlCode = CurlAbortedByCallback;
        return read;
    }

    TransferRequest request = ReceiverTransfer(context, url);
    request.TimeoutMilliseconds = std::max<long>(1, long(limits.Duration.count()));
    request.MaxBodyBytes = limits.MaxBytes;
    request.Sink = sink;
    const TransferResult transfer = PerformTransfer(request);
    read.HttpStatus = transfer.HttpStatus;
    read.CurlCode = transfer.HandleCreated ? transfer.CurlCode : CurlFailedInit;
    read.Bytes = transfer.SinkBytes;
    read.Elapsed
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);

    const bool success = transfer.HttpStatus >= 200 && transfer.HttpStatus < 300;
    if (Cancelled(context) || read.CurlCode == CurlAbortedByCallback)
        read.End = StreamEnd::Cancelled;
    else if (transfer.SinkEnded)
        read.End = transfer.SinkBytes >= limits.MaxBytes ? StreamEnd::LimitReached : StreamEnd::Enough;
    else if (transfer.HttpStatus != 0 && !success)
        read.End
            = RefusalOf(transfer.HttpStatus, transfer.Body) != 0 ? StreamEnd::Refused : StreamEnd::HttpError;
    else if (success && (read.CurlCode == CurlTimedOut || read.CurlCode == CurlOk))
        // A stream never ends by itself; one that did, ended early.
        read.End = StreamEnd::LimitReached;
    else
        read.End = StreamEnd::Failed;
    return read;
}

} // namespace vantora
