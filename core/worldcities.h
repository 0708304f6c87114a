#pragma once

#include <span>

namespace vantora {

// A large city as a starting point for the place: its centre to 0.01°, which
// is about a kilometre and far finer than any pointing figure needs.
struct WorldCity
{
    const char* Name; // in English; names of places are not translated
    double Latitude; // degrees north
    double Longitude; // degrees east
    const char* TimeZone; // IANA name: the clock the city's people read
};

// A few dozen large cities of all continents, by name.
std::span<const WorldCity> WorldCities();

// The city whose centre is exactly the place given, as picking it fills the
// fields; none for any other place.
const WorldCity* CityAt(double latitude, double longitude);

} // namespace vantora
