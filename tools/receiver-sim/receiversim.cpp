/*
 * Simulates a receiver's web interface and its stream server for tests. cpp-httplib passes every
 * GET to Impl::Handle. Handle logs the request, may apply an injected fault, checks authorization
 * and answers from state shared under one mutex. A StreamServer started beside it admits stream
 * requests through AdmitStream and asks TuneStream what the dish model currently receives. The
 * public setters and the control paths under sim/ change that same state, so tests can steer the
 * simulated receiver while a client talks to it. Start must run before requests are served; Stop
 * wakes every waiting handler before it joins the listener thread.
 */
#include "receiversim.h"

#include "simlamedb.h"
#include "simpages.h"
#include "simtls.h"
#include "streamserver.h"

#include <httplib.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QString>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <mutex>
#include <numbers>
#include <random>
#include <thread>

namespace receiversim {

const char GarbageBody[]
    = "\xFF\xFE\x00\x01garbage \xC3\x28 \x80\x81 <e2snr>\xE2\x82 broken \xF0\x9F\x92 \x1B[0m"
      "\xC0\xAF end";
// Taken from sizeof rather than strlen because the literal holds a zero byte; the minus one drops
// only the terminating NUL.
const std::size_t GarbageBodySize = sizeof GarbageBody - 1;

namespace {

using Clock = std::chrono::steady_clock;

// Content types for XML and HTML answers; Answer, the faults and the error pages pick between
// them.
constexpr char XmlType[] = "text/xml; charset=UTF-8";
constexpr char HtmlType[] = "text/html; charset=UTF-8";
// AddLog drops the oldest half of the log once it holds this many entries, so memory stays bounded
// under long runs.
constexpr std::size_t MaxLogEntries = 20000;
// With drift on, the azimuth swings as a sine of this amplitude and period. For example, 6 s after
// DriftStart the offset is 2.6 * sin(2π·6/24) = 2.6 degrees; at 12 s it is back to 0.
constexpr double DriftAmplitudeDegrees = 2.6;
constexpr double DriftPeriodSeconds = 24.0;

// ParseFaultMode reads this table from name to mode and FaultModeName reads it from mode to name,
// so each name must appear once.
const std::pair<FaultMode, const char*> FaultNames[] = {
    { FaultMode::None, "none" },
    { FaultMode::Late, "late" },
    { FaultMode::Never, "never" },
    { FaultMode::Hold, "hold" },
    { FaultMode::Close, "close" },
    { FaultMode::NotHttp, "nothttp" },
    { FaultMode::Empty, "empty" },
    { FaultMode::Garbage, "garbage" },
    { FaultMode::Huge, "huge" },
    { FaultMode::Endless, "endless" },
    { FaultMode::Redirect, "redirect" },
    { FaultMode::Malformed, "malformed" },
    { FaultMode::Reset, "reset" },
    { FaultMode::Stall, "stall" },
    { FaultMode::Trickle, "trickle" },
    { FaultMode::Slow, "slow" },
    { FaultMode::Status, "status" },
};

// The healthy LNB is named "ok" here, and LnbFaultName falls back to the same word.
const std::pair<LnbFault, const char*> LnbFaultNames[] = {
    { LnbFault::None, "ok" },
    { LnbFault::HighBandDead, "highbanddead" },
    { LnbFault::HorizontalDead, "horizontaldead" },
    { LnbFault::VerticalDead, "verticaldead" },
};

const std::pair<StreamMode, const char*> StreamModeNames[] = {
    { StreamMode::Normal, "normal" },
    { StreamMode::Refused, "refused" },
    { StreamMode::NoPat, "nopat" },
    { StreamMode::NoEit, "noeit" },
};

// The only path the file endpoint answers with content; any other path gets the not-found line.
constexpr char LamedbPath[] = "/etc/enigma2/lamedb";

// Wall-clock seconds since the epoch, because the value is used as the "now" timestamp of the
// current event; the steady Clock has no fixed epoch.
long long UnixTime()
{
    return std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Converts one event to the receiver's JSON keys. The timestamps become doubles for QJsonValue,
// and genre and genreid are always empty and zero.
QJsonObject EventJson(const CurrentEvent& event)
{
    QJsonObject json;
    json[QStringLiteral("id")] = event.Id;
    json[QStringLiteral("begin_timestamp")] = double(event.Start);
    json[QStringLiteral("duration_sec")] = event.Duration;
    json[QStringLiteral("title")] = QString::fromStdString(event.Title);
    json[QStringLiteral("shortdesc")] = QString::fromStdString(event.ShortDescription);
    json[QStringLiteral("longdesc")] = QString::fromStdString(event.LongDescription);
    json[QStringLiteral("sref")] = QString::fromStdString(event.Reference);
    json[QStringLiteral("sname")] = QString::fromStdString(event.ServiceName);
    json[QStringLiteral("now_timestamp")] = double(event.Now);
    json[QStringLiteral("remaining")] = event.Remaining;
    json[QStringLiteral("provider")] = QString::fromStdString(event.Provider);
    json[QStringLiteral("genre")] = QString();
    json[QStringLiteral("genreid")] = 0;
    return json;
}

// The JSON twin of the current service page, with the receiver's key names.
std::string CurrentJson(const CurrentService& current)
{
    // A negative PID means the service has none and is reported as the text "N/A"; for example,
    // TxtPid -1 gives "N/A", while 0x100 gives 256.
    const auto pid
        = [](int value) { return value < 0 ? QJsonValue(QStringLiteral("N/A")) : QJsonValue(value); };
    QJsonObject info;
    info[QStringLiteral("result")] = current.Tuned;
    info[QStringLiteral("name")] = QString::fromStdString(current.Name);
    // When nothing is tuned, the namespace is an empty string rather than a number.
    info[QStringLiteral("namespace")]
        = current.Tuned ? QJsonValue(double(current.Namespace)) : QJsonValue(QString());
    // aspect is 3 for widescreen and 0 otherwise.
    info[QStringLiteral("aspect")] = current.Widescreen ? 3 : 0;
    info[QStringLiteral("provider")] = QString::fromStdString(current.Provider);
    info[QStringLiteral("width")] = current.Width;
    info[QStringLiteral("height")] = current.Height;
    // Untuned, these four PIDs are reported as 0, while txtpid below always goes through pid and
    // can show "N/A".
    info[QStringLiteral("apid")] = current.Tuned ? pid(current.Apid) : QJsonValue(0);
    info[QStringLiteral("vpid")] = current.Tuned ? pid(current.Vpid) : QJsonValue(0);
    info[QStringLiteral("pcrpid")] = current.Tuned ? pid(current.PcrPid) : QJsonValue(0);
    info[QStringLiteral("pmtpid")] = current.Tuned ? pid(current.PmtPid) : QJsonValue(0);
    info[QStringLiteral("txtpid")] = pid(current.TxtPid);
    info[QStringLiteral("tsid")] = current.Tsid;
    info[QStringLiteral("onid")] = current.Onid;
    info[QStringLiteral("sid")] = current.Sid;
    info[QStringLiteral("ref")] = QString::fromStdString(current.Reference);
    info[QStringLiteral("iswidescreen")] = current.Widescreen;
    info[QStringLiteral("bqref")] = QString();
    info[QStringLiteral("bqname")] = QString();
    QJsonObject page;
    page[QStringLiteral("info")] = info;
    page[QStringLiteral("now")] = EventJson(current.Now);
    page[QStringLiteral("next")] = EventJson(current.Next);
    return QJsonDocument(page).toJson(QJsonDocument::Compact).toStdString();
}

// An empty prefix matches every text. TakeFault relies on this, so a fault with no path applies to
// all paths.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

// The socket of the connection a request came in on. cpp-httplib keeps it to
// itself; the faults that misbehave below HTTP need it. The connection's own
// addresses identify it among the process's descriptors.
int ConnectionSocket(const httplib::Request& request)
{
    // With TLS, the SSL object knows its descriptor, so no scan is needed.
    if (request.ssl)
        return SSL_get_fd(request.ssl);
    const auto port = [](const sockaddr_storage& address) {
        if (address.ss_family == AF_INET)
            return int(ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port));
        if (address.ss_family == AF_INET6)
            return int(ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port));
        return -1;
    };
    // Scans descriptors up to a cap of 65536 for a connected socket whose local and peer ports
    // equal the request's. Only ports are compared, not addresses. Descriptors that are not
    // sockets fail getsockname or getpeername and are skipped. Returns -1 when nothing matches,
    // and the faults then skip their socket-level actions.
    const long limit = std::min(sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = 0; fd < limit; ++fd) {
        sockaddr_storage local {};
        sockaddr_storage peer {};
        socklen_t localSize = sizeof local;
        socklen_t peerSize = sizeof peer;
        if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0)
            continue;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0)
            continue;
        if (port(local) == request.local_port && port(peer) == request.remote_port)
            return fd;
    }
    return -1;
}

