#include "core/worldcities.h"

#include <cmath>

namespace vantora {

namespace {

// clang-format off
constexpr WorldCity Cities[] = {
    { "Amsterdam", 52.37, 4.90, "Europe/Amsterdam" },
    { "Ankara", 39.93, 32.86, "Europe/Istanbul" },
    { "Antalya", 36.90, 30.71, "Europe/Istanbul" },
    { "Athens", 37.98, 23.73, "Europe/Athens" },
    { "Bangkok", 13.76, 100.50, "Asia/Bangkok" },
    { "Barcelona", 41.39, 2.17, "Europe/Madrid" },
    { "Beijing", 39.90, 116.41, "Asia/Shanghai" },
    { "Berlin", 52.52, 13.40, "Europe/Berlin" },
    { "Bogotá", 4.71, -74.07, "America/Bogota" },
    { "Buenos Aires", -34.60, -58.38, "America/Argentina/Buenos_Aires" },
    { "Cairo", 30.04, 31.24, "Africa/Cairo" },
    { "Cape Town", -33.92, 18.42, "Africa/Johannesburg" },
    { "Chicago", 41.88, -87.63, "America/Chicago" },
    { "Cologne", 50.94, 6.96, "Europe/Berlin" },
    { "Delhi", 28.61, 77.21, "Asia/Kolkata" },
    { "Dubai", 25.20, 55.27, "Asia/Dubai" },
    { "Frankfurt", 50.11, 8.68, "Europe/Berlin" },
    { "Hamburg", 53.55, 9.99, "Europe/Berlin" },
    { "Istanbul", 41.01, 28.98, "Europe/Istanbul" },
    { "Izmir", 38.42, 27.14, "Europe/Istanbul" },
    { "Jakarta", -6.21, 106.85, "Asia/Jakarta" },
    { "Johannesburg", -26.20, 28.05, "Africa/Johannesburg" },
    { "Lagos", 6.52, 3.38, "Africa/Lagos" },
    { "Lima", -12.05, -77.04, "America/Lima" },
    { "Lisbon", 38.72, -9.14, "Europe/Lisbon" },
    { "London", 51.51, -0.13, "Europe/London" },
    { "Los Angeles", 34.05, -118.24, "America/Los_Angeles" },
    { "Madrid", 40.42, -3.70, "Europe/Madrid" },
    { "Mexico City", 19.43, -99.13, "America/Mexico_City" },
    { "Moscow", 55.76, 37.62, "Europe/Moscow" },
    { "Mumbai", 19.08, 72.88, "Asia/Kolkata" },
    { "Munich", 48.14, 11.58, "Europe/Berlin" },
    { "Nairobi", -1.29, 36.82, "Africa/Nairobi" },
    { "New York", 40.71, -74.01, "America/New_York" },
    { "Paris", 48.86, 2.35, "Europe/Paris" },
    { "Reykjavik", 64.15, -21.94, "Atlantic/Reykjavik" },
    { "Rio de Janeiro", -22.91, -43.17, "America/Sao_Paulo" },
    { "Rome", 41.90, 12.50, "Europe/Rome" },
    { "Santiago de Chile", -33.45, -70.67, "America/Santiago" },
    { "São Paulo", -23.55, -46.63, "America/Sao_Paulo" },
    { "Seoul", 37.57, 126.98, "Asia/Seoul" },
    { "Singapore", 1.35, 103.82, "Asia/Singapore" },
    { "Sydney", -33.87, 151.21, "Australia/Sydney" },
    { "Tehran", 35.69, 51.39, "Asia/Tehran" },
    { "Tokyo", 35.68, 139.69, "Asia/Tokyo" },
    { "Toronto", 43.65, -79.38, "America/Toronto" },
    { "Vienna", 48.21, 16.37, "Europe/Vienna" },
    { "Warsaw", 52.23, 21.01, "Europe/Warsaw" },
    { "Zurich", 47.38, 8.54, "Europe/Zurich" },
};
// clang-format on

} // namespace

std::span<const WorldCity> WorldCities()
{
    return Cities;
}

const WorldCity* CityAt(double latitude, double longitude)
{
    // The fields hold a picked city's figures as they are written here; a
    // hundredth of the rounding step is equality for them.
    constexpr double Same = 0.0001;
    for (const WorldCity& city : Cities) {
        if (std::fabs(city.Latitude - latitude) < Same && std::fabs(city.Longitude - longitude) < Same)
            return &city;
    }
    return nullptr;
}

} // namespace vantora
