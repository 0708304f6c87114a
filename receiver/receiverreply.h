#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <chrono>

namespace vantora {

// What one receiver request came to.
enum class ReplyKind {
    Ok, // a success status (2xx); the body is the answer
    Refused, // the receiver refused the request (401 or 403, see RefusalStatus)
    HttpError, // another answer that is no success; HttpStatus tells which
    TransportError, // libcurl failed (no connection, time-out, ...); CurlCode tells which
    TooLarge, // the answer grew beyond the limit of its page
    Cancelled, // the request was cancelled; nobody waits for it any more
    AddressInvalid, // the stored address or web port failed the check; nothing was sent
};

// The outcome of one request as a value: copied freely, handed to other
// threads, kept by whoever asked.
struct ReceiverReply
{
    ReplyKind Kind = ReplyKind::TransportError;
    long HttpStatus = 0; // of the last answer; 0 when none came
    int CurlCode = 0; // libcurl's result; 0 when the transfer itself succeeded
    // 401 or 403 for a refusal (also one only the error page names), else 0.
    int RefusalStatus = 0;
    QByteArray Body; // as it came, also after a failure (then possibly partial)
    std::chrono::milliseconds Elapsed { 0 };

    bool IsOk() const { return Kind == ReplyKind::Ok; }
    // The body as text; decoded once, so a character split between two
    // deliveries comes out whole.
    QString Text() const { return QString::fromUtf8(Body); }
    // The number shown after "Error: " for a failure other than a refusal or
    // an invalid address: libcurl's number (below 100) or the HTTP status.
    int ErrorNumber() const { return Kind == ReplyKind::HttpError ? int(HttpStatus) : CurlCode; }
};

// Why a zap did not take the receiver to the service asked for.
enum class ZapFailure {
    None, // the receiver switched
    Refused, // refused (401/403), an error status or page, an answer too large, an invalid address
    NoAnswer, // no answer: connection failed, dropped or timed out
    NotSwitched, // the receiver answered that it did not switch (e2state False)
    OtherService, // afterwards the receiver shows another service than the one asked for
};

// The kind of a finished transfer: libcurl's result, the status of the last
// answer and its body. Only an answer that is no success can be a refusal: a channel called
// "Forbidden Planet" in a successful one is just a name.
ReplyKind ClassifyReply(int curlCode, long httpStatus, QByteArrayView body);

// 401 or 403 when an answer with `httpStatus` and `body` is a refusal, else 0.
int RefusalOf(long httpStatus, QByteArrayView body);

} // namespace vantora
