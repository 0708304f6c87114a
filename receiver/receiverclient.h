#pragma once

#include "receiver/receiverreply.h"
#include "receiver/receiverurl.h"
#include "receiver/requestcontext.h"

#include <QByteArray>
#include <QString>

namespace vantora {

// The most a request accepts, per page: small pages (signal, power state,
// subservices, volume, zap and command answers), the about page, and the
// bouquet list, whose biggest real examples have a few MiB. A larger answer
// fails like a request whose body could not be stored (libcurl's 23).
inline constexpr qsizetype MaxAnswerBytes = qsizetype(64) * 1024;
inline constexpr qsizetype MaxAboutBytes = qsizetype(1024) * 1024;
inline constexpr qsizetype MaxBouquetListBytes = qsizetype(64) * 1024 * 1024;
// The channel database read through "file?file=...": a few MiB for the
// biggest real lists.
inline constexpr qsizetype MaxFileBytes = qsizetype(16) * 1024 * 1024;

// The limit of the answer to `path` (a web-interface path, see ReceiverGet).
qsizetype AnswerLimit(const QString& path);

// One GET of `path` on the context's receiver (a web-interface path such as
// "web/signal", with an encoded query where it needs one: ZapPath), with the
// context's credentials and time-out and the answer limit of the path, as a
// reply value. The address is made by ReceiverUrl; environment proxies are
// never used. Tells nobody anything and changes no shared state: what a
// failure means is the caller's decision. Without a receiver the request
// fails as libcurl's malformed-address error, without any network access.
ReceiverReply RequestReceiver(const RequestContext& context, const QString& path);

// The user agent sent with every receiver request.
QByteArray ReceiverUserAgent();

} // namespace vantora
