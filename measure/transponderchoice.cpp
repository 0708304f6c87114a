#include "measure/transponderchoice.h"

#include "receiver/lamedb.h"

#include <QStringList>

#include <map>
#include <tuple>

namespace vantora {

namespace {

struct ServiceKey
{
    TransponderKey Transponder;
    std::uint16_t ServiceId = 0;

    friend auto operator<=>(const ServiceKey&, const ServiceKey&) = default;
};

// type:flags:service type:sid:tsid:onid:namespace:... A marker or a
// directory (flags not 0) or anything unreadable gives none.
std::optional<ServiceKey> KeyOfReference(const QString& reference)
{
    const QStringList fields = reference.split(u':');
    if (fields.size() < 7 || fields[1] != u"0")
        return std::nullopt;
    bool ok[4] = {};
    const uint sid = fields[3].toUInt(&ok[0], 16);
    const uint tsid = fields[4].toUInt(&ok[1], 16);
    const uint onid = fields[5].toUInt(&ok[2], 16);
    const uint ns = fields[6].toUInt(&ok[3], 16);
    if (!ok[0] || !ok[1] || !ok[2] || !ok[3] || sid > 0xFFFF || tsid > 0xFFFF || onid > 0xFFFF)
        return std::nullopt;
    return ServiceKey { { ns, std::uint16_t(tsid), std::uint16_t(onid) }, std::uint16_t(sid) };
}

bool IsTelevision(int serviceType)
{
    switch (serviceType) {
    case 0x01:
    case 0x11:
    case 0x16:
    case 0x19:
    case 0x1F:
        return true;
    default:
        return false;
    }
}

// The channel list marks a scrambled service with its conditional-access
// systems ("C:0500"); "c:" are cached PIDs and say nothing about it.
bool IsScrambled(const QString& flags)
{
    const QStringList entries = flags.split(u',');
    for (const QString& entry : entries) {
        if (entry.startsWith(u"C:"))
            return true;
    }
    return false;
}

std::size_t IndexOf(Quarter quarter)
{
    for (std::size_t i = 0; i < AllQuarters.size(); ++i) {
        if (AllQuarters[i] == quarter)
            return i;
    }
    return 0;
}

} // namespace

Polarisation PolarisationFromChannelList(int code)
{
    switch (code) {
    case 1:
        return Polarisation::Vertical;
    case 2:
        return Polarisation::CircularLeft;
    case 3:
        return Polarisation::CircularRight;
    default:
        return Polarisation::Horizontal;
    }
}

TransponderChoice ChooseTransponders(
    const Lamedb* database, std::uint32_t satelliteNamespace, const BouquetList& bouquets)
{
    TransponderChoice choice;
    if (!database)
        return choice;
    const std::uint32_t position = satelliteNamespace >> 16;
    std::map<ServiceKey, const LamedbService*> services;
    for (const LamedbService& service : database->Services)
        services.emplace(ServiceKey { service.Transponder, service.ServiceId }, &service);

    using Rank = std::tuple<bool, bool, bool, std::uint32_t>;
    std::array<std::optional<Rank>, AllQuarters.size()> best;
    for (const Bouquet& bouquet : bouquets) {
        for (const ServiceEntry& entry : bouquet.Services) {
            const std::optional<ServiceKey> key = KeyOfReference(entry.Reference);
            if (!key || key->Transponder.Namespace >> 16 != position)
                continue;
            const auto found = services.find(*key);
            if (found == services.end())
                continue;
            const LamedbService& service = *found->second;
            const LamedbTransponder* transponder = database->FindTransponder(key->Transponder);
            if (!transponder || transponder->FrequencyKHz == 0)
                continue;
            const bool television = IsTelevision(service.ServiceType);
            const Rank rank { television && !IsScrambled(service.Flags), television,
                transponder->System == LamedbSystem::DvbS2, transponder->SymbolRate };
            const Polarisation polarisation = PolarisationFromChannelList(int(transponder->Polarisation));
            const std::size_t index = IndexOf(QuarterOf(int(transponder->FrequencyKHz), polarisation));
            if (best[index] && !(*best[index] < rank))
                continue;
            best[index] = rank;
            CheckedTransponder chosen;
            chosen.Channel = entry.Name;
            chosen.Reference = entry.Reference;
            chosen.FrequencyKHz = int(transponder->FrequencyKHz);
            chosen.Pol = polarisation;
            chosen.SymbolRate = int(transponder->SymbolRate);
            chosen.Mode = TransmissionModeFromChannelList(
                int(transponder->System), int(transponder->Modulation), int(transponder->Fec));
            choice[index] = chosen;
        }
    }
    return choice;
}

} // namespace vantora
