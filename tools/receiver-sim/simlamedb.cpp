#include "simlamedb.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <tuple>

namespace receiversim {

namespace {

constexpr int H = 0;
constexpr int V = 1;
constexpr int Qpsk = 1;
constexpr int Psk8 = 2;

Transponder DvbS(std::uint32_t ns, std::uint16_t tsid, std::uint16_t onid, int mhz, int ksymbols,
    int polarisation, int fec)
{
    Transponder t;
    t.Namespace = ns;
    t.Tsid = tsid;
    t.Onid = onid;
    t.FrequencyKhz = mhz * 1000;
    t.SymbolRate = ksymbols * 1000;
    t.Polarisation = polarisation;
    t.Fec = fec;
    t.OrbitalPosition = int(ns >> 16);
    return t;
}

Transponder DvbS2(std::uint32_t ns, std::uint16_t tsid, std::uint16_t onid, int mhz, int ksymbols,
    int polarisation, int fec, int modulation)
{
    Transponder t = DvbS(ns, tsid, onid, mhz, ksymbols, polarisation, fec);
    t.System = 1;
    t.Modulation = modulation;
    return t;
}

Channel Tv(std::uint32_t ns, std::uint16_t tsid, std::uint16_t onid, std::uint16_t sid, int type,
    std::string name, std::string provider, std::uint16_t pmt)
{
    Channel c;
    c.Sid = sid;
    c.Namespace = ns;
    c.Tsid = tsid;
    c.Onid = onid;
    c.Type = type;
    c.Name = std::move(name);
    c.Provider = std::move(provider);
    c.PmtPid = pmt;
    c.VideoPid = std::uint16_t(pmt + 1);
    c.AudioPid = std::uint16_t(pmt + 2);
    return c;
}

std::vector<Transponder> MakeTransponders()
{
    const std::uint32_t w = WantedNamespace;
    const std::uint32_t n = NeighbourNamespace;
    std::vector<Transponder> list = {
        // 19.2°E: every band and polarisation, DVB-S and DVB-S2 in QPSK and 8PSK.
        DvbS2(w, 0x03F2, 0x0001, 11362, 22000, H, 2, Psk8),
        DvbS2(w, 0x03F3, 0x0001, 11347, 22000, V, 3, Psk8),
        DvbS2(w, 0x03FB, 0x0001, 11494, 22000, H, 2, Psk8),
        DvbS(w, 0x0407, 0x0001, 11023, 22000, V, 4),
        DvbS2(w, 0x040F, 0x0001, 12633, 22000, V, 7, Psk8),
        DvbS(w, 0x0421, 0x0001, 12460, 27500, V, 3),
        DvbS(w, 0x0437, 0x0001, 12544, 22000, H, 4),
        DvbS2(w, 0x0441, 0x0001, 12187, 27500, H, 3, Qpsk),
        // 23.5°E, the neighbour: other network, other transport streams.
        DvbS2(n, 0x0C1E, 0x0003, 11525, 22000, H, 2, Psk8),
        DvbS(n, 0x0C22, 0x0003, 11622, 22000, V, 4),
        DvbS2(n, 0x0C3A, 0x0003, 12525, 27500, H, 3, Qpsk),
        DvbS2(n, 0x0C3F, 0x0003, 12565, 22000, V, 8, Qpsk),
    };
    for (Transponder& t : list)
        if (t.System == 1 && t.Modulation == Qpsk)
            t.Rolloff = 1; // the newer transponders use the narrower roll-off
    return list;
}

std::vector<Channel> MakeChannels()
{
    const std::uint32_t w = WantedNamespace;
    const std::uint32_t n = NeighbourNamespace;
    std::vector<Channel> list = {
        Tv(w, 0x03FB, 1, 0x283D, 0x19, "Erste Welle HD", "Erste Welle", 0x0064),
        Tv(w, 0x03FB, 1, 0x283E, 0x19, "Erste Welle Regional HD", "Erste Welle", 0x0074),
        Tv(w, 0x03F2, 1, 0x2B66, 0x19, "Kanal Zwei HD", "Kanal Zwei", 0x0100),
        Tv(w, 0x03F3, 1, 0x2B7A, 0x19, "Südwest Fernsehen HD", "Südwest", 0x0110),
        Tv(w, 0x0407, 1, 0x7031, 0x01, "Regio Info", "Regio", 0x0120),
        Tv(w, 0x0437, 1, 0x6D66, 0x01, "Nord & Ost TV", "Nord & Ost", 0x0130),
        // Listed, but without a name: bouquets show it as "<n/a>".
        Tv(w, 0x0437, 1, 0x6D67, 0x01, "", "", 0x0140),
        Tv(w, 0x0441, 1, 0x2F1C, 0x19, "Ümit Türk TV", "Türk Medya", 0x0150),
        Tv(w, 0x0421, 1, 0x2EF4, 0x01, "Nachrichten 24", "N24 Media", 0x0160),
        Tv(w, 0x0421, 1, 0x2EF5, 0x01, "World \"Live\" News", "N24 Media", 0x0170),
        Tv(w, 0x0421, 1, 0x2EF6, 0x01, "Kino Premium", "Premium", 0x0180),
        Tv(w, 0x040F, 1, 0x1B5B, 0x01, "Forbidden Planet Documentaries", "Planet", 0x0190),
        Tv(n, 0x0C1E, 3, 0x1B59, 0x19, "Praha Jedna HD", "Skyline", 0x0064),
        Tv(n, 0x0C1E, 3, 0x1B5A, 0x01, "Morava TV", "Skyline", 0x0074),
        Tv(n, 0x0C22, 3, 0x1C21, 0x01, "Tatry TV", "Skyline", 0x0100),
        Tv(n, 0x0C3A, 3, 0x2134, 0x19, "Dunaj Sport HD", "Skyline", 0x0110),
        Tv(n, 0x0C3F, 3, 0x2171, 0x19, "Vltava Kultura HD", "Skyline", 0x0120),
        Tv(n, 0x0C3F, 3, 0x2172, 0x01, "Beskydy TV", "Skyline", 0x0130),
    };
    for (Channel& c : list)
        if (c.Name == "Kino Premium")
            c.CaSystems = { 0x1702, 0x1833 };
    return list;
}

std::string Hex(unsigned value, int width)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%0*x", width, value);
    return buffer;
}

bool ReadHex(const std::string& text, unsigned long& value)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, 16);
    return !text.empty() && error == std::errc() && stop == end;
}