// cpp-httplib files the connection's addresses among the request headers.
bool IsConnectionNote(const std::string& key)
{
    // Handle leaves these out of the logged headers, so the log shows only what the client sent.
    return key == "LOCAL_ADDR" || key == "LOCAL_PORT" || key == "REMOTE_ADDR" || key == "REMOTE_PORT";
}

// Returns -1 for anything that is not an IPv4 or IPv6 socket, which keeps such descriptors from
// matching a port.
int LocalPort(int fd)
{
    sockaddr_storage local {};
    socklen_t size = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        return -1;
    if (local.ss_family == AF_INET)
        return int(ntohs(reinterpret_cast<const sockaddr_in&>(local).sin_port));
    if (local.ss_family == AF_INET6)
        return int(ntohs(reinterpret_cast<const sockaddr_in6&>(local).sin6_port));
    return -1;
}

// Ends every connection a client holds open to `port`. The server's workers
// wait for a kept-alive connection's next request until the keep-alive
// time-out, and would hold up the stop that long.
void ShutdownAcceptedSockets(int port)
{
    // The listening socket has the same local port, but getpeername fails on it because it has no
    // peer. Only accepted connections are shut down, so the accept loop itself is ended by stop().
    const auto shutdownIfAccepted = [port](int fd) {
        sockaddr_storage peer {};
        socklen_t size = sizeof peer;
        if (LocalPort(fd) == port && getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0)
            shutdown(fd, SHUT_RDWR);
    };
    std::error_code error;
    // Listing /proc/self/fd visits only open descriptors. If it cannot be read, the loop below
    // tries every number up to the cap instead.
    std::filesystem::directory_iterator open("/proc/self/fd", error);
    if (!error) {
        for (const auto& entry : open) {
            int fd = -1;
            const std::string name = entry.path().filename().string();
            if (std::from_chars(name.data(), name.data() + name.size(), fd).ec == std::errc())
                shutdownIfAccepted(fd);
        }
        return;
    }
    const long limit = std::min(sysconf(_SC_OPEN_MAX), 65536L);
    for (int fd = 0; fd < limit; ++fd)
        shutdownIfAccepted(fd);
}

// Polls without waiting. A hang-up or error event counts as gone. A readable socket counts as gone
// only if a peek reads zero bytes, which is end of stream; a socket with unread request data is
// still there. A negative fd is never gone, so such waits end only by deadline, condition or stop.
bool ClientGone(int fd)
{
    if (fd < 0)
        return false;
    pollfd entry { fd, POLLIN | POLLRDHUP, 0 };
    if (poll(&entry, 1, 0) <= 0)
        return false;
    if (entry.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL))
        return true;
    char byte = 0;
    return recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// A linger of zero seconds makes the socket's close send a reset instead of an orderly end. The
// reset happens when the server closes the connection after the content provider gives up.
void AbortWithReset(int fd)
{
    if (fd < 0)
        return;
    linger hard { 1, 0 };
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
}

// Yields an empty string when the parameter is absent, so callers that must tell absent from empty
// ask has_param first.
std::string Param(const httplib::Request& request, const char* key)
{
    return request.has_param(key) ? request.get_param_value(key) : std::string();
}

// Case-sensitive. Anything else, including an empty value or "TRUE", reads as false.
bool Flag(const std::string& value)
{
    return value == "1" || value == "true" || value == "on" || value == "yes";
}

QString ByteText(const std::string& text)
{
    // Shown one character per byte, whatever arrived.
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

QString Credential(const std::string& text)
{
    // Current clients send user names and passwords as UTF-8.
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Damages the last closing tag so the page no longer parses. For example, "<a></e2x>": rfind finds
// "</" at 3, the '>' is at 8, and inserting there gives "<a></e2x_broken>". A page without "</"
// gets "<broken" appended instead.
std::string Malformed(std::string page)
{
    const auto end = page.rfind("</");
    if (end == std::string::npos)
        return page + "<broken";
    const auto close = page.find('>', end);
    page.insert(close == std::string::npos ? page.size() : close, "_broken");
    return page;
}

// A finite number in the C locale's notation, nothing after it.
bool ReadNumber(const std::string& text, double& value)
{
    // from_chars does not accept a leading '+', so one is skipped first. The whole text must be
    // used, so "1.5deg" and "" fail. Infinity and NaN parse but are rejected by isfinite.
    const char* end = text.data() + text.size();
    const char* start = text.starts_with('+') ? text.data() + 1 : text.data();
    const auto [stop, error] = std::from_chars(start, end, value);
    return error == std::errc() && stop == end && std::isfinite(value);
}

// Digits only, with no sign. The whole text must be used, and a value beyond 64 bits reports
// out_of_range and fails.
bool ReadSeed(const std::string& text, std::uint64_t& seed)
{
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, seed);
    return error == std::errc() && stop == end;
}

// The transponder a service reference is on: namespace, tsid and onid.
std::optional<std::array<std::uint32_t, 3>> TransponderKey(const std::string& reference)
{
    // Unparsable references give nullopt. Two unparsable references therefore compare equal as
    // keys, which TunerOn and the zap code treat as the same transponder.
    const std::optional<ReferenceIds> ids = ParseReference(reference);
    if (!ids)
        return std::nullopt;
    return std::array<std::uint32_t, 3> { ids->Namespace, ids->Tsid, ids->Onid };
}

const char* SatelliteName(Satellite satellite)
{
    // Names the reading's source for the dish JSON; None and anything unlisted give "none".
    switch (satellite) {
    case Satellite::Wanted:
        return "wanted";
    case Satellite::Neighbour:
        return "neighbour";
    case Satellite::None:
        break;
    }
    return "none";
}

// Joins the first eight characters of the MD5 hex of four random numbers. It is made once per Impl
// and is used in every Digest challenge and every stream authorization check.
std::string RandomNonce()
{
    std::random_device random;
    std::string nonce;
    for (int i = 0; i < 4; ++i)
        nonce += Md5Hex(std::to_string(random())).substr(0, 8);
    return nonce;
}

} // namespace

// Holds the whole simulator behind ReceiverSim. Options, Tls, Server, Listener, Port and Streams
// are set up by the constructor and Start. The receiver state, fault and log fields are read and
// written under Mutex by the request threads, the stream server and the public setters.
struct ReceiverSim::Impl
{
    SimOptions Options;
    std::unique_ptr<TlsIdentity> Tls;
    std::unique_ptr<httplib::Server> Server;
    std::thread Listener;
    int Port = 0;

    mutable std::mutex Mutex;
    // Notified on release and on stop. WaitFor also wakes every 20 ms by itself, so a wait ends
    // even if a notification is missed.
    std::condition_variable Wake;
    // Set by Stop. It aborts every WaitFor, and it ends Endless bodies at their next chunk.
    bool Stopping = false;

    DishModel Dish;
    bool Drift = false;
    // Phase origin of the drift sine. Resetting it makes the swing start from a zero offset at
    // that moment.
    Clock::time_point DriftStart = Clock::now();
    bool Standby = false;
    bool Playback = false;
    bool ServiceRunning = true;
    // When set, web/signal shows these four texts instead of values from the dish model. This
    // holds only while a service is running.
    std::optional<std::array<std::string, 4>> SignalTexts;
    bool Muted = false;
    int Volume = 50;
    std::string ServiceReference;
    std::string ServiceName;
    // Until then the tuner is finding the transponder of a zap.
    Clock::time_point TunedAt;
    // A timer recording that holds the one tuner on its transponder; empty: none.
    std::string Recording;
    std::vector<Bouquet> Bouquets;
    std::shared_ptr<const std::string> ServicesPage;
    // Served as-is at the version-file path; SetVersionFile replaces it.
    std::string VersionFile = VersionFilePage();

    AuthMode Auth = AuthMode::None;
    std::string User;
    std::string Password;
    const std::string Realm = "Receiver web interface";
    // Fixed for the Impl's lifetime, so every 401 challenge and every check uses the same nonce.
    const std::string Nonce = RandomNonce();

    // The armed fault; TakeFault counts it down and clears it.
    Fault ActiveFault;
    // Held counts Hold requests now waiting. ReleaseGeneration goes up on each release, and a held
    // request waits until it differs from the value it saw on arrival.
    int Held = 0;
    std::uint64_t ReleaseGeneration = 0;

    std::vector<LoggedRequest> RequestLog;

    StreamMode Stream = StreamMode::Normal;
    bool StreamSdt = false;
    bool LamedbRefused = false;
    bool ZapDenied = false;
    bool ZapIgnored = false;
    std::unique_ptr<StreamServer> Streams;

    // Under Mutex.
    void SetBouquets(std::vector<Bouquet> bouquets)
    {
        Bouquets = std::move(bouquets);
        // The services page is rendered once here and shared by pointer, so web/getallservices can
        // send it after dropping the lock even if a later SetBouquets replaces it.
        ServicesPage = std::make_shared<const std::string>(AllServicesPage(Bouquets));
        // Tuned to the first real channel; markers are only labels in a list.
        if (ServiceReference.empty() && !Bouquets.empty()) {
            for (const Service& service : Bouquets.front().Services) {
                // Picks the first service whose reference lacks "1:64:". If every entry has it,
                // nothing is tuned. A list set later keeps the service already tuned.
                if (service.Reference.find("1:64:") == std::string::npos) {
                    ServiceReference = service.Reference;
                    ServiceName = service.Name;
                    break;
                }
            }
        }
    }

