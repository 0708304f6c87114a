#include "simpages.h"

#include "simlamedb.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace receiversim {

namespace {

const char XmlHeader[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

std::string Format(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string Element(int depth, const char* name, const std::string& escapedValue)
{
    return std::string(static_cast<std::size_t>(depth), '\t') + '<' + name + '>' + escapedValue + "</" + name
        + ">\n";
}

std::string HexReference(int type, int serviceId, int transportId)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "1:0:%d:%X:%X:1:C00000:0:0:0:", type, serviceId, transportId);
    return buffer;
}

std::string BouquetReference(const std::string& file)
{
    return "1:7:1:0:0:0:0:0:0:0:FROM BOUQUET \"" + file + "\" ORDER BY bouquet";
}

std::string MarkerReference(int number, const std::string& label)
{
    return "1:64:" + std::to_string(number) + ":0:0:0:0:0:0:0::" + label;
}

std::string ErrorPage(const std::string& title, const std::string& text)
{
    return "<html>\n\t<head><title>" + title + "</title></head>\n\t<body>\n\t\t<h1>" + title
        + "</h1>\n\t\t<p>" + text + "</p>\n\t</body>\n</html>\n";
}

} // namespace

std::string XmlEscape(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        case '\'':
            escaped += "&apos;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

std::vector<Bouquet> DemoBouquets()
{
    std::vector<Bouquet> list;
    list.push_back({ BouquetReference("userbouquet.favourites.tv"), "Favourites (TV)",
        {
            { HexReference(19, 0x283D, 0x3FB), "Erste Welle HD" },
            { HexReference(19, 0x2B66, 0x3F2), "Kanal Zwei HD" },
            { MarkerReference(1, "--- Regional ---"), "--- Regional ---" },
            { HexReference(19, 0x2B7A, 0x3F3), "Südwest Fernsehen HD" },
            { HexReference(1, 0x6D66, 0x437), "Nord & Ost TV" },
            { HexReference(1, 0x6D67, 0x437), "<n/a>" },
            { HexReference(19, 0x2F1C, 0x441), "Ümit Türk TV" },
        } });
    list.push_back({ BouquetReference("userbouquet.news.tv"), "News",
        {
            { HexReference(1, 0x2EF4, 0x421), "Nachrichten 24" },
            { HexReference(1, 0x2EF5, 0x421), "World \"Live\" News" },
            { HexReference(1, 0x1B5B, 0x40F), "Forbidden Planet Documentaries" },
        } });
    list.push_back({ BouquetReference("userbouquet.radio.radio"), "Radio", {} });
    return list;
}

std::vector<Bouquet> GeneratedBouquets(int bouquets, int servicesPerBouquet)
{
    std::vector<Bouquet> list;
    list.reserve(static_cast<std::size_t>(std::max(bouquets, 0)));
    int serviceId = 0x1000;
    for (int b = 1; b <= bouquets; ++b) {
        Bouquet bouquet;
        bouquet.Reference = BouquetReference("userbouquet.generated" + std::to_string(b) + ".tv");
        bouquet.Name = "Bouquet " + std::to_string(b) + (b % 7 == 0 ? " – Ärger & Freude" : "");
        bouquet.Services.reserve(static_cast<std::size_t>(std::max(servicesPerBouquet, 0)));
        for (int s = 1; s <= servicesPerBouquet; ++s) {
            if (s == 1) {
                const std::string label = "--- Block " + std::to_string(b) + " ---";
                bouquet.Services.push_back({ MarkerReference(b, label), label });
                continue;
            }
            ++serviceId;
            const std::string reference = HexReference(s % 3 == 0 ? 19 : 1, serviceId, 0x400 + b);
            if (s % 97 == 0)
                bouquet.Services.push_back({ reference, "<n/a>" });
            else
                bouquet.Services.push_back({ reference,
                    "Sender " + std::to_string(b) + "." + std::to_string(s) + (s % 11 == 0 ? " Süd" : "") });
        }
        list.push_back(std::move(bouquet));
    }
    return list;
}

std::string SignalPage(const std::optional<SignalValues>& values)
{
    std::string page = XmlHeader;
    page += "<e2frontendstatus>\n";
    if (!values) {
        page += "\t<e2snrdb> dB</e2snrdb>\n\t<e2snr></e2snr>\n\t<e2ber></e2ber>\n\t<e2acg></e2acg>\n";
    } else {
        page += Element(1, "e2snrdb", Format("%.2f dB", values->SnrDb));
        page += Element(1, "e2snr", std::to_string(values->SnrPercent) + " %");
        page += Element(1, "e2ber", std::to_string(values->Ber));
        page += Element(1, "e2acg", std::to_string(values->Agc) + " %");
    }
    page += "</e2frontendstatus>\n";
    return page;
}

std::string SignalPage(const std::array<std::string, 4>& texts)
{
    std::string page = XmlHeader;
    page += "<e2frontendstatus>\n";
    page += Element(1, "e2snrdb", XmlEscape(texts[0]));
    page += Element(1, "e2snr", XmlEscape(texts[1]));
    page += Element(1, "e2ber", XmlEscape(texts[2]));
    page += Element(1, "e2acg", XmlEscape(texts[3]));
    page += "</e2frontendstatus>\n";
    return page;
}

std::string SubservicesPage(const std::string& reference, const std::string& name)
{
    std::string page = XmlHeader;
    page += "<e2servicelist>\n\t<e2service>\n";
    page += Element(2, "e2servicereference", XmlEscape(reference));
    page += Element(2, "e2servicename", XmlEscape(name));
    page += "\t</e2service>\n</e2servicelist>\n";
    return page;
}

std::string PowerStatePage(bool standby)
{
    std::string page = XmlHeader;
    page += "<e2powerstate>\n\t<e2instandby>\n\t\t";
    page += standby ? "true" : "false";
    page += "\n\t</e2instandby>\n</e2powerstate>\n";
    return page;
}

std::string VolumePage(const std::string& resultText, int volume, bool muted)
{
    std::string page = XmlHeader;
    page += "<e2volume>\n";
    page += Element(1, "e2result", "True");
    page += Element(1, "e2resulttext", XmlEscape(resultText));
    page += Element(1, "e2current", std::to_string(volume));
    page += Element(1, "e2ismuted", muted ? "True" : "False");
    page += "</e2volume>\n";
    return page;
}

std::string ZapPage(const std::string& title)
{
    // The web interface plays whatever reference it is given and names it by
    // the title asked for, else by the reference itself.
    std::string page = XmlHeader;
    page += "<e2simplexmlresult>\n";
    page += Element(1, "e2state", "True");
    page += Element(1, "e2statetext", XmlEscape("Active service is now '" + title + "'"));
    page += "</e2simplexmlresult>\n";
    return page;
}

std::string ZapDeniedPage(const std::string& title)
{
    std::string page = XmlHeader;
    page += "<e2simplexmlresult>\n";
    page += Element(1, "e2state", "False");
    page += Element(1, "e2statetext", XmlEscape("Service '" + title + "' is blocked by parental Control"));
    page += "</e2simplexmlresult>\n";
    return page;
}

std::string AboutPage(const std::string& serviceName, const std::string& serviceReference)
{
    std::string page = XmlHeader;
    page += "<e2abouts>\n\t<e2about>\n";
    page += Element(2, "e2oeversion", "OE 4.4");
    page += Element(2, "e2enigmaversion", "2024-03-01");
    page += Element(2, "e2distroversion", "simdistro");
    page += Element(2, "e2imageversion", "7.3");
    page += Element(2, "e2imagebuild", "005");
    page += Element(2, "e2webifversion", "2.2.1");
    page += Element(2, "e2fpversion", "None");
    page += Element(2, "e2model", "SIM-4K Twin");
    page += Element(2, "e2driverdate", "20240215");
    page += Element(2, "e2lanmac", "00:1d:ec:00:00:01");
    page += Element(2, "e2landhcp", "True");
    page += Element(2, "e2lanip", "127.0.0.1");
    page += Element(2, "e2lanmask", "255.0.0.0");
    page += Element(2, "e2langw", "127.0.0.1");
    page += "\t\t<e2hddinfo>\n";
    page += Element(3, "model", "ATA(ST1000LM024)");
    page += Element(3, "capacity", "1.0 TB");
    page += Element(3, "free", "512.3 GB");
    page += "\t\t</e2hddinfo>\n\t\t<e2tunerinfo>\n";
    page += "\t\t\t<e2nim>\n" + Element(4, "name", "Tuner A")
        + Element(4, "type", " DVB-S2X NIM(45308X FBC) ") + "\t\t\t</e2nim>\n";
    page += "\t\t\t<e2nim>\n" + Element(4, "name", "Tuner B")
        + Element(4, "type", " DVB-S2X NIM(45308X FBC) ") + "\t\t\t</e2nim>\n";
    page += "\t\t</e2tunerinfo>\n";
    page += Element(2, "e2servicename", XmlEscape(serviceName));
    page += Element(2, "e2servicenamespace", "C00000");
    page += Element(2, "e2serviceaspect", "3");
    page += Element(2, "e2serviceprovider", "SimProvider");
    page += Element(2, "e2videowidth", "1920");
    page += Element(2, "e2videoheight", "1080");
    page += Element(2, "e2servicevideosize", "1920x1080");
    page += Element(2, "e2apid", "5102");
    page += Element(2, "e2vpid", "5101");
    page += Element(2, "e2pcrpid", "5101");
    page += Element(2, "e2pmtpid", "5100");
    page += Element(2, "e2txtpid", "5104");
    page += Element(2, "e2tsid", "1019");
    page += Element(2, "e2onid", "1");
    page += Element(2, "e2sid", "10301");
    page += Element(2, "e2servicereference", XmlEscape(serviceReference));
    page += "\t</e2about>\n</e2abouts>\n";
    return page;
}

std::string AllServicesPage(const std::vector<Bouquet>& bouquets)
{
    std::string page = XmlHeader;
    page += "<e2servicelistrecursive>\n";
    for (const Bouquet& bouquet : bouquets) {
        page += "\t<e2bouquet>\n";
        page += Element(2, "e2servicereference", XmlEscape(bouquet.Reference));
        page += Element(2, "e2servicename", XmlEscape(bouquet.Name));
        page += "\t\t<e2servicelist>\n";
        for (const Service& service : bouquet.Services) {
            page += "\t\t\t<e2service>\n";
            page += Element(4, "e2servicereference", XmlEscape(service.Reference));
            page += Element(4, "e2servicename", XmlEscape(service.Name));
            page += "\t\t\t</e2service>\n";
        }
        page += "\t\t</e2servicelist>\n\t</e2bouquet>\n";
    }
    page += "</e2servicelistrecursive>\n";
    return page;
}

std::string VersionFilePage()
{
    return "201804082030\r\n";
}

CurrentService DescribeCurrentService(
    const std::string& reference, const std::string& name, long long unixTime)
{
    CurrentService current;
    if (reference.empty())
        return current;
    current.Tuned = true;
    current.Reference = reference;
    current.Name = name;
    const std::optional<ReferenceIds> ids = ParseReference(reference);
    if (!ids)
        return current;
    current.Tsid = ids->Tsid;
    current.Onid = ids->Onid;
    current.Sid = ids->Sid;
    current.Namespace = ids->Namespace;
    const Channel* channel = FindChannel(*ids);
    if (!channel)
        return current;
    if (current.Name.empty())
        current.Name = channel->Name;
    current.Provider = channel->Provider;
    const bool hd = channel->Type == 0x19;
    current.Width = hd ? 1920 : 720;
    current.Height = hd ? 1080 : 576;
    current.Widescreen = true;
    current.Apid = channel->AudioPid;
    current.Vpid = channel->VideoPid;
    current.PcrPid = channel->VideoPid;
    current.PmtPid = channel->PmtPid;
    const NowNext programme = ProgrammeAt(channel->Sid, unixTime);
    const auto event = [&](const Programme& p) {
        CurrentEvent e;
        e.Id = p.EventId;
        e.Start = p.Start;
        e.Duration = p.Duration;
        e.Now = unixTime;
        e.Remaining = int(std::clamp<long long>(p.Start + p.Duration - unixTime, 0, p.Duration));
        e.Title = p.Title;
        e.ShortDescription = p.Description;
        e.Reference = reference;
        e.ServiceName = current.Name;
        e.Provider = current.Provider;
        return e;
    };
    current.Now = event(programme.Now);
    current.Next = event(programme.Next);
    return current;
}

std::string CurrentPage(const CurrentService& current)
{
    const auto pid = [](int value) { return value < 0 ? std::string("N/A") : std::to_string(value); };
    std::string page = XmlHeader;
    page += "<e2currentserviceinformation>\n\t<e2service>\n";
    page += Element(2, "e2servicereference", XmlEscape(current.Reference));
    page += Element(2, "e2servicename", XmlEscape(current.Name));
    page += Element(2, "e2providername", XmlEscape(current.Provider));
    page += Element(2, "e2videowidth", std::to_string(current.Width));
    page += Element(2, "e2videoheight", std::to_string(current.Height));
    page += Element(
        2, "e2servicevideosize", std::to_string(current.Width) + "x" + std::to_string(current.Height));
    page += "\t\t<e2iswidescreen>\n\t\t\t";
    page += current.Widescreen ? "1" : "0";
    page += "\n\t\t</e2iswidescreen>\n";
    page += Element(2, "e2apid", pid(current.Apid));
    page += Element(2, "e2vpid", pid(current.Vpid));
    page += Element(2, "e2pcrpid", pid(current.PcrPid));
    page += Element(2, "e2pmtpid", pid(current.PmtPid));
    page += Element(2, "e2txtpid", pid(current.TxtPid));
    page += Element(2, "e2tsid", std::to_string(current.Tsid));
    page += Element(2, "e2onid", std::to_string(current.Onid));
    page += Element(2, "e2sid", std::to_string(current.Sid));
    page += "\t</e2service>\n\t<e2eventlist>\n";
    for (const CurrentEvent* event : { &current.Now, &current.Next }) {
        page += "\t\t<e2event>\n";
        page += Element(3, "e2eventservicereference", XmlEscape(event->Reference));
        page += Element(3, "e2eventservicename", XmlEscape(event->ServiceName));
        page += Element(3, "e2eventprovidername", XmlEscape(event->Provider));
        page += Element(3, "e2eventid", std::to_string(event->Id));
        page += Element(3, "e2eventname", XmlEscape(event->Title));
        page += Element(3, "e2eventtitle", XmlEscape(event->Title));
        page += Element(3, "e2eventdescription", XmlEscape(event->ShortDescription));
        page += Element(3, "e2eventstart", std::to_string(event->Start));
        page += Element(3, "e2eventduration", std::to_string(event->Duration));
        page += Element(3, "e2eventremaining", std::to_string(event->Remaining));
        page += Element(3, "e2eventcurrenttime", std::to_string(event->Now));
        page += Element(3, "e2eventdescriptionextended", XmlEscape(event->LongDescription));
        page += "\t\t</e2event>\n";
    }
    page += "\t</e2eventlist>\n</e2currentserviceinformation>\n";
    return page;
}

std::string FileNotFoundPage(const std::string& file)
{
    return "File '" + file + "' not found";
}

std::string FileRefusedPage()
{
    return ErrorPage("403 Forbidden", "File access is not allowed.");
}

std::string AuthRequiredPage()
{
    return ErrorPage("401 Authentication required",
        "This server could not verify that you are authorized to access the document you requested.");
}

std::string ForbiddenPage()
{
    return ErrorPage("403 Forbidden", "You don't have permission to access this resource.");
}

std::string NotFoundPage(const std::string& path)
{
    return ErrorPage("404 Not Found", "No such resource: " + XmlEscape(path));
}

std::string StatusPage(int status, const std::string& path)
{
    switch (status) {
    case 401:
        return AuthRequiredPage();
    case 403:
        return ForbiddenPage();
    case 404:
        return NotFoundPage(path);
    case 500:
        return ErrorPage("500 Internal Server Error", "The server failed to answer " + XmlEscape(path) + ".");
    case 503:
        return ErrorPage("503 Service Unavailable", "The service is not available now.");
    default:
        return ErrorPage(std::to_string(status) + " Error", "The request failed.");
    }
}

std::string MovedPage(const std::string& location)
{
    return ErrorPage("302 Found", "The document has moved <a href=\"" + XmlEscape(location) + "\">here</a>.");
}

} // namespace receiversim