// Es/N0 for error-free reception. DVB-S: the Eb/N0 after the Viterbi decoder
// (modem margin included) turned into Es/N0 with QPSK's two bits, the code
// rate and the Reed-Solomon 188/204. DVB-S2: normal frames on a clean channel.
struct Threshold
{
    int System;
    int Modulation;
    int Fec;
    double EsNoDb;
};
constexpr Threshold Thresholds[] = {
    { 0, Qpsk, 1, 4.14 }, // 1/2
    { 0, Qpsk, 2, 5.89 }, // 2/3
    { 0, Qpsk, 3, 6.91 }, // 3/4
    { 0, Qpsk, 4, 7.86 }, // 5/6
    { 0, Qpsk, 5, 8.48 }, // 7/8
    { 1, Qpsk, 1, 1.00 }, // 1/2
    { 1, Qpsk, 7, 2.23 }, // 3/5
    { 1, Qpsk, 2, 3.10 }, // 2/3
    { 1, Qpsk, 3, 4.03 }, // 3/4
    { 1, Qpsk, 8, 4.68 }, // 4/5
    { 1, Qpsk, 4, 5.18 }, // 5/6
    { 1, Qpsk, 9, 6.42 }, // 9/10
    { 1, Psk8, 7, 5.50 }, // 3/5
    { 1, Psk8, 2, 6.62 }, // 2/3
    { 1, Psk8, 3, 7.91 }, // 3/4
    { 1, Psk8, 4, 9.35 }, // 5/6
    { 1, Psk8, 9, 10.98 }, // 9/10
};