    // How far the drift has swung the dish in azimuth.
    double DriftOffset() const
    {
        // Example: with drift on and 18 s since DriftStart, this gives 2.6 * sin(1.5π) = -2.6
        // degrees.
        if (!Drift)
            return 0;
        const double seconds = std::chrono::duration<double>(Clock::now() - DriftStart).count();
        return DriftAmplitudeDegrees * std::sin(2.0 * std::numbers::pi * seconds / DriftPeriodSeconds);
    }

    // Degrees from the peak including drift. For example, a dish set 1 degree east of the peak, 6
    // s into the drift, reads 1 + 2.6 = 3.6.
    double CurrentAngle() const { return Dish.Azimuth() + DriftOffset() - Dish.PeakAzimuth(); }

    void SetAngle(double degreesFromPeak)
    {
        // Moves only in azimuth and keeps the peak elevation. Resetting DriftStart makes the drift
        // start again from zero offset at the new angle.
        Dish.SetPosition(Dish.PeakAzimuth() + degreesFromPeak, Dish.PeakElevation());
        DriftStart = Clock::now();
    }

    void NewDish(std::uint64_t seed)
    {
        // A new seed gives a new dish model, but the noise, skew and LNB settings carry over from
        // the old one. The position becomes whatever the new model starts with.
        const DishModel old = Dish;
        Dish = DishModel(seed);
        Dish.SetNoise(old.Noise());
        Dish.SetLnbSkewError(old.LnbSkewError());
        Dish.SetLnbFault(old.Lnb());
    }

    // Where the one tuner is for a service: a recording keeps it on its own
    // transponder, so a service elsewhere gets the recorded transponder's
    // signal and stream (what a single-tuner box delivers when asked to zap
    // away from a running recording).
    const std::string& TunerOn(const std::string& reference) const
    {
        // Returns a reference either to Recording or to the argument, so the caller's string must
        // outlive the result. Two unparsable references count as the same transponder here.
        if (!Recording.empty() && TransponderKey(reference) != TransponderKey(Recording))
            return Recording;
        return reference;
    }
    // The carrier of the transponder the tuner really sits on. While a recording holds the tuner
    // elsewhere, the readings come from the recording's carrier.
    Carrier Tuned() const { return CarrierOf(TunerOn(ServiceReference), Dish.Seed()); }
    // TunedAt defaults to the clock's epoch, so nothing is tuning until a zap to another
    // transponder sets it into the future.
    bool Tuning() const { return Clock::now() < TunedAt; }

    void AddLog(LoggedRequest entry)
    {
        std::lock_guard lock(Mutex);
        // Dropping half at once keeps erasure rare. The size then cycles between 10001 and 20000
        // entries.
        if (RequestLog.size() >= MaxLogEntries)
            RequestLog.erase(RequestLog.begin(), RequestLog.begin() + MaxLogEntries / 2);
        RequestLog.push_back(std::move(entry));
    }

    // Hands out the armed fault for a matching path and counts it down. A Count of 0 disarms it,
    // and a negative Count never runs out. After lets matching requests through first; other paths
    // consume neither After nor Count. Example: After 1 and Count 2 let the first matching request
    // pass and fault the next two; after the second of those, the fault is cleared.
    Fault TakeFault(const std::string& path)
    {
        std::lock_guard lock(Mutex);
        Fault taken;
        if (ActiveFault.Mode == FaultMode::None || ActiveFault.Count == 0
            || !StartsWith(path, ActiveFault.PathPrefix))
            return taken;
        if (ActiveFault.After > 0) {
            --ActiveFault.After;
            return taken;
        }
        taken = ActiveFault;
        if (ActiveFault.Count > 0 && --ActiveFault.Count == 0)
            ActiveFault = Fault {};
        return taken;
    }

    enum class WaitEnd { Done, Deadline, Aborted };

    // Waits until `done` holds or the deadline passes; Aborted when the server
    // stops or the client hangs up first.
    template <typename Done>
    WaitEnd WaitFor(int fd, Done done, Clock::time_point deadline = Clock::time_point::max())
    {
        // done runs under Mutex, so it may read guarded fields, and it is tested before Stopping
        // so a condition already met wins. The lock is released around ClientGone so other threads
        // are not held up by the socket check. With the default deadline, only done, stop or a
        // hang-up ends the wait.
        std::unique_lock lock(Mutex);
        for (;;) {
            if (done())
                return WaitEnd::Done;
            if (Stopping)
                return WaitEnd::Aborted;
            if (Clock::now() >= deadline)
                return WaitEnd::Deadline;
            lock.unlock();
            const bool gone = ClientGone(fd);
            lock.lock();
            if (gone)
                return WaitEnd::Aborted;
            // Sleeps at most 20 ms so the client is checked again even without a notification. The
            // sleep never passes the deadline.
            Wake.wait_until(lock, std::min(deadline, Clock::now() + std::chrono::milliseconds(20)));
        }
    }

    void Handle(const httplib::Request& request, httplib::Response& response);
    StreamAdmission AdmitStream(const StreamRequest& request);
    TunerView TuneStream(const std::string& reference);
    void HandleControl(const std::string& path, const httplib::Request& request, httplib::Response& response);
    bool Authorize(const httplib::Request& request, httplib::Response& response, LoggedRequest& entry);
    void Answer(const std::string& path, const httplib::Request& request, httplib::Response& response);
    void ApplyBodyFault(const Fault& fault, int fd, httplib::Response& response);
    QJsonObject StateJson() const;
    QJsonObject DishJson() const;
};

void ReceiverSim::Impl::Handle(const httplib::Request& request, httplib::Response& response)
{
    // The log keeps paths without their leading slash, the header values as sent, and the client's
    // port. Requests that share a kept-alive connection share that port.
    LoggedRequest entry;
    entry.Method = request.method;
    entry.Target = request.target.substr(request.target.starts_with('/') ? 1 : 0);
    entry.Path = request.path.substr(request.path.starts_with('/') ? 1 : 0);
    entry.Https = request.ssl != nullptr;
    entry.Connection = request.remote_port;
    for (const auto& [key, value] : request.headers)
        if (!value.empty() && !IsConnectionNote(key))
            entry.Headers.emplace(key, value);
    const std::string& path = entry.Path;

    // Control requests skip faults and authorization so tests can always reach them.
    if (StartsWith(path, "sim/")) {
        HandleControl(path, request, response);
        entry.Status = response.status;
        AddLog(std::move(entry));
        return;
    }

    // The fault is taken before authorization, so a request that then gets 401 still uses up one
    // count.
    const Fault fault = TakeFault(path);
    entry.Fault = fault.Mode == FaultMode::None ? std::string() : FaultModeName(fault.Mode);
    // The descriptor scan is done only when a fault is active, because plain requests have no use
    // for it.
    const int fd = fault.Mode == FaultMode::None ? -1 : ConnectionSocket(request);

    switch (fault.Mode) {
    case FaultMode::Late:
        // Late delays the answer. If the client hangs up or the server stops first, the entry is
        // logged without a status from this request and the connection ends. Reaching the deadline
        // falls through to a normal answer.
        if (WaitFor(
                fd, [] { return false; }, Clock::now() + std::chrono::milliseconds(fault.DelayMs))
            == WaitEnd::Aborted) {
            AddLog(std::move(entry));
            if (fd >= 0)
                shutdown(fd, SHUT_RDWR);
            return;
        }
        break;
    case FaultMode::Hold: {
        // Hold waits until a release changes the generation. The wait's result is ignored, so a
        // stop or a hang-up also lets the request go on to be answered.
        std::uint64_t generation = 0;
        {
            std::lock_guard lock(Mutex);
            ++Held;
            generation = ReleaseGeneration;
        }
        WaitFor(fd, [&] { return ReleaseGeneration != generation; });
        std::lock_guard lock(Mutex);
        --Held;
        break;
    }
    case FaultMode::Never:
    case FaultMode::Close:
        // Logged before the connection ends: a client that sees the end may
        // look at the log at once.
        AddLog(std::move(entry));
        if (fault.Mode == FaultMode::Never)
            WaitFor(fd, [] { return false; });
        if (fd >= 0)
            shutdown(fd, SHUT_RDWR);
        return;
    case FaultMode::NotHttp:
        AddLog(std::move(entry));
        if (fd >= 0) {
            // Bytes that are not an HTTP status line, sent before the connection is ended.
            // MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE on this send.
            static const char noise[] = "\x16\x03garbage that is no HTTP answer\r\n\r\n";
            send(fd, noise, sizeof noise - 1, MSG_NOSIGNAL);
            shutdown(fd, SHUT_RDWR);
        }
        return;
    default:
        break;
    }

    if (Authorize(request, response, entry)) {
        // A Status fault replaces the answer with an error page without calling Answer, so for
        // example a zap under this fault leaves the tuned service unchanged.
        if (fault.Mode == FaultMode::Status) {
            // The page failed before it could change anything.
            response.status = fault.Status;
            response.set_content(StatusPage(fault.Status, path), HtmlType);
        } else {
            Answer(path, request, response);
            // Body faults change only answers that passed authorization. A 401 or 403 page is sent
            // unchanged.
            ApplyBodyFault(fault, fd, response);
        }
    }
    entry.Status = response.status;
    AddLog(std::move(entry));
}

