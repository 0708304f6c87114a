#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace vantora {

// A user name and password as they go to the server, each on its own, so that
// a ":" in the user name stays part of it.
struct TransferCredentials
{
    QByteArray User;
    QByteArray Password;
};

// One HTTP GET through libcurl, as this program makes every request: to a
// receiver and to the update server. The texts are already in the 8-bit form
// libcurl gets.
struct TransferRequest
{
    QByteArray Url;
    QByteArray UserAgent;
    std::optional<TransferCredentials> Credentials; // none: none are sent
    QByteArray HeaderLine; // one extra request header; empty: none
    long TimeoutSeconds = 3;
    // When set, the limit of the whole transfer instead of TimeoutSeconds.
    long TimeoutMilliseconds = 0;
    // When set, the transfer also ends when less than LowSpeedBytesPerSecond
    // arrived for LowSpeedSeconds (also before the first byte), and the
    // connection has ConnectTimeoutSeconds to be made: a file whose size the
    // link's speed turns into time gets a generous whole-transfer limit, and
    // these end it early when the server stops sending.
    long LowSpeedBytesPerSecond = 0;
    long LowSpeedSeconds = 0;
    long ConnectTimeoutSeconds = 0;
    qsizetype MaxBodyBytes = 0; // larger answers fail with CURLE_WRITE_ERROR
    // When set, a success answer's body goes here as it arrives instead of
    // into TransferResult::Body, at most MaxBodyBytes of it (when set); false
    // from the sink ends the transfer. The body of an answer that is no
    // success is kept in Body as usual.
    std::function<bool(QByteArrayView)> Sink;
    // Receivers serve self-made certificates; every other server is checked.
    bool AcceptAnyCertificate = false;
    // Follows redirects to http and https, at most ten; otherwise a redirect
    // is the answer.
    bool FollowRedirects = false;
    std::shared_ptr<const std::atomic<bool>> Cancel;
};

struct TransferResult
{
    bool HandleCreated = false; // false: nothing was attempted
    int CurlCode = 0; // libcurl's result, 0 on success
    long HttpStatus = 0; // status of the last answer, 0 when none came
    QByteArray Body; // what arrived, also after a failure
    // With a sink: the sink said it had enough, or MaxBodyBytes went to it.
    // The transfer then ends with CurlWriteError.
    bool SinkEnded = false;
    qsizetype SinkBytes = 0; // handed to the sink
};

inline constexpr int CurlOk = 0;
inline constexpr int CurlFailedInit = 2;
inline constexpr int CurlUrlMalformat = 3;
inline constexpr int CurlCouldntConnect = 7;
inline constexpr int CurlWriteError = 23;
inline constexpr int CurlTimedOut = 28;
inline constexpr int CurlAbortedByCallback = 42;
inline constexpr int CurlGotNothing = 52;

// Runs the transfer on the calling thread's own easy handle, which keeps its
// connections open for the thread's next requests (never shared between
// threads). A cancel or time-out ends the transfer also while the host name
// is still being looked up; the look-up is left to finish on its own.
//
// With credentials the authentication method a server asked for is remembered
// per scheme, host, port and user, and later requests send the credentials
// with it at once instead of waiting to be refused first. When such a request
// is refused anyway (the server changed its method or its nonce), the method
// is forgotten and the request made once more, letting the server choose.
TransferResult PerformTransfer(const TransferRequest& request);

// Closes the calling thread's handle and its connections; the thread's next
// transfer opens new ones. Runs by itself when a thread ends.
void ReleaseThreadTransfers();

// Forgets every remembered authentication method (tests, benchmarks).
void ForgetAuthMethods();

// Makes every running and future transfer end at its next progress call with
// CurlAbortedByCallback; used when the program ends while requests may run.
void CancelAllTransfers();
// Makes every running transfer look at its cancel flag now instead of at its
// next progress call; call it after setting a TransferRequest::Cancel.
void WakeTransfers();
// Undoes CancelAllTransfers (tests).
void ResumeTransfers();

} // namespace vantora
