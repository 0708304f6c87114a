#pragma once

#include "receiver/requestcontext.h"

#include <QByteArrayView>
#include <QString>

#include <chrono>
#include <functional>

namespace vantora {

// How much of a receiver's live stream one look takes at most.
struct StreamLimits
{
    std::chrono::milliseconds Duration { 3000 };
    qsizetype MaxBytes = qsizetype(4) * 1024 * 1024;
};

// How a look at the stream ended.
enum class StreamEnd {
    Enough, // the sink had what it needed
    LimitReached, // the time or byte limit ended it (with or without bytes)
    Refused, // 401 or 403
    HttpError, // another answer that is no success
    Failed, // no connection, or the connection broke
    Cancelled,
    AddressInvalid, // no receiver, or its address or stream port failed the check
};

struct StreamRead
{
    StreamEnd End = StreamEnd::Failed;
    long HttpStatus = 0;
    int CurlCode = 0;
    qsizetype Bytes = 0; // handed to the sink
    std::chrono::milliseconds Elapsed { 0 };
};

// Takes the stream's bytes as they arrive; false when it has enough.
using StreamSink = std::function<bool(QByteArrayView)>;

// Reads the live stream of the service `reference` from the context's
// receiver (plain HTTP to its stream port, the address made by StreamUrl,
// with the receiver's credentials) and hands its bytes to `sink`, until the
// sink has enough or a limit ends it; the connection is closed afterwards.
// Cancelled through the context's cancel flag like every request. At most one
// stream is open in the whole program: a second call waits until the first
// has ended (or its own cancel flag is set).
StreamRead ReadReceiverStream(const RequestContext& context, const QString& reference, const StreamSink& sink,
    StreamLimits limits = {});

} // namespace vantora
