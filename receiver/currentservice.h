#pragma once

#include "receiver/receiverreply.h"
#include "receiver/requestcontext.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace vantora {

// The service the receiver is tuned to, as its channel list names it: what
// the user wants to receive, not what the dish delivers.
struct CurrentService
{
    QString Reference; // "1:0:19:283D:3FB:1:C00000:0:0:0:"
    QString Name;
    // Decimal numbers of the answer; none when missing or not a number in
    // 0 … 65535.
    std::optional<std::uint16_t> TransportStreamId;
    std::optional<std::uint16_t> OriginalNetworkId;
    std::optional<std::uint16_t> ServiceId;

    friend bool operator==(const CurrentService&, const CurrentService&) = default;
};

// The longest reference and name kept; longer texts are cut (no real one
// comes near).
inline constexpr qsizetype MaxCurrentServiceText = 4096;

// Reads a "web/getcurrent" answer: the first e2servicereference,
// e2servicename, e2tsid, e2onid and e2sid inside the first e2service element.
// None when the document is not well-formed or names no reference. External
// entities are never loaded and entity expansion is bounded.
std::optional<CurrentService> ParseCurrentService(QByteArrayView body);

// A number as the receiver writes ids: decimal digits only, surrounding
// blanks allowed, 0 … 65535; none for anything else.
std::optional<std::uint16_t> ParseServiceNumber(QStringView text);

// The transport stream id and original network id written in a satellite
// service reference (its fifth and sixth fields, hexadecimal); none when the
// reference has no such fields.
std::optional<std::uint16_t> TransportStreamIdOfReference(const QString& reference);
std::optional<std::uint16_t> OriginalNetworkIdOfReference(const QString& reference);

struct CurrentServiceFetch
{
    ReceiverReply Reply;
    std::optional<CurrentService> Service; // none: failed, or no service named
};

// Asks the context's receiver for "web/getcurrent" and reads the answer.
CurrentServiceFetch FetchCurrentService(const RequestContext& context);

} // namespace vantora
