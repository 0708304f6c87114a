#pragma once

#include "core/orbitalposition.h"
#include "receiver/receiverreply.h"
#include "receiver/requestcontext.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <compare>
#include <cstdint>
#include <optional>

namespace vantora {

// Where a transponder sits in the receiver's channel list: its namespace
// (upper 16 bits the orbital position), transport stream id and original
// network id.
struct TransponderKey
{
    std::uint32_t Namespace = 0;
    std::uint16_t TransportStreamId = 0;
    std::uint16_t OriginalNetworkId = 0;

    friend auto operator<=>(const TransponderKey&, const TransponderKey&) = default;
};

// The channel list's numbering of the tuning values.
enum class LamedbPolarisation : std::uint8_t {
    Horizontal = 0,
    Vertical = 1,
    CircularLeft = 2,
    CircularRight = 3
};
enum class LamedbSystem : std::uint8_t { DvbS = 0, DvbS2 = 1 };
enum class LamedbCodeRate : std::uint8_t {
    Auto = 0,
    R1_2 = 1,
    R2_3 = 2,
    R3_4 = 3,
    R5_6 = 4,
    R7_8 = 5,
    R8_9 = 6,
    R3_5 = 7,
    R4_5 = 8,
    R9_10 = 9,
    R6_7 = 10,
    None = 15,
};
enum class LamedbModulation : std::uint8_t {
    Auto = 0,
    Qpsk = 1,
    Psk8 = 2,
    Qam16 = 3,
    Apsk16 = 4,
    Apsk32 = 5
};

// One satellite transponder ("s" line) of the channel list. Values outside
// the numbering above are kept as they came.
struct LamedbTransponder
{
    TransponderKey Key;
    std::uint32_t FrequencyKHz = 0;
    std::uint32_t SymbolRate = 0; // symbols per second
    LamedbPolarisation Polarisation = LamedbPolarisation::Horizontal;
    LamedbCodeRate Fec = LamedbCodeRate::Auto;
    OrbitalPosition Position;
    int Inversion = 2; // 0 off, 1 on, 2 auto
    int Flags = 0;
    LamedbSystem System = LamedbSystem::DvbS;
    LamedbModulation Modulation = LamedbModulation::Auto;
    int Rolloff = 0; // 0: 0.35, 1: 0.25, 2: 0.20
    int Pilot = 2; // 0 off, 1 on, 2 auto
    // A multistream transponder's input stream and its physical-layer
    // scrambling (code, mode 0 root, 1 gold, 2 combo); none for a single stream.
    std::optional<int> InputStreamId;
    std::optional<int> PlsCode;
    std::optional<int> PlsMode;
    // A T2-MI stream carried inside: its physical layer pipe and PID.
    std::optional<int> T2miPlpId;
    std::optional<int> T2miPid;

    friend bool operator==(const LamedbTransponder&, const LamedbTransponder&) = default;
};

// One service of the channel list.
struct LamedbService
{
    std::uint16_t ServiceId = 0;
    TransponderKey Transponder;
    int ServiceType = 0; // 1 TV, 2 radio, 0x19 HD TV, ...
    QString Name;
    QString Provider; // the "p:" value of the flags line
    QString Flags; // the flags line as it came ("p:ARD,c:...,f:4")

    friend bool operator==(const LamedbService&, const LamedbService&) = default;
};

// The receiver's channel database (/etc/enigma2/lamedb), satellite
// transponders and their services.
struct Lamedb
{
    int Version = 0; // 4 or 5 (a version 3 file reads as 4)
    QList<LamedbTransponder> Transponders;
    QList<LamedbService> Services;

    const LamedbTransponder* FindTransponder(const TransponderKey& key) const;
    // Where the list says a transport stream with these ids is: the one
    // position of every satellite transponder carrying them; none when no
    // transponder does or they name more than one position.
    std::optional<OrbitalPosition> PositionOf(
        std::uint16_t transportStreamId, std::uint16_t originalNetworkId) const;
    // Every position the list places a transport stream with these ids on,
    // each once, in the list's order.
    QList<OrbitalPosition> PositionsOf(
        std::uint16_t transportStreamId, std::uint16_t originalNetworkId) const;

    friend bool operator==(const Lamedb&, const Lamedb&) = default;
};

// The most entries a channel list may hold; the rest of a longer one is left
// out (real lists hold a few thousand transponders and tens of thousands of
// services).
inline constexpr qsizetype MaxLamedbTransponders = 20000;
inline constexpr qsizetype MaxLamedbServices = 200000;
// Longer lines are junk and skipped.
inline constexpr qsizetype MaxLamedbLine = 4096;

// Reads a channel list of version 4 (also 3) or 5. Lines that do not fit are
// skipped; cable and terrestrial transponders ("c", "t") are left out. None
// when the text has no "eDVB services /N/" header of a version it knows.
std::optional<Lamedb> ParseLamedb(QByteArrayView text);

// Where the receiver's web interface serves the channel database.
inline constexpr QLatin1StringView LamedbPath("file?file=/etc/enigma2/lamedb");

struct LamedbFetch
{
    ReceiverReply Reply; // its body dropped once read
    std::optional<Lamedb> Database; // none: refused, failed or no channel list
    // The receiver stopped sending (or never began) for longer than the
    // context's time-out, or the whole transfer took longer than
    // MaxFileTransferSeconds.
    bool TimedOut = false;
};

// Fetches and reads the context's receiver's channel database as a file
// transfer (RequestReceiverFile): a big list over a slow link takes as long
// as it needs while its bytes keep coming.
LamedbFetch FetchLamedb(const RequestContext& context);

} // namespace vantora