bool ReceiverSim::Impl::Authorize(
    const httplib::Request& request, httplib::Response& response, LoggedRequest& entry)
{
    // Copies the settings under the lock and checks the header without it.
    AuthMode mode;
    std::string user;
    std::string password;
    {
        std::lock_guard lock(Mutex);
        mode = Auth;
        user = User;
        password = Password;
    }
    const std::string header = request.get_header_value("Authorization");
    // The header is checked even when no authorization is required, so the log records whatever
    // credentials a client sent.
    entry.Auth = CheckAuthorization(header, request.method, mode, user, password, Realm, Nonce);
    if (mode == AuthMode::None)
        return true;
    if (mode == AuthMode::Forbidden) {
        // Forbidden refuses with 403 whatever credentials come along.
        response.status = 403;
        response.set_content(ForbiddenPage(), HtmlType);
        return false;
    }
    if (entry.Auth.Valid)
        return true;
    response.status = 401;
    response.set_header("WWW-Authenticate", AuthChallenge(mode, Realm, Nonce));
    response.set_content(AuthRequiredPage(), HtmlType);
    return false;
}

void ReceiverSim::Impl::Answer(
    const std::string& path, const httplib::Request& request, httplib::Response& response)
{
    // The lock is held for the whole answer, so a zap or volume change is seen whole by other
    // threads. Only web/getallservices releases it early.
    std::unique_lock lock(Mutex);
    response.status = 200;
    // Playback overrides the live service: its reference and name come from PlaybackReference and
    // PlaybackName. A stopped service reports "N/A".
    const bool noService = Standby || Playback || !ServiceRunning;
    const std::string reference = Playback ? PlaybackReference : (ServiceRunning ? ServiceReference : "N/A");
    const std::string name = Playback ? PlaybackName : (ServiceRunning ? ServiceName : "N/A");

    if (path == "web/signal") {
        std::optional<SignalValues> values;
        // No service gives no values at all. While a zap is still tuning, the values are
        // default-built. Otherwise the noisy ReadingAt is used; the other readers use
        // ExactReadingAt so that they do not disturb these readings.
        if (!noService)
            values = Tuning() ? SignalValues {}
                              : Dish.ReadingAt(Dish.Azimuth() + DriftOffset(), Dish.Elevation(), Tuned());
        response.set_content(
            SignalTexts && !noService ? SignalPage(*SignalTexts) : SignalPage(values), XmlType);
    } else if (path == "web/subservices") {
        response.set_content(SubservicesPage(reference, name), XmlType);
    } else if (path == "web/powerstate") {
        const std::string newState = Param(request, "newstate");
        // "0" toggles standby, "1" and "5" enter it, and "2" and "4" leave it. Any other value,
        // including none, only reports the current state.
        if (newState == "0")
            Standby = !Standby;
        else if (newState == "1" || newState == "5")
            Standby = true;
        else if (newState == "2" || newState == "4")
            Standby = false;
        response.set_content(PowerStatePage(Standby), XmlType);
    } else if (path == "web/vol") {
        const std::string set = Param(request, "set");
        std::string text = "State";
        // "mute" toggles. "up" and "down" step by 5 within 0 to 100, so 98 up gives 100. "set42"
        // sets 42, and "set150" is clamped to 100. "setx" makes stoi throw and leaves the volume
        // unchanged with an error text. A bare "set" or anything else only reports "State".
        if (set == "mute") {
            Muted = !Muted;
            text = Muted ? "Mute" : "Unmute";
        } else if (set == "up" || set == "down") {
            Volume = std::clamp(Volume + (set == "up" ? 5 : -5), 0, 100);
            text = "Volume changed";
        } else if (StartsWith(set, "set") && set.size() > 3) {
            try {
                Volume = std::clamp(std::stoi(set.substr(3)), 0, 100);
                text = "Volume set to " + std::to_string(Volume);
            } catch (const std::exception&) {
                text = "Wrong parameter format 'set=" + set + "'";
            }
        }
        response.set_content(VolumePage(text, Volume, Muted), XmlType);
    } else if (path == "web/zap") {
        const std::string wanted = Param(request, "sRef");
        // The title shown defaults to the requested reference.
        const std::string title = Param(request, "title").empty() ? wanted : Param(request, "title");
        std::string found;
        bool known = false;
        // Takes the name from the first bouquet entry with this exact reference. The channel list
        // is searched by parsed ids only when no bouquet has it, and an unknown service gets an
        // empty name.
        for (const Bouquet& bouquet : Bouquets)
            for (const Service& service : bouquet.Services)
                if (!known && service.Reference == wanted) {
                    known = true;
                    found = service.Name;
                }
        // The receiver knows every service of its channel list by name, in a
        // bouquet or not.
        if (const std::optional<ReferenceIds> ids = ParseReference(wanted); !known && ids) {
            if (const Channel* channel = FindChannel(*ids)) {
                known = true;
                found = channel->Name;
            }
        }
        // A denied zap changes nothing but still answers 200 with the denial page.
        if (ZapDenied) {
            response.set_content(ZapDeniedPage(title), XmlType);
            return;
        }
        // An empty sRef or an ignored zap changes nothing, yet the page still reports the zap.
        if (!wanted.empty() && !ZapIgnored) {
            // The tuning delay starts only when the tuner's transponder changes. With a recording
            // holding the tuner, a zap between two services that are both off the recording's
            // transponder leaves the tuner where it is and needs no delay.
            if (TransponderKey(TunerOn(wanted)) != TransponderKey(TunerOn(ServiceReference)))
                TunedAt = Clock::now() + TuningTime;
            ServiceReference = wanted;
            ServiceName = found;
            ServiceRunning = true;
            // A reference containing this pattern counts as playback, and any other zap ends
            // playback.
            Playback = wanted.find("1:0:0:0:0:0:0") != std::string::npos;
        }
        response.set_content(ZapPage(title), XmlType);
    } else if (path == "web/getcurrent" || path == "api/getcurrent") {
        // Standby and a stopped service leave nothing tuned.
        const bool tuned = !Standby && (Playback || ServiceRunning);
        // Playback counts as tuned even with the live service stopped, but standby leaves nothing
        // tuned.
        const CurrentService current = DescribeCurrentService(
            tuned ? reference : std::string(), tuned ? name : std::string(), UnixTime());
        if (path == "web/getcurrent")
            response.set_content(CurrentPage(current), XmlType);
        else
            response.set_content(CurrentJson(current), "application/json; charset=utf-8");
    } else if (path == "file" && request.has_param("file")) {
        const std::string file = Param(request, "file");
        // While refused, every file, lamedb included, gets 403.
        if (LamedbRefused) {
            response.status = 403;
            response.set_content(FileRefusedPage(), HtmlType);
        } else if (file == LamedbPath) {
            response.set_header("Content-Disposition", "attachment;filename=\"lamedb\"");
            response.set_content(LamedbFile(), "application/octet-stream");
        } else {
            // The receiver's own answer for a file it has not got: 200 and a line of text.
            response.set_content(FileNotFoundPage(file), HtmlType);
        }
    } else if (path == "web/about") {
        response.set_content(AboutPage(name, reference), XmlType);
    } else if (path == "web/getallservices") {
        // Copies the shared pointer and unlocks, so the possibly large page is sent without
        // holding Mutex.
        const std::shared_ptr<const std::string> page = ServicesPage;
        lock.unlock();
        response.set_content(*page, XmlType);
    } else if (path == "progs-au/vantora_mac.version") {
        response.set_content(VersionFile, "text/plain; charset=UTF-8");
    } else if (path.empty()) {
        response.set_content(
            "<html><body><h1>Substitute receiver</h1><p>Web interface paths below /web/: signal, "
            "subservices, powerstate, vol, zap, about, getallservices, getcurrent; /api/getcurrent; "
            "/file?file=/etc/enigma2/lamedb. Control paths below "
            "/sim/.</p></body></html>\n",
            HtmlType);
    } else {
        // Unknown paths get the receiver's not-found page.
        response.status = 404;
        response.set_content(NotFoundPage(path), HtmlType);
    }
}

