#pragma once

#include "receiver/receiverreply.h"
#include "receiver/receiverurl.h"
#include "receiver/requestcontext.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantora {

// The most a request accepts, per page: small pages (signal, power state,
// subservices, volume, zap and command answers), the about page, and the
// bouquet list, whose biggest real examples have a few MiB. A larger answer
// fails like a request whose body could not be stored (libcurl's 23).
inline constexpr qsizetype MaxAnswerBytes = qsizetype(64) * 1024;
inline constexpr qsizetype MaxAboutBytes = qsizetype(1024) * 1024;
inline constexpr qsizetype MaxBouquetListBytes = qsizetype(64) * 1024 * 1024;

// The limit of the answer to `path` (a web-interface path, see ReceiverGet).
qsizetype AnswerLimit(const QString& path);

// What LastAnswer() holds after a request to a receiver whose stored address
// or web port failed the check, or with no receiver selected: libcurl's number
// for a malformed address. Nothing was sent.
inline constexpr QLatin1StringView AnswerAddressInvalid("3");

// One GET of `path` on the context's receiver (a web-interface path such as
// "web/signal", with an encoded query where it needs one: ZapPath), with the
// context's credentials and time-out and the answer limit of the path, as a
// reply value. The address is made by ReceiverUrl; environment proxies are
// never used. Tells nobody anything and changes no shared state: what a
// failure means is the caller's decision. Without a receiver the request
// fails as libcurl's malformed-address error, without any network access.
ReceiverReply RequestReceiver(const RequestContext& context, const QString& path);

// What the status bar says about a failed reply: "Error: " and its number
// (ErrorNumber), or "Address is not valid !". Empty for a success, a refusal
// (its caller knows why it asked and says so) and a cancelled request (nobody
// waits for it).
QString ReplyStatusText(const ReceiverReply& reply);

enum class RequestMode {
    Answer, // the outcome goes to LastAnswer(), ReceiverGet returns nothing
    Body, // ReceiverGet returns the body; LastAnswer() changes only on a failure
};

// One GET of `path` on the context's receiver (a web-interface path such as
// "web/signal", with an encoded query where it needs one: ZapPath), with the
// context's credentials and time-out and the answer limit of the path. The
// address is made by ReceiverUrl; environment proxies are never used.
//
// Answer mode leaves in LastAnswer() the body as the receiver sent it (XML
// entities are replaced only by ExtractTag, so each value is decoded once).
// A failure leaves a number instead and stops the measuring:
// - "401" or "403" when the receiver refused (an answer that is not a success
//   and names the refusal); nothing is said, the caller tells why;
// - any other answer that is not a success leaves its HTTP status (three
//   digits) and shows "Error: " and the status in the status bar;
// - a stored address or web port that fails the check leaves
//   AnswerAddressInvalid and shows "Address is not valid !"; nothing is sent;
// - a libcurl error leaves libcurl's number (below 100) and shows "Error: "
//   and the number, except for a cancelled request, which nobody is told of.
// Without a receiver the request fails as libcurl's malformed-address error,
// without any network access.
//
// Body mode makes the same checks and reports and returns the body as it came,
// also a partial one after a failure.
QString ReceiverGet(const RequestContext& context, const QString& path, RequestMode mode);

// Body mode without decoding: the answer's bytes as they came, for readers
// that take the encoding from the document itself. nullopt after any failure,
// which is reported as by ReceiverGet (LastAnswer() changes only then); a
// partial body is never handed on.
std::optional<QByteArray> ReceiverGetBytes(const RequestContext& context, const QString& path);

// The outcome of the calling thread's last answer-mode request (or failure).
// Each thread has its own.
const QString& LastAnswer();
void SetLastAnswer(const QString& answer);

// The 8-bit form libcurl gets: each character up to U+00FF as its Latin-1
// byte, every other character left out.
QByteArray ToEightBit(const QString& text);

// The user agent sent with every receiver request.
QByteArray ReceiverUserAgent();

} // namespace vantora
