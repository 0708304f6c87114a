#pragma once

#include "receiver/requestcontext.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace vantora {

// The largest answer a receiver request accepts; the biggest bouquet lists are
// a few MiB. A larger one fails like a request whose body could not be stored.
inline constexpr qsizetype MaxAnswerBytes = qsizetype(64) * 1024 * 1024;

enum class RequestMode {
    Answer, // the outcome goes to LastAnswer(), ReceiverGet returns nothing
    Body, // ReceiverGet returns the body; LastAnswer() changes only on a libcurl error
};

// "http://" or "https://", the address, ":" and the web port unless it is the
// text "80", and "/", percent-encoded; the empty text without a profile.
QString BaseUrl(const DeviceProfile& profile);
QString BaseUrl(const RequestContext& context);

// One GET of `url` (as a rule BaseUrl plus a web-interface path) with the
// context's credentials and time-out.
//
// Answer mode leaves in LastAnswer() the body with the XML entities replaced,
// "401" or "403" when the receiver refused (an answer that is not a success
// and names the refusal), or libcurl's error number in decimal. Every failure
// stops the measuring; libcurl errors also put "Error: " and the number into
// the status bar. A URL that is not http(s) (no receiver selected) fails as
// libcurl's malformed-URL error without any network access.
QString ReceiverGet(const RequestContext& context, const QString& url, RequestMode mode);

// Body mode without decoding: the answer's bytes as they came, for readers
// that take the encoding from the document itself. nullopt after a libcurl
// error, which is reported as by ReceiverGet (LastAnswer() changes only then);
// a partial body is never handed on.
std::optional<QByteArray> ReceiverGetBytes(const RequestContext& context, const QString& url);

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