void ReceiverSim::Impl::ApplyBodyFault(const Fault& fault, int fd, httplib::Response& response)
{
    // cpp-httplib sends a body that is set in preference to a content provider.
    const auto streamed = [&response] {
        std::string body;
        body.swap(response.body);
        return std::make_shared<const std::string>(std::move(body));
    };
    switch (fault.Mode) {
    case FaultMode::Empty:
        // Empty keeps the status and headers of the answer but sends no body.
        response.set_content(std::string(), XmlType);
        break;
    case FaultMode::Garbage:
        response.set_content(std::string(GarbageBody, GarbageBodySize), XmlType);
        break;
    case FaultMode::Malformed:
        // Malformed damages whatever page Answer produced, whatever its status.
        response.set_content(Malformed(response.body), XmlType);
        break;
    case FaultMode::Redirect: {
        // Redirect replaces the answer with a 302 to a fixed location; Answer itself has no page
        // there and would answer 404.
        const std::string location = "/web/moved";
        response.status = 302;
        response.set_header("Location", location);
        response.set_content(MovedPage(location), HtmlType);
        break;
    }
    case FaultMode::Huge: {
        // Huge discards the page and declares the full length in advance. Each call writes up to
        // one block from the current offset. Example: with 100000 bytes, the first call writes a
        // whole block (just over 65536 bytes) and the second writes the rest.
        const std::size_t total = fault.HugeBytes;
        streamed();
        response.set_content_provider(
            total, XmlType, [total](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                // Built once on first use and shared by all Huge responses.
                static const std::string block = [] {
                    std::string filler;
                    while (filler.size() < 65536)
                        filler += "\t<e2padding>0123456789abcdefghijklmnopqrstuvwxyz</e2padding>\n";
                    return filler;
                }();
                const std::size_t size = std::min(block.size(), total - offset);
                return sink.write(block.data(), size);
            });
        break;
    }
    case FaultMode::Endless:
        streamed();
        // Endless has no declared length. It writes 64 KiB of spaces per call until a write fails
        // or the server is stopping.
        response.set_chunked_content_provider(XmlType, [this](std::size_t, httplib::DataSink& sink) {
            static const std::string block(65536, ' ');
            {
                std::lock_guard lock(Mutex);
                if (Stopping)
                    return false;
            }
            return sink.write(block.data(), block.size());
        });
        break;
    case FaultMode::Reset:
    case FaultMode::Stall:
    case FaultMode::Trickle: {
        auto body = streamed();
        const FaultMode mode = fault.Mode;
        // The declared length is the real body's, so the client expects more than it will get.
        // Trickle writes one byte per call. Reset and Stall first send half: a 1001-byte body
        // sends 500 bytes, then the next call, at offset 500, either arms the reset and gives up,
        // or waits for a hang-up or stop before giving up.
        response.set_content_provider(body->size(), XmlType,
            [this, body, mode, fd](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (mode == FaultMode::Trickle) {
                    return sink.write(body->data() + offset, 1);
                }
                const std::size_t half = body->size() / 2;
                if (offset < half)
                    return sink.write(body->data() + offset, half - offset);
                if (mode == FaultMode::Reset) {
                    AbortWithReset(fd);
                    return false;
                }
                WaitFor(fd, [] { return false; });
                return false;
            });
        break;
    }
    case FaultMode::Slow: {
        auto body = streamed();
        // Sends a tenth of the rate every 100 ms, so 1000 bytes/s gives 100-byte pieces. A rate
        // below 10, including 0, still sends 1 byte per piece.
        const std::size_t piece = std::max<std::size_t>(1, fault.BytesPerSecond / 10);
        response.set_content_provider(body->size(), XmlType,
            [this, body, piece, fd](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                if (!sink.write(body->data() + offset, std::min(piece, body->size() - offset)))
                    return false;
                // Goes on only when the pause ran its full length. A hang-up or a stop ends the
                // body.
                return WaitFor(
                           fd, [] { return false; }, Clock::now() + std::chrono::milliseconds(100))
                    == WaitEnd::Deadline;
            });
        break;
    }
    default:
        break;
    }
}

// Reads guarded fields, so the caller must hold Mutex. "angle" is the set angle from the peak;
// "currentAngle" adds the drift.
QJsonObject ReceiverSim::Impl::StateJson() const
{
    QJsonObject state;
    state[QStringLiteral("angle")] = Dish.Azimuth() - Dish.PeakAzimuth();
    state[QStringLiteral("currentAngle")] = CurrentAngle();
    state[QStringLiteral("drift")] = Drift;
    state[QStringLiteral("standby")] = Standby;
    state[QStringLiteral("playback")] = Playback;
    state[QStringLiteral("service")] = ServiceRunning;
    state[QStringLiteral("muted")] = Muted;
    state[QStringLiteral("volume")] = Volume;
    state[QStringLiteral("serviceReference")] = QString::fromStdString(ServiceReference);
    state[QStringLiteral("serviceName")] = QString::fromStdString(ServiceName);
    state[QStringLiteral("held")] = Held;
    state[QStringLiteral("fault")] = QString::fromStdString(FaultModeName(ActiveFault.Mode));
    state[QStringLiteral("port")] = Port;
    // 0 when the stream server is not running.
    state[QStringLiteral("streamPort")] = Streams ? Streams->Port() : 0;
    return state;
}

// Reads guarded fields, so the caller must hold Mutex. The carrier is the one the tuner actually
// sits on, which can belong to a recording's transponder rather than the current service.
QJsonObject ReceiverSim::Impl::DishJson() const
{
    const auto point = [](double azimuth, double elevation) {
        QJsonObject object;
        object[QStringLiteral("azimuth")] = azimuth;
        object[QStringLiteral("elevation")] = elevation;
        return object;
    };
    const Carrier carrier = Tuned();
    QJsonObject dish = point(Dish.Azimuth(), Dish.Elevation());
    dish[QStringLiteral("seed")] = static_cast<double>(Dish.Seed()); // exact up to 2^53
    dish[QStringLiteral("noise")] = Dish.Noise();
    dish[QStringLiteral("drift")] = Drift;
    dish[QStringLiteral("distance")] = Dish.DistanceFromPeak();
    dish[QStringLiteral("skew")] = Dish.LnbSkewError();
    dish[QStringLiteral("lnb")] = QString::fromStdString(LnbFaultName(Dish.Lnb()));
    QJsonObject peak = point(Dish.PeakAzimuth(), Dish.PeakElevation());
    peak[QStringLiteral("snrDb")] = Dish.PeakSnrDb(carrier);
    dish[QStringLiteral("peak")] = peak;
    QJsonObject neighbour = point(Dish.NeighbourAzimuth(), Dish.NeighbourElevation());
    neighbour[QStringLiteral("snrDb")] = Dish.NeighbourPeakSnrDb(carrier);
    dish[QStringLiteral("neighbour")] = neighbour;
    QJsonObject tuned;
    tuned[QStringLiteral("reference")] = QString::fromStdString(ServiceReference);
    tuned[QStringLiteral("band")] = carrier.HighBand ? QStringLiteral("high") : QStringLiteral("low");
    tuned[QStringLiteral("polarisation")]
        = carrier.Horizontal ? QStringLiteral("horizontal") : QStringLiteral("vertical");
    tuned[QStringLiteral("offsetDb")] = carrier.OffsetDb;
    tuned[QStringLiteral("qefDb")] = carrier.QefEsNoDb;
    tuned[QStringLiteral("tuning")] = Tuning();
    dish[QStringLiteral("tuned")] = tuned;

    // Without noise, so that asking does not change the readings to come.
    const DishReading now = Tuning()
        ? DishReading {}
        : Dish.ExactReadingAt(Dish.Azimuth() + DriftOffset(), Dish.Elevation(), carrier);
    QJsonObject reading;
    reading[QStringLiteral("locked")] = now.Locked;
    reading[QStringLiteral("satellite")] = QString::fromLatin1(SatelliteName(now.Source));
    reading[QStringLiteral("snrDb")] = now.SnrDb;
    reading[QStringLiteral("snrPercent")] = now.SnrPercent;
    reading[QStringLiteral("ber")] = now.Ber;
    reading[QStringLiteral("agc")] = now.Agc;
    dish[QStringLiteral("reading")] = reading;
    return dish;
}

