#pragma once

#include "measure/installationreport.h"
#include "receiver/bouquetlist.h"

#include <array>
#include <cstdint>
#include <optional>

namespace vantora {

struct Lamedb;

// The service the installation check zaps to in each quarter, indexed like
// AllQuarters; none where the satellite has no transponder there.
using TransponderChoice = std::array<std::optional<CheckedTransponder>, AllQuarters.size()>;

// Picks one service per band/polarisation quarter on the satellite of
// `satelliteNamespace` (its orbital position decides), among the services of
// the loaded bouquets the channel database knows. Free-to-air TV first (the
// best chance of a carrier that is on air and strong), then DVB-S2, then the
// higher symbol rate; among equals the first in bouquet order. Circular
// polarisation counts left as horizontal and right as vertical. Nothing is
// chosen without a database.
TransponderChoice ChooseTransponders(
    const Lamedb* database, std::uint32_t satelliteNamespace, const BouquetList& bouquets);

// The channel list's polarisation code (0 H, 1 V, 2 L, 3 R).
Polarisation PolarisationFromChannelList(int code);

} // namespace vantora
