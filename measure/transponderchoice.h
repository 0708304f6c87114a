#pragma once

#include "measure/installationreport.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>

namespace vantora {

struct Lamedb;
struct LamedbService;

// The service the installation check zaps to in each quarter, indexed like
// AllQuarters; none where the satellite has no transponder there.
using TransponderChoice = std::array<std::optional<CheckedTransponder>, AllQuarters.size()>;

// Picks one service per band/polarisation quarter on the satellite of
// `satelliteNamespace` (its orbital position decides) among the services of
// the channel database: a zap needs no bouquet entry, so a receiver whose
// bouquets are not loaded or hold only favourites still gets every quarter
// the list has a transponder in. First a transmission mode that names a
// quasi-error-free threshold (without one the quarter's margin cannot be
// told), then free-to-air TV (the best chance of a carrier that is on air
// and strong), then TV, then DVB-S2, then the higher symbol rate; among
// equals the first in the list. A quarter whose transponders carry only
// radio or data services still gets one of them. Circular polarisation
// counts left as horizontal and right as vertical. Nothing is chosen without
// a database, nor once `cancel` is set (looked at every few thousand
// services).
TransponderChoice ChooseTransponders(const Lamedb* database, std::uint32_t satelliteNamespace,
    const std::atomic<bool>* cancel = nullptr);

// The reference the receiver zaps to for a service of its channel list:
// "1:0:19:2B66:3F3:1:C00000:0:0:0:" (type, sid, tsid, onid, namespace).
QString ServiceReferenceOf(const LamedbService& service);

// The channel list's polarisation code (0 H, 1 V, 2 L, 3 R).
Polarisation PolarisationFromChannelList(int code);

} // namespace vantora