StreamAdmission ReceiverSim::Impl::AdmitStream(const StreamRequest& request)
{
    // Stream requests are logged with the service reference as the path and are marked as streams.
    LoggedRequest entry;
    entry.Method = request.Method;
    entry.Target = request.Target;
    entry.Path = request.Reference;
    entry.Headers = request.Headers;
    entry.Connection = request.Connection;
    entry.Stream = true;

    AuthMode mode;
    std::string user;
    std::string password;
    StreamMode streamMode;
    {
        std::lock_guard lock(Mutex);
        mode = Auth;
        user = User;
        password = Password;
        streamMode = Stream;
    }
    // The stream server knows HTTP Basic only, whatever the web interface asks for.
    const AuthMode asked = mode == AuthMode::Digest ? AuthMode::Basic : mode;
    const auto header = request.Headers.find("Authorization");
    entry.Auth = CheckAuthorization(header == request.Headers.end() ? std::string_view() : header->second,
        request.Method, asked, user, password, "streamserver", Nonce);

    StreamAdmission admission;
    // Checks run in this order: method and reference first, then the forbidden mode, then
    // credentials, then refusal or an unparsable reference. A refused stream therefore still asks
    // for credentials first.
    if (request.Method != "GET" || request.Reference.empty()) {
        entry.Status = 400;
        admission.Head = "HTTP/1.0 400 Bad Request\r\n\r\n";
    } else if (asked == AuthMode::Forbidden) {
        entry.Status = 403;
        admission.Head = "HTTP/1.0 403 Forbidden\r\nConnection: Close\r\n\r\n";
    } else if (asked == AuthMode::Basic && !entry.Auth.Valid) {
        entry.Status = 401;
        admission.Head = "HTTP/1.0 401 Authorization Required\r\nWWW-Authenticate: Basic "
                         "realm=\"streamserver\"\r\n\r\n";
    } else if (streamMode == StreamMode::Refused || !ParseReference(request.Reference)) {
        entry.Status = 400;
        entry.Fault = streamMode == StreamMode::Refused ? "refused" : std::string();
        admission.Head = "HTTP/1.0 400 Bad Request\r\n\r\n";
    } else {
        entry.Status = 200;
        admission.Head = "HTTP/1.0 200 OK\r\nConnection: Close\r\nContent-Type: video/mpeg\r\n"
                         "Server: streamserver\r\n\r\n";
        // Only this branch lets the stream server go on to send the transport stream.
        admission.Streams = true;
    }
    AddLog(std::move(entry));
    return admission;
}

TunerView ReceiverSim::Impl::TuneStream(const std::string& reference)
{
    TunerView view;
    // Holds Mutex for the whole view. A reference that cannot be parsed, after TunerOn, gives an
    // empty view with default flags.
    std::lock_guard lock(Mutex);
    // TunerOn makes a stream of a service elsewhere, during a recording, deliver the recording's
    // transponder.
    const std::optional<ReferenceIds> ids = ParseReference(TunerOn(reference));
    if (!ids)
        return view;
    // Without noise: a stream must not change the readings web/signal gives.
    // The one tuner delivers nothing while it is finding a transponder.
    const DishReading reading = Tuning() ? DishReading {}
                                         : Dish.ExactReadingAt(Dish.Azimuth() + DriftOffset(),
                                             Dish.Elevation(), CarrierOf(TunerOn(reference), Dish.Seed()));
    const Transponder* wanted = FindTransponder(ids->Namespace, ids->Tsid, ids->Onid);
    // On the wanted satellite, the list's transponder and channel are used when known. Otherwise
    // they are built from the reference's ids, with fixed PIDs for an unknown channel.
    if (reading.Source == Satellite::Wanted) {
        // A channel the list knows nothing more of still comes with the ids of its reference.
        Transponder received;
        received.Namespace = ids->Namespace;
        received.Tsid = ids->Tsid;
        received.Onid = ids->Onid;
        view.Received = wanted ? *wanted : received;
        const Channel* known = FindChannel(*ids);
        Channel service;
        service.Sid = ids->Sid;
        service.Namespace = ids->Namespace;
        service.Tsid = ids->Tsid;
        service.Onid = ids->Onid;
        service.Type = ids->Type;
        service.PmtPid = 0x0064;
        service.VideoPid = 0x0065;
        service.AudioPid = 0x0066;
        view.Service = known ? *known : service;
    } else if (reading.Source == Satellite::Neighbour) {
        // Aimed at the neighbour, the stream carries another satellite's transponder and no
        // service. With no satellite at all, nothing is received and only the flags below are set.
        view.Received = OtherSatelliteTransponderFor(wanted);
    }
    // The table flags follow the stream mode and the SDT setting whatever the dish receives.
    view.Pat = Stream != StreamMode::NoPat;
    view.Eit = Stream != StreamMode::NoEit;
    view.Sdt = StreamSdt;
    return view;
}

void ReceiverSim::Impl::HandleControl(
    const std::string& path, const httplib::Request& request, httplib::Response& response)
{
    // Control answers are never faulted and never ask for credentials. json always answers 200;
    // badRequest answers 400 with the reason as plain text.
    const auto json = [&](const QJsonDocument& document) {
        response.status = 200;
        response.set_content(document.toJson().toStdString(), "application/json");
    };
    const auto badRequest = [&](const std::string& text) {
        response.status = 400;
        response.set_content(text + "\n", "text/plain");
    };

    if (path == "sim/state") {
        std::lock_guard lock(Mutex);
        double angle = 0;
        // A bad angle is rejected before anything is changed. Every other parameter is optional
        // and applied as given.
        if (request.has_param("angle")) {
            if (!ReadNumber(Param(request, "angle"), angle))
                return badRequest("angle must be a number of degrees");
            SetAngle(angle);
        }
        if (request.has_param("drift")) {
            Drift = Flag(Param(request, "drift"));
            DriftStart = Clock::now();
        }
        if (request.has_param("standby"))
            Standby = Flag(Param(request, "standby"));
        if (request.has_param("playback"))
            Playback = Flag(Param(request, "playback"));
        if (request.has_param("service"))
            ServiceRunning = Flag(Param(request, "service"));
        if (request.has_param("muted"))
            Muted = Flag(Param(request, "muted"));
        if (request.has_param("volume"))
            Volume = std::clamp(std::atoi(Param(request, "volume").c_str()), 0, 100);
        return json(QJsonDocument(StateJson()));
    }
    if (path == "sim/dish") {
        double azimuth = 0;
        double elevation = 0;
        double turnAzimuth = 0;
        double turnElevation = 0;
        std::uint64_t seed = 0;
        const auto number = [&](const char* key, double& value) {
            return !request.has_param(key) || ReadNumber(Param(request, key), value);
        };
        double skew = 0;
        LnbFault lnb = LnbFault::None;
        // Everything is validated before the lock is taken, so one bad parameter leaves the dish
        // untouched.
        if (request.has_param("seed") && !ReadSeed(Param(request, "seed"), seed))
            return badRequest("seed must be a whole number");
        if (!number("skew", skew) || std::fabs(skew) > 90)
            return badRequest("skew must be a number of degrees from -90 to 90");
        if (request.has_param("lnb") && !ParseLnbFault(Param(request, "lnb"), lnb))
            return badRequest("lnb: ok, highbanddead, horizontaldead or verticaldead");
        if (!number("az", azimuth) || !number("el", elevation) || !number("turnaz", turnAzimuth)
            || !number("turnel", turnElevation))
            return badRequest("az, el, turnaz and turnel must be numbers of degrees");
        std::lock_guard lock(Mutex);
        // A new seed is applied first, so noise, skew, LNB, position and turn all act on the new
        // dish. A missing az or el keeps the current value, and a missing turn delta is 0.
        if (request.has_param("seed"))
            NewDish(seed);
        if (request.has_param("noise"))
            Dish.SetNoise(Flag(Param(request, "noise")));
        if (request.has_param("skew"))
            Dish.SetLnbSkewError(skew);
        if (request.has_param("lnb"))
            Dish.SetLnbFault(lnb);
        if (request.has_param("az") || request.has_param("el"))
            Dish.SetPosition(request.has_param("az") ? azimuth : Dish.Azimuth(),
                request.has_param("el") ? elevation : Dish.Elevation());
        if (request.has_param("turnaz") || request.has_param("turnel"))
            Dish.Turn(turnAzimuth, turnElevation);
        return json(QJsonDocument(DishJson()));
    }
    if (path == "sim/auth") {
        AuthMode mode;
        // An absent or empty mode means none. An absent user or password becomes empty.
        if (!ParseAuthMode(Param(request, "mode"), mode))
            return badRequest("mode: none, basic, digest or forbidden");
        std::lock_guard lock(Mutex);
        Auth = mode;
        User = Param(request, "user");
        Password = Param(request, "pass");
        response.set_content("ok\n", "text/plain");
        return;
    }
    if (path == "sim/fault") {
        Fault fault;
        if (!ParseFaultMode(Param(request, "mode"), fault.Mode))
            return badRequest("unknown fault mode");
        // The prefix is stored without a leading slash to match the logged paths. An empty prefix
        // faults every path.
        fault.PathPrefix = Param(request, "path");
        if (StartsWith(fault.PathPrefix, "/"))
            fault.PathPrefix.erase(0, 1);
        // Parameters not given keep the Fault defaults, and atoi or strtoull turn non-numeric text
        // into 0. The new fault replaces any armed one along with its remaining counts.
        if (request.has_param("count"))
            fault.Count = std::atoi(Param(request, "count").c_str());
        if (request.has_param("delay"))
            fault.DelayMs = std::atoi(Param(request, "delay").c_str());
        if (request.has_param("size"))
            fault.HugeBytes = std::strtoull(Param(request, "size").c_str(), nullptr, 10);
        if (request.has_param("status"))
            fault.Status = std::atoi(Param(request, "status").c_str());
        if (request.has_param("rate"))
            fault.BytesPerSecond = std::strtoull(Param(request, "rate").c_str(), nullptr, 10);
        {
            std::lock_guard lock(Mutex);
            ActiveFault = fault;
        }
        response.set_content("ok\n", "text/plain");
        return;
    }
    if (path == "sim/release") {
        {
            std::lock_guard lock(Mutex);
            ++ReleaseGeneration;
        }
        // Notifies after unlocking, so held requests can take Mutex as soon as they wake.
        Wake.notify_all();
        response.set_content("ok\n", "text/plain");
        return;
    }
    if (path == "sim/bouquets") {
        // A count that is absent or not positive selects the demo list. The list is built before
        // the lock is taken.
        const int count = std::atoi(Param(request, "count").c_str());
        const int services = std::atoi(Param(request, "services").c_str());
        std::vector<Bouquet> list = count > 0 ? GeneratedBouquets(count, services) : DemoBouquets();
        std::lock_guard lock(Mutex);
        SetBouquets(std::move(list));
        response.set_content("ok\n", "text/plain");
        return;
    }
    if (path == "sim/stream") {
        StreamMode mode = StreamMode::Normal;
        if (request.has_param("mode") && !ParseStreamMode(Param(request, "mode"), mode))
            return badRequest("mode: normal, refused, nopat or noeit");
        QJsonObject stream;
        {
            std::lock_guard lock(Mutex);
            if (request.has_param("mode"))
                Stream = mode;
            if (request.has_param("sdt"))
                StreamSdt = Flag(Param(request, "sdt"));
            stream[QStringLiteral("mode")] = QString::fromStdString(StreamModeName(Stream));
            stream[QStringLiteral("sdt")] = StreamSdt;
            stream[QStringLiteral("port")] = Streams ? Streams->Port() : 0;
        }
        // Read outside Mutex, from the stream server itself.
        stream[QStringLiteral("open")] = Streams ? Streams->OpenStreams() : 0;
        return json(QJsonDocument(stream));
    }
    if (path == "sim/lamedb") {
        std::lock_guard lock(Mutex);
        // Refused only while the flag reads true; a request without it allows lamedb again.
        LamedbRefused = Flag(Param(request, "refuse"));
        response.set_content(LamedbRefused ? "refused\n" : "ok\n", "text/plain");
        return;
    }
    if (path == "sim/log") {
        QJsonArray entries;
        std::lock_guard lock(Mutex);
        // User names and passwords are decoded as UTF-8, while the raw target, headers and digest
        // URI keep one character per byte.
        for (const LoggedRequest& logged : RequestLog) {
            QJsonObject entry;
            entry[QStringLiteral("method")] = QString::fromStdString(logged.Method);
            entry[QStringLiteral("target")] = ByteText(logged.Target);
            entry[QStringLiteral("path")] = QString::fromStdString(logged.Path);
            entry[QStringLiteral("https")] = logged.Https;
            QJsonObject headers;
            for (const auto& [key, value] : logged.Headers)
                headers[QString::fromStdString(key)] = ByteText(value);
            entry[QStringLiteral("headers")] = headers;
            QJsonObject auth;
            auth[QStringLiteral("scheme")] = QString::fromStdString(logged.Auth.Scheme);
            auth[QStringLiteral("user")] = Credential(logged.Auth.User);
            auth[QStringLiteral("password")] = Credential(logged.Auth.Password);
            auth[QStringLiteral("digestUri")] = ByteText(logged.Auth.DigestUri);
            auth[QStringLiteral("valid")] = logged.Auth.Valid;
            entry[QStringLiteral("auth")] = auth;
            entry[QStringLiteral("status")] = logged.Status;
            entry[QStringLiteral("fault")] = QString::fromStdString(logged.Fault);
            entry[QStringLiteral("connection")] = logged.Connection;
            entry[QStringLiteral("stream")] = logged.Stream;
            entries.append(entry);
        }
        // Cleared after the array is built, so the answer still holds everything. This request is
        // logged only after HandleControl returns, so it shows up in the next log.
        if (Flag(Param(request, "clear")))
            RequestLog.clear();
        return json(QJsonDocument(entries));
    }
    response.status = 404;
    response.set_content("unknown control path\n", "text/plain");
}

