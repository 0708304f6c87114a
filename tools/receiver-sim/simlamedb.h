#pragma once

#include "dishmodel.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace receiversim {

// The receiver's channel database (/etc/enigma2/lamedb, version 4) of the
// substitute receiver: a handful of transponders on the wanted satellite
// (19.2°E) and on its neighbour (23.5°E), each with free-to-air television.

inline constexpr std::uint32_t WantedNamespace = 0x00C00000; // 19.2°E
inline constexpr std::uint32_t NeighbourNamespace = 0x00EB0000; // 23.5°E

struct Transponder
{
    std::uint32_t Namespace = 0;
    std::uint16_t Tsid = 0;
    std::uint16_t Onid = 0;
    int FrequencyKhz = 0;
    int SymbolRate = 0; // symbols per second
    int Polarisation = 0; // 0 horizontal, 1 vertical
    int Fec = 0; // 1 1/2, 2 2/3, 3 3/4, 4 5/6, 5 7/8, 7 3/5, 8 4/5, 9 9/10
    int OrbitalPosition = 0; // tenths of a degree east
    int System = 0; // 0 DVB-S, 1 DVB-S2
    int Modulation = 1; // 1 QPSK, 2 8PSK
    int Rolloff = 0; // 0 0.35, 1 0.25, 2 0.20
    int Pilot = 2; // 0 off, 1 on, 2 automatic

    // The line below the transponder's key, as the receiver writes it: seven
    // fields for DVB-S, eleven for DVB-S2.
    std::string Line() const;
    // As a receiver switches: the high band only above the LNB's 11.7 GHz.
    bool HighBand() const { return FrequencyKhz > 11700000; }
};

struct Channel
{
    std::uint16_t Sid = 0;
    std::uint32_t Namespace = 0;
    std::uint16_t Tsid = 0;
    std::uint16_t Onid = 0;
    int Type = 1; // 1 SD television, 0x19 HD television
    std::string Name; // empty for a service the receiver knows no name of
    std::string Provider;
    std::uint16_t PmtPid = 0;
    std::uint16_t VideoPid = 0;
    std::uint16_t AudioPid = 0;
    std::vector<std::uint16_t> CaSystems; // empty: free to air

    // "1:0:19:283D:3FB:1:C00000:0:0:0:"
    std::string Reference() const;
};

// The ids in a DVB service reference "1:0:type:sid:tsid:onid:namespace:0:0:0:".
struct ReferenceIds
{
    int Type = 0;
    std::uint16_t Sid = 0;
    std::uint16_t Tsid = 0;
    std::uint16_t Onid = 0;
    std::uint32_t Namespace = 0;
};
std::optional<ReferenceIds> ParseReference(const std::string& reference);

const std::vector<Transponder>& LamedbTransponders();
const std::vector<Channel>& LamedbChannels();
// The file as /file?file=/etc/enigma2/lamedb delivers it.
std::string LamedbFile();

// A channel database the size of the biggest real ones (benchmarks):
// `transponders` transponders over both bands and polarisations of 19.2°E,
// DVB-S and DVB-S2, a few of them multistream or T2-MI, each with
// `servicesPerTransponder` services (television, radio, data, some
// scrambled), in version 4 or 5.
std::string LargeLamedbFile(int transponders, int servicesPerTransponder, int version = 4);

const Transponder* FindTransponder(std::uint32_t ns, std::uint16_t tsid, std::uint16_t onid);
const Channel* FindChannel(const ReferenceIds& ids);
// The other satellite's transponder a tuner set for `wanted` locks on when the
// dish points at that satellite (23.5°E for 19.2°E and back): same
// polarisation and band, nearest frequency. Without a wanted transponder, the
// neighbour's one beside the demo's first channel.
const Transponder& OtherSatelliteTransponderFor(const Transponder* wanted);

// The Es/N0 (dB) a transponder needs to be received free of errors, by its
// system, modulation and code rate; the demo's own figure for one the table
// does not know.
double QefEsNoDb(const Transponder& transponder);
// The transponder as the demo dish receives it: its band, polarisation and
// threshold, and its strength against the demo's own transponder (1019 on
// 19.2°E, which the demo starts on): about 1 dB less in the high band, and a
// few tenths up or down that the seed chooses, the same for every dish of
// that seed.
Carrier CarrierOf(const Transponder& transponder, std::uint64_t seed);
// The carrier of the transponder a service of the channel database is on;
// the demo's own for a reference that names no service of it (made-up
// references of tests and generated lists keep the demo dish's readings).
Carrier CarrierOf(const std::string& reference, std::uint64_t seed);

} // namespace receiversim

namespace receiversim {

// What a channel shows now and next, as its EIT present/following and the
// receiver's EPG tell it; the same for every caller at the same moment.
struct Programme
{
    std::uint16_t EventId = 0;
    long long Start = 0; // seconds since 1970, UTC
    int Duration = 0; // seconds
    std::string Title;
    std::string Description;
};
struct NowNext
{
    Programme Now;
    Programme Next;
};
NowNext ProgrammeAt(std::uint16_t sid, long long unixTime);

} // namespace receiversim