// The demo's own transponder: the others' strengths are told against it.
constexpr std::uint16_t DemoTsid = 0x03FB;

// A number in [0, 1) that the seed and the transponder alone decide.
double SeededFraction(std::uint64_t seed, const Transponder& t)
{
    std::uint64_t x = seed ^ (std::uint64_t(t.Namespace) << 32) ^ (std::uint64_t(t.Tsid) << 16) ^ t.Onid;
    // splitmix64's finaliser: neighbouring inputs end far apart.
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    x ^= x >> 31;
    return double(x >> 11) / double(std::uint64_t(1) << 53);
}

} // namespace

double QefEsNoDb(const Transponder& transponder)
{
    // DVB-S is QPSK whatever the list says.
    const int modulation = transponder.System == 0 ? Qpsk : transponder.Modulation;
    for (const Threshold& row : Thresholds)
        if (row.System == transponder.System && row.Modulation == modulation && row.Fec == transponder.Fec)
            return row.EsNoDb;
    return DemoQefEsNoDb;
}

Carrier CarrierOf(const Transponder& transponder, std::uint64_t seed)
{
    // The high band loses more in the air, in the dish and in the LNB.
    constexpr double HighBandLossDb = 1.0;
    constexpr double SpreadDb = 0.2;
    Carrier carrier;
    carrier.HighBand = transponder.HighBand();
    carrier.Horizontal = transponder.Polarisation == 0;
    carrier.QefEsNoDb = QefEsNoDb(transponder);
    const bool demo = transponder.Namespace == WantedNamespace && transponder.Tsid == DemoTsid;
    if (!demo)
        carrier.OffsetDb = (carrier.HighBand ? -HighBandLossDb : 0.0)
            + SpreadDb * (2.0 * SeededFraction(seed, transponder) - 1.0);
    return carrier;
}

Carrier CarrierOf(const std::string& reference, std::uint64_t seed)
{
    const std::optional<ReferenceIds> ids = ParseReference(reference);
    const Channel* channel = ids ? FindChannel(*ids) : nullptr;
    const Transponder* transponder
        = channel ? FindTransponder(channel->Namespace, channel->Tsid, channel->Onid) : nullptr;
    return transponder ? CarrierOf(*transponder, seed) : Carrier {};
}

std::string Transponder::Line() const
{
    char line[128];
    const int position = OrbitalPosition > 1800 ? OrbitalPosition - 3600 : OrbitalPosition;
    // Inversion automatic (2), no flags.
    if (System == 1)
        std::snprintf(line, sizeof line, "s %d:%d:%d:%d:%d:2:0:%d:%d:%d:%d", FrequencyKhz, SymbolRate,
            Polarisation, Fec, position, System, Modulation, Rolloff, Pilot);
    else
        std::snprintf(
            line, sizeof line, "s %d:%d:%d:%d:%d:2:0", FrequencyKhz, SymbolRate, Polarisation, Fec, position);
    return line;
}

std::string Channel::Reference() const
{
    char reference[64];
    std::snprintf(reference, sizeof reference, "1:0:%X:%X:%X:%X:%X:0:0:0:", unsigned(Type), unsigned(Sid),
        unsigned(Tsid), unsigned(Onid), unsigned(Namespace));
    return reference;
}

std::optional<ReferenceIds> ParseReference(const std::string& reference)
{
    std::vector<std::string> fields;
    std::size_t from = 0;
    while (fields.size() < 10) {
        const std::size_t colon = reference.find(':', from);
        if (colon == std::string::npos)
            return std::nullopt;
        fields.push_back(reference.substr(from, colon - from));
        from = colon + 1;
    }
    unsigned long values[10] = {};
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (!ReadHex(fields[i], values[i]))
            return std::nullopt;
    // A tuned DVB service: not a bouquet, marker, directory or recording.
    if (values[0] != 1 || values[1] != 0 || values[3] == 0 || values[3] > 0xFFFF || values[4] > 0xFFFF
        || values[5] > 0xFFFF || values[6] > 0xFFFFFFFFul || from != reference.size())
        return std::nullopt;
    ReferenceIds ids;
    ids.Type = int(values[2]);
    ids.Sid = std::uint16_t(values[3]);
    ids.Tsid = std::uint16_t(values[4]);
    ids.Onid = std::uint16_t(values[5]);
    ids.Namespace = std::uint32_t(values[6]);
    return ids;
}