// Sets up the state from the options without opening any socket; SetBouquets also picks the first
// service to tune.
ReceiverSim::ReceiverSim(SimOptions options)
    : m(std::make_unique<Impl>())
{
    m->Options = options;
    m->Drift = options.Drift;
    m->Dish = DishModel(options.Seed);
    m->Dish.SetNoise(options.Noise);
    m->Auth = options.Auth;
    m->User = options.User;
    m->Password = options.Password;
    m->SetBouquets(options.Bouquets > 0 ? GeneratedBouquets(options.Bouquets, options.ServicesPerBouquet)
                                        : DemoBouquets());
}

ReceiverSim::~ReceiverSim()
{
    // Stop ends the server, the stream server and the listener thread before Impl is destroyed.
    Stop();
}

bool ReceiverSim::Start()
{
    // A running server makes a second Start fail.
    if (m->Server)
        return false;
    // Clients hang up while answers are written; that must not end the process.
    std::signal(SIGPIPE, SIG_IGN);

    if (m->Options.Https) {
        m->Tls = std::make_unique<TlsIdentity>();
        if (!m->Tls->IsValid())
            return false;
        m->Server = std::make_unique<httplib::SSLServer>(
            static_cast<X509*>(m->Tls->Certificate()), static_cast<EVP_PKEY*>(m->Tls->PrivateKey()));
    } else {
        m->Server = std::make_unique<httplib::Server>();
    }
    if (!m->Server->is_valid())
        return false;

    httplib::Server& server = *m->Server;
    // Requests that are held or never answered each keep a thread.
    server.new_task_queue = [] { return new httplib::ThreadPool(48); };
    // Like a receiver's web server: a client may keep one connection for a
    // whole measurement, and an idle one is closed after a few seconds.
    server.set_keep_alive_max_count(std::numeric_limits<int>::max());
    server.set_keep_alive_timeout(5);
    server.set_read_timeout(5, 0);
    server.set_tcp_nodelay(true);
    // Only GET is routed, and every path goes through Handle.
    server.Get(".*", [impl = m.get()](const httplib::Request& request, httplib::Response& response) {
        impl->Handle(request, response);
    });

    const std::string& host = m->Options.Host;
    // A fixed port either binds or gives -1; port 0 or below asks for any free port.
    if (m->Options.Port > 0)
        m->Port = m->Server->bind_to_port(host, m->Options.Port) ? m->Options.Port : -1;
    else
        m->Port = m->Server->bind_to_any_port(host);
    if (m->Port <= 0) {
        m->Server.reset();
        return false;
    }
    // The callbacks keep a plain Impl pointer. That is valid because Stop stops the stream server
    // before Impl goes away.
    m->Streams = std::make_unique<StreamServer>(
        [impl = m.get()](const StreamRequest& request) { return impl->AdmitStream(request); },
        [impl = m.get()](const std::string& reference) { return impl->TuneStream(reference); });
    if (!m->Streams->Start(host, m->Options.StreamPort)) {
        m->Streams.reset();
        m->Server.reset();
        return false;
    }
    {
        std::lock_guard lock(m->Mutex);
        m->DriftStart = Clock::now();
    }
    // Shared with the thread so the wait below also ends if the listen call returns without ever
    // running, for example after a failure.
    auto listening = std::make_shared<std::atomic<bool>>(true);
    m->Listener = std::thread([server = m->Server.get(), listening] {
        server->listen_after_bind();
        listening->store(false);
    });
    // cpp-httplib ignores a stop() that comes before its accept loop runs.
    while (!m->Server->is_running() && listening->load())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return true;
}

void ReceiverSim::Stop()
{
    if (!m->Server)
        return;
    {
        std::lock_guard lock(m->Mutex);
        // Set first and broadcast, so every handler blocked in WaitFor returns before the servers
        // are stopped.
        m->Stopping = true;
    }
    m->Wake.notify_all();
    if (m->Streams)
        m->Streams->Stop();
    m->Server->stop();
    // Kept-alive connections are ended so the workers waiting on them return at once, and join
    // does not wait out the keep-alive time-out.
    ShutdownAcceptedSockets(m->Port);
    if (m->Listener.joinable())
        m->Listener.join();
    // Resetting the server lets Stop run again without effect and lets Start run again.
    m->Server.reset();
}

int ReceiverSim::Port() const
{
    return m->Port;
}

int ReceiverSim::StreamPort() const
{
    // -1 while the stream server is not running, unlike the 0 reported in the control JSON.
    return m->Streams ? m->Streams->Port() : -1;
}

bool ReceiverSim::IsHttps() const
{
    return m->Options.Https;
}

std::string ReceiverSim::Url() const
{
    const std::string& host = m->Options.Host;
    const bool ipv6 = host.find(':') != std::string::npos;
    return std::string(m->Options.Https ? "https" : "http") + "://" + (ipv6 ? "[" + host + "]" : host) + ":"
        + std::to_string(m->Port) + "/";
}

