#pragma once

#include <QByteArray>

#include <atomic>
#include <memory>

namespace vantora {

// One HTTP GET through libcurl, as the receiver client makes it. The texts are
// already in the 8-bit form libcurl gets.
struct TransferRequest
{
    QByteArray Url;
    QByteArray UserAgent;
    QByteArray Credentials; // "user:password"
    QByteArray HeaderLine; // one extra request header
    long TimeoutSeconds = 3;
    qsizetype MaxBodyBytes = 0; // larger answers fail with CURLE_WRITE_ERROR
    std::shared_ptr<const std::atomic<bool>> Cancel;
};

struct TransferResult
{
    bool HandleCreated = false; // false: nothing was attempted
    int CurlCode = 0; // libcurl's result, 0 on success
    long HttpStatus = 0; // status of the last answer, 0 when none came
    QByteArray Body; // what arrived, also after a failure
};

inline constexpr int CurlOk = 0;
inline constexpr int CurlUrlMalformat = 3;
inline constexpr int CurlWriteError = 23;
inline constexpr int CurlAbortedByCallback = 42;

// Runs the transfer on a fresh easy handle, released before returning.
TransferResult PerformTransfer(const TransferRequest& request);

// Makes every running and future transfer end at its next progress call with
// CurlAbortedByCallback; used when the program ends while requests may run.
void CancelAllTransfers();
// Undoes CancelAllTransfers (tests).
void ResumeTransfers();

} // namespace vantora