const std::vector<Transponder>& LamedbTransponders()
{
    static const std::vector<Transponder> list = MakeTransponders();
    return list;
}

const std::vector<Channel>& LamedbChannels()
{
    static const std::vector<Channel> list = MakeChannels();
    return list;
}

std::string LamedbFile()
{
    std::vector<Transponder> transponders = LamedbTransponders();
    std::sort(transponders.begin(), transponders.end(), [](const Transponder& a, const Transponder& b) {
        return std::tie(a.Namespace, a.Tsid, a.Onid) < std::tie(b.Namespace, b.Tsid, b.Onid);
    });
    std::string file = "eDVB services /4/\ntransponders\n";
    for (const Transponder& t : transponders) {
        file += Hex(t.Namespace, 8) + ':' + Hex(t.Tsid, 4) + ':' + Hex(t.Onid, 4) + '\n';
        file += '\t' + t.Line() + "\n/\n";
    }
    file += "end\nservices\n";

    std::vector<Channel> channels = LamedbChannels();
    std::sort(channels.begin(), channels.end(),
        [](const Channel& a, const Channel& b) { return std::tie(a.Type, a.Sid) < std::tie(b.Type, b.Sid); });
    for (const Channel& c : channels) {
        file += Hex(c.Sid, 4) + ':' + Hex(c.Namespace, 8) + ':' + Hex(c.Tsid, 4) + ':' + Hex(c.Onid, 4) + ':'
            + std::to_string(c.Type) + ":0\n";
        file += c.Name + '\n';
        // Cached PIDs: video (00), audio (01), PCR (03) and the video type (05: 1 is H.264).
        file += "p:" + c.Provider + ",c:00" + Hex(c.VideoPid, 4) + ",c:01" + Hex(c.AudioPid, 4) + ",c:03"
            + Hex(c.VideoPid, 4) + (c.Type == 0x19 ? ",c:050001" : "");
        for (const std::uint16_t ca : c.CaSystems)
            file += ",C:" + Hex(ca, 4);
        file += '\n';
    }
    file += "end\nHave a lot of bugs!\n";
    return file;
}