void ReceiverSim::SetDishAngle(double degreesFromPeak)
{
    std::lock_guard lock(m->Mutex);
    // Degrees from the peak azimuth; it also restarts the drift from zero offset.
    m->SetAngle(degreesFromPeak);
}

double ReceiverSim::DishAngle() const
{
    std::lock_guard lock(m->Mutex);
    return m->CurrentAngle();
}

void ReceiverSim::SetDishPosition(double azimuth, double elevation)
{
    std::lock_guard lock(m->Mutex);
    // Absolute position; unlike SetDishAngle, this leaves the drift phase running.
    m->Dish.SetPosition(azimuth, elevation);
}

void ReceiverSim::TurnDish(double deltaAzimuth, double deltaElevation)
{
    std::lock_guard lock(m->Mutex);
    m->Dish.Turn(deltaAzimuth, deltaElevation);
}

void ReceiverSim::SetDishSeed(std::uint64_t seed)
{
    std::lock_guard lock(m->Mutex);
    m->NewDish(seed);
}

void ReceiverSim::SetDishNoise(bool on)
{
    std::lock_guard lock(m->Mutex);
    m->Dish.SetNoise(on);
}

DishModel ReceiverSim::Dish() const
{
    std::lock_guard lock(m->Mutex);
    // Returns a copy taken under the lock, so the caller sees one consistent dish.
    return m->Dish;
}

void ReceiverSim::SetLnbSkewError(double degrees)
{
    std::lock_guard lock(m->Mutex);
    m->Dish.SetLnbSkewError(degrees);
}

void ReceiverSim::SetLnbFault(LnbFault fault)
{
    std::lock_guard lock(m->Mutex);
    m->Dish.SetLnbFault(fault);
}

Carrier ReceiverSim::TunedCarrier() const
{
    std::lock_guard lock(m->Mutex);
    // The carrier under the tuner, which a recording can move off the current service's
    // transponder.
    return m->Tuned();
}

void ReceiverSim::SetDrift(bool on)
{
    std::lock_guard lock(m->Mutex);
    m->Drift = on;
    // Turning drift on or off restarts its phase.
    m->DriftStart = Clock::now();
}

void ReceiverSim::SetStandby(bool on)
{
    std::lock_guard lock(m->Mutex);
    m->Standby = on;
}

bool ReceiverSim::Standby() const
{
    std::lock_guard lock(m->Mutex);
    return m->Standby;
}

void ReceiverSim::SetPlayback(bool on)
{
    std::lock_guard lock(m->Mutex);
    m->Playback = on;
}

void ReceiverSim::SetServiceRunning(bool on)
{
    std::lock_guard lock(m->Mutex);
    m->ServiceRunning = on;
}

void ReceiverSim::SetSignalTexts(const std::optional<std::array<std::string, 4>>& texts)
{
    std::lock_guard lock(m->Mutex);
    m->SignalTexts = texts;
}

void ReceiverSim::SetMuted(bool on)
{
    std::lock_guard lock(m->Mutex);
    m->Muted = on;
}

bool ReceiverSim::Muted() const
{
    std::lock_guard lock(m->Mutex);
    return m->Muted;
}

void ReceiverSim::SetVolume(int volume)
{
    std::lock_guard lock(m->Mutex);
    // Clamped to 0 to 100, as the vol page does.
    m->Volume = std::clamp(volume, 0, 100);
}

int ReceiverSim::Volume() const
{
    std::lock_guard lock(m->Mutex);
    return m->Volume;
}

void ReceiverSim::SetRecording(const std::string& reference)
{
    std::lock_guard lock(m->Mutex);
    // An empty reference means no recording, and the tuner follows the current service again.
    m->Recording = reference;
}

void ReceiverSim::SetCurrentService(const std::string& reference, const std::string& name)
{
    std::lock_guard lock(m->Mutex);
    m->ServiceReference = reference;
    m->ServiceName = name;
    m->ServiceRunning = true;
    // Unlike a zap, setting the service directly skips the tuning delay.
    m->TunedAt = Clock::time_point();
}

std::string ReceiverSim::CurrentServiceName() const
{
    std::lock_guard lock(m->Mutex);
    return m->ServiceName;
}

std::string ReceiverSim::CurrentServiceReference() const
{
    std::lock_guard lock(m->Mutex);
    return m->ServiceReference;
}

void ReceiverSim::SetBouquetList(int bouquets, int servicesPerBouquet)
{
    // Built outside the lock. The current service stays unless none was set.
    std::vector<Bouquet> list
        = bouquets > 0 ? GeneratedBouquets(bouquets, servicesPerBouquet) : DemoBouquets();
    std::lock_guard lock(m->Mutex);
    m->SetBouquets(std::move(list));
}

void ReceiverSim::SetStreamMode(StreamMode mode)
{
    std::lock_guard lock(m->Mutex);
    m->Stream = mode;
}

void ReceiverSim::SetStreamSdt(bool on)
{
    std::lock_guard lock(m->Mutex);
    m->StreamSdt = on;
}

int ReceiverSim::OpenStreams() const
{
    return m->Streams ? m->Streams->OpenStreams() : 0;
}

void ReceiverSim::SetLamedbRefused(bool refused)
{
    std::lock_guard lock(m->Mutex);
    m->LamedbRefused = refused;
}

void ReceiverSim::SetZapDenied(bool denied)
{
    std::lock_guard lock(m->Mutex);
    m->ZapDenied = denied;
}

void ReceiverSim::SetZapIgnored(bool ignored)
{
    std::lock_guard lock(m->Mutex);
    m->ZapIgnored = ignored;
}

void ReceiverSim::SetVersionFile(const std::string& content)
{
    std::lock_guard lock(m->Mutex);
    m->VersionFile = content;
}

void ReceiverSim::SetAuth(AuthMode mode, const std::string& user, const std::string& password)
{
    std::lock_guard lock(m->Mutex);
    m->Auth = mode;
    m->User = user;
    m->Password = password;
}

void ReceiverSim::SetFault(const Fault& fault)
{
    std::lock_guard lock(m->Mutex);
    m->ActiveFault = fault;
}

void ReceiverSim::ClearFault()
{
    // A default-built Fault has mode None, so TakeFault hands out nothing.
    SetFault(Fault {});
}

void ReceiverSim::ReleaseHeld()
{
    {
        std::lock_guard lock(m->Mutex);
        // Same as the sim/release path: every request held now is let go, while later Hold
        // requests wait for the next release.
        ++m->ReleaseGeneration;
    }
    m->Wake.notify_all();
}

int ReceiverSim::HeldCount() const
{
    std::lock_guard lock(m->Mutex);
    return m->Held;
}

std::vector<LoggedRequest> ReceiverSim::Log() const
{
    std::lock_guard lock(m->Mutex);
    return m->RequestLog;
}

std::vector<LoggedRequest> ReceiverSim::ReceiverRequests() const
{
    std::vector<LoggedRequest> requests;
    std::lock_guard lock(m->Mutex);
    // Leaves out control requests. Stream entries stay, since their path is a service reference.
    for (const LoggedRequest& entry : m->RequestLog)
        if (!StartsWith(entry.Path, "sim/"))
            requests.push_back(entry);
    return requests;
}

void ReceiverSim::ClearLog()
{
    std::lock_guard lock(m->Mutex);
    m->RequestLog.clear();
}

// On an unknown name, mode is left unchanged and false is returned.
bool ParseFaultMode(const std::string& name, FaultMode& mode)
{
    for (const auto& [value, text] : FaultNames)
        if (name == text) {
            mode = value;
            return true;
        }
    return false;
}

bool ParseAuthMode(const std::string& name, AuthMode& mode)
{
    // An empty name counts as none, so a control request without a mode turns authorization off.
    if (name == "none" || name.empty())
        mode = AuthMode::None;
    else if (name == "basic")
        mode = AuthMode::Basic;
    else if (name == "digest")
        mode = AuthMode::Digest;
    else if (name == "forbidden")
        mode = AuthMode::Forbidden;
    else
        return false;
    return true;
}

bool ParseStreamMode(const std::string& name, StreamMode& mode)
{
    for (const auto& [value, text] : StreamModeNames)
        if (name == text) {
            mode = value;
            return true;
        }
    return false;
}

bool ParseLnbFault(const std::string& name, LnbFault& fault)
{
    for (const auto& [value, text] : LnbFaultNames)
        if (name == text) {
            fault = value;
            return true;
        }
    return false;
}

// A value missing from the table is named "ok".
std::string LnbFaultName(LnbFault fault)
{
    for (const auto& [value, text] : LnbFaultNames)
        if (value == fault)
            return text;
    return "ok";
}

std::string StreamModeName(StreamMode mode)
{
    for (const auto& [value, text] : StreamModeNames)
        if (value == mode)
            return text;
    // Values missing from the table read as "normal".
    return "normal";
}

std::string FaultModeName(FaultMode mode)
{
    for (const auto& [value, text] : FaultNames)
        if (value == mode)
            return text;
    // Values missing from the table read as "none".
    return "none";
}

} // namespace receiversim
