#include "measure/transponderchoice.h"

#include "measure/qefthreshold.h"
#include "receiver/lamedb.h"

#include <QString>

#include <functional>
#include <tuple>
#include <unordered_map>

namespace vantora {

namespace {

// How often the choice looks at its cancel flag: rarely enough to cost
// nothing, often enough that Stop ends the biggest list at once.
constexpr qsizetype CancelPollServices = 4096;

struct KeyHash
{
    std::size_t operator()(const TransponderKey& key) const noexcept
    {
        return std::hash<std::uint64_t> {}((std::uint64_t(key.Namespace) << 32)
            ^ (std::uint64_t(key.TransportStreamId) << 16) ^ key.OriginalNetworkId);
    }
};

std::optional<TransmissionMode> ModeOf(const LamedbTransponder& transponder)
{
    return TransmissionModeFromChannelList(
        int(transponder.System), int(transponder.Modulation), int(transponder.Fec));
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
    return flags.startsWith(u"C:") || flags.contains(u",C:");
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

QString ServiceReferenceOf(const LamedbService& service)
{
    return QStringLiteral("1:0:%1:%2:%3:%4:%5:0:0:0:")
        .arg(QString::number(service.ServiceType, 16), QString::number(service.ServiceId, 16),
            QString::number(service.Transponder.TransportStreamId, 16),
            QString::number(service.Transponder.OriginalNetworkId, 16),
            QString::number(service.Transponder.Namespace, 16))
        .toUpper();
}

TransponderChoice ChooseTransponders(
    const Lamedb* database, std::uint32_t satelliteNamespace, const std::atomic<bool>* cancel)
{
    TransponderChoice choice;
    if (!database)
        return choice;
    const std::uint32_t position = satelliteNamespace >> 16;
    // The satellite's transponders by key, the first of any that share one,
    // as FindTransponder finds them: one look-up per service instead of a
    // walk through the whole list.
    std::unordered_map<TransponderKey, const LamedbTransponder*, KeyHash> transponders;
    for (const LamedbTransponder& transponder : database->Transponders) {
        if (transponder.Key.Namespace >> 16 == position)
            transponders.emplace(transponder.Key, &transponder);
    }

    using Rank = std::tuple<bool, bool, bool, bool, std::uint32_t>;
    std::array<std::optional<Rank>, AllQuarters.size()> best;
    std::array<const LamedbService*, AllQuarters.size()> chosen {};
    std::array<const LamedbTransponder*, AllQuarters.size()> chosenTransponder {};
    qsizetype looked = 0;
    for (const LamedbService& service : database->Services) {
        if (cancel && ++looked % CancelPollServices == 0 && cancel->load())
            return TransponderChoice();
        if (service.Transponder.Namespace >> 16 != position)
            continue;
        const auto found = transponders.find(service.Transponder);
        if (found == transponders.end() || found->second->FrequencyKHz == 0)
            continue;
        const LamedbTransponder& transponder = *found->second;
        const bool television = IsTelevision(service.ServiceType);
        const std::optional<TransmissionMode> mode = ModeOf(transponder);
        const bool threshold = mode && QefEsNoDb(*mode).has_value();
        const Rank rank { threshold, television && !IsScrambled(service.Flags), television,
            transponder.System == LamedbSystem::DvbS2, transponder.SymbolRate };
        const std::size_t index = IndexOf(QuarterOf(
            int(transponder.FrequencyKHz), PolarisationFromChannelList(int(transponder.Polarisation))));
        if (best[index] && !(*best[index] < rank))
            continue;
        best[index] = rank;
        chosen[index] = &service;
        chosenTransponder[index] = &transponder;
    }
    if (cancel && cancel->load())
        return choice;
    for (std::size_t index = 0; index < choice.size(); ++index) {
        if (!chosen[index])
            continue;
        const LamedbTransponder& transponder = *chosenTransponder[index];
        CheckedTransponder checked;
        checked.Channel = chosen[index]->Name;
        checked.Reference = ServiceReferenceOf(*chosen[index]);
        checked.FrequencyKHz = int(transponder.FrequencyKHz);
        checked.Pol = PolarisationFromChannelList(int(transponder.Polarisation));
        checked.SymbolRate = int(transponder.SymbolRate);
        checked.Mode = ModeOf(transponder);
        choice[index] = checked;
    }
    return choice;
}

} // namespace vantora