std::string LargeLamedbFile(int transponders, int servicesPerTransponder, int version)
{
    std::string file = version == 5 ? "eDVB services /5/\n" : "eDVB services /4/\ntransponders\n";
    std::string services;
    for (int n = 0; n < transponders; ++n) {
        const std::string key = Hex(WantedNamespace, 8) + ':' + Hex(unsigned(n + 1), 4) + ":0001";
        const int frequency = 10700000 + (n * 2750) % 2050000;
        const bool dvbS2 = n % 3 != 0;
        char tuning[128];
        std::snprintf(tuning, sizeof tuning, "%d:%d:%d:%d:192:2:0", frequency, n % 2 ? 27500000 : 22000000,
            n % 2, dvbS2 ? 2 : 4);
        std::string values = tuning;
        if (dvbS2)
            values += ":1:" + std::to_string(n % 5 == 0 ? 5 : 2) + ":0:2";
        std::string extras;
        if (dvbS2 && n % 97 == 0)
            extras = version == 5 ? ",MIS/PLS:" + std::to_string(n % 4) + ":262142:0"
                                  : ":" + std::to_string(n % 4) + ":262142:0";
        if (dvbS2 && n % 89 == 0)
            extras += version == 5 ? ",T2MI:0:4096" : (extras.empty() ? ":-1:0:1:0:4096" : ":0:4096");
        if (version == 5)
            file += "t:" + key + ",s:" + values + extras + '\n';
        else
            file += key + "\n\ts " + values + extras + "\n/\n";
        for (int i = 0; i < servicesPerTransponder; ++i) {
            const unsigned sid = unsigned(n * servicesPerTransponder + i + 1) & 0xFFFF;
            const int type = i % 7 == 6 ? 12 : (i % 4 == 3 ? 2 : (i % 2 ? 25 : 1));
            const std::string name = "Programm " + std::to_string(n) + '/' + std::to_string(i) + " HD";
            std::string flags = "p:Anbieter " + std::to_string(n % 40) + ",c:00" + Hex(0x100 + unsigned(i), 4)
                + ",c:01" + Hex(0x200 + unsigned(i), 4) + ",c:03" + Hex(0x100 + unsigned(i), 4);
            if (i % 3 == 2)
                flags += ",C:0500,C:1702";
            const std::string ids = Hex(sid, 4) + ':' + key + ':' + std::to_string(type) + ":0";
            if (version == 5)
                services += "s:" + ids + ",\"" + name + "\"," + flags + '\n';
            else
                services += ids + '\n' + name + '\n' + flags + '\n';
        }
    }
    if (version == 5)
        return file + services;
    return file + "end\nservices\n" + services + "end\nHave a lot of bugs!\n";
}

const Transponder* FindTransponder(std::uint32_t ns, std::uint16_t tsid, std::uint16_t onid)
{
    for (const Transponder& t : LamedbTransponders())
        if (t.Namespace == ns && t.Tsid == tsid && t.Onid == onid)
            return &t;
    return nullptr;
}

const Channel* FindChannel(const ReferenceIds& ids)
{
    for (const Channel& c : LamedbChannels())
        if (c.Sid == ids.Sid && c.Tsid == ids.Tsid && c.Onid == ids.Onid && c.Namespace == ids.Namespace)
            return &c;
    return nullptr;
}

const Transponder& OtherSatelliteTransponderFor(const Transponder* wanted)
{
    if (!wanted)
        wanted = FindTransponder(WantedNamespace, 0x03FB, 0x0001);
    // A channel of the neighbour's tuned while the dish points at 19.2°E meets 19.2°E.
    const std::uint32_t other
        = wanted->Namespace == NeighbourNamespace ? WantedNamespace : NeighbourNamespace;
    const Transponder* best = nullptr;
    for (const Transponder& t : LamedbTransponders()) {
        if (t.Namespace != other || t.Polarisation != wanted->Polarisation
            || t.HighBand() != wanted->HighBand())
            continue;
        if (!best
            || std::abs(t.FrequencyKhz - wanted->FrequencyKhz)
                < std::abs(best->FrequencyKhz - wanted->FrequencyKhz))
            best = &t;
    }
    return best ? *best : *FindTransponder(NeighbourNamespace, 0x0C1E, 0x0003);
}

} // namespace receiversim

namespace receiversim {

NowNext ProgrammeAt(std::uint16_t sid, long long unixTime)
{
    // Half-hour slots; each channel's titles come round in turn.
    static const char* const titles[][2] = {
        { "Abendschau", "Neues aus der Region." },
        { "Wetter und Verkehr", "Die Aussichten für morgen." },
        { "Zprávy", "Přehled událostí dne." },
        { "Dokumentation: Über den Wolken", "Satelliten, Schüsseln und Signale." },
    };
    constexpr long long slot = 1800;
    const long long start = unixTime - ((unixTime % slot) + slot) % slot;
    const auto at = [&](long long begin) {
        const long long index = begin / slot + sid;
        Programme programme;
        programme.EventId = std::uint16_t((index * 7 + sid) & 0xFFFF);
        programme.Start = begin;
        programme.Duration = int(slot);
        programme.Title = titles[index % 4][0];
        programme.Description = titles[index % 4][1];
        return programme;
    };
    return { at(start), at(start + slot) };
}

} // namespace receiversim
