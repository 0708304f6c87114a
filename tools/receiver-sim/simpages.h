#pragma once

#include "dishmodel.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace receiversim {

struct Service
{
    std::string Reference;
    std::string Name;
};

struct Bouquet
{
    std::string Reference;
    std::string Name;
    std::vector<Service> Services;
};

// A recording's reference: what a receiver reports while it plays one back.
inline constexpr char PlaybackReference[]
    = "1:0:0:0:0:0:0:0:0:0:/media/hdd/movie/20240312 2015 - Erste Welle HD - "
      "Abendschau.ts";
inline constexpr char PlaybackName[] = "Abendschau";

// A handful of bouquets like a receiver's factory list: markers, an "<n/a>"
// entry, names that need escaping and characters beyond ASCII.
std::vector<Bouquet> DemoBouquets();
// `bouquets` bouquets of `servicesPerBouquet` services each, with a marker
// at the start of every bouquet and now and then an "<n/a>" entry.
std::vector<Bouquet> GeneratedBouquets(int bouquets, int servicesPerBouquet);

std::string XmlEscape(std::string_view text);

// The receiver's answers, tab-indented UTF-8 XML as its web interface writes them.
std::string SignalPage(const std::optional<SignalValues>& values); // nullopt: no service running
// The signal page with the four element texts as given (dB, %, BER, AGC).
std::string SignalPage(const std::array<std::string, 4>& texts);
std::string SubservicesPage(const std::string& reference, const std::string& name);
std::string PowerStatePage(bool standby);
std::string VolumePage(const std::string& resultText, int volume, bool muted);
std::string ZapPage(const std::string& title);
// A zap the receiver declines (parental control): e2state False, nothing switched.
std::string ZapDeniedPage(const std::string& title);
std::string AboutPage(const std::string& serviceName, const std::string& serviceReference);
std::string AllServicesPage(const std::vector<Bouquet>& bouquets);
std::string VersionFilePage();

// One now/next entry of the current service's EPG; all empty or 0 when the
// receiver has none.
struct CurrentEvent
{
    int Id = 0;
    long long Start = 0;
    int Duration = 0;
    long long Now = 0;
    int Remaining = 0; // seconds of the event still to come
    std::string Title;
    std::string ShortDescription;
    std::string LongDescription;
    std::string Reference;
    std::string ServiceName;
    std::string Provider;
};

// What web/getcurrent and api/getcurrent tell of the tuned service. Nothing
// tuned: empty texts and 0, as a receiver with its service stopped answers.
struct CurrentService
{
    bool Tuned = false;
    std::string Reference;
    std::string Name;
    std::string Provider;
    std::uint32_t Namespace = 0;
    int Width = 0;
    int Height = 0;
    bool Widescreen = false;
    int Apid = -1; // -1: "N/A"
    int Vpid = -1;
    int PcrPid = -1;
    int PmtPid = -1;
    int TxtPid = -1;
    int Tsid = 0;
    int Onid = 0;
    int Sid = 0;
    CurrentEvent Now;
    CurrentEvent Next;
};

// The current service as the receiver describes it: ids from the reference,
// the rest from its channel list and EPG.
CurrentService DescribeCurrentService(
    const std::string& reference, const std::string& name, long long unixTime);
std::string CurrentPage(const CurrentService& current);
// A file the receiver has not got, and its refusal of a file it does not hand out.
std::string FileNotFoundPage(const std::string& file);
std::string FileRefusedPage();

std::string AuthRequiredPage();
std::string ForbiddenPage();
std::string NotFoundPage(const std::string& path);
// The page of any other failed answer with HTTP status `status`.
std::string StatusPage(int status, const std::string& path);
std::string MovedPage(const std::string& location);

} // namespace receiversim
