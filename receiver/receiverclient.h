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

// The time a file transfer (RequestReceiverFile) may take in all: the
// biggest channel list the answer limit lets through, over a slow wireless
// link.
inline constexpr int MaxFileTransferSeconds = 300;
// Less than this for the context's time-out and a file transfer counts as
// stalled.
inline constexpr long FileLowSpeedBytesPerSecond = 64;

// RequestReceiver for a file whose size decides how long it takes (the
// channel database): the context's time-out holds for the connection and for
// every stretch in which the receiver sends (next to) nothing, the whole
// transfer may take up to MaxFileTransferSeconds.
ReceiverReply RequestReceiverFile(const RequestContext& context, const QString& path);

// The user agent sent with every receiver request.
QByteArray ReceiverUserAgent();

struct TransferRequest;
// What every transfer to the context's receiver carries: `url`, the user
// agent, the receiver's credentials and the context's cancel flag. The
// context must have a receiver.
TransferRequest ReceiverTransfer(const RequestContext& context, const QString& url);

} // namespace vantora
