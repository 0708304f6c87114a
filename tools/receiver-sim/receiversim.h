#pragma once

#include "dishmodel.h"
#include "simauth.h"

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace receiversim {

// What the receiver does instead of answering properly. Faults apply to the
// receiver's own paths only, never to the control paths under "/sim/".
enum class FaultMode {
    None,
    Late, // answer after DelayMs
    Never, // never answer; the connection stays open until the client gives up
    Hold, // wait until ReleaseHeld(), then answer (for overlapping requests)
    Close, // read the request, close the connection without a byte
    NotHttp, // answer with bytes that are no HTTP at all, then close
    Empty, // 200 with an empty body
    Garbage, // 200 with a body of binary garbage and invalid UTF-8
    Huge, // 200 with a body of HugeBytes bytes
    Endless, // 200 with a chunked body that never ends
    Redirect, // 302 to another path, with a small page as body
    Malformed, // the normal page with a broken end tag
    Reset, // half of the body, then a connection reset
    Stall, // half of the body, then silence
    Trickle, // the normal page one byte per write, splitting multi-byte characters
    Slow, // the normal page at Fault::BytesPerSecond, a piece every tenth of a second: a big file over a slow link
    Status, // Fault::Status with its error page instead of the page (a broken web interface)
};

struct Fault
{
    FaultMode Mode = FaultMode::None;
    std::string PathPrefix; // affects paths starting with this ("web/signal"); empty: all
    int Count = -1; // number of requests to affect; -1: until cleared
    int After = 0; // matching requests answered normally before the fault starts
    int DelayMs = 1000; // Late
    std::size_t HugeBytes = std::size_t(80) << 20;
    int Status = 500; // Status
    std::size_t BytesPerSecond = 1024; // Slow
};

// The garbage body of FaultMode::Garbage.
extern const char GarbageBody[];
extern const std::size_t GarbageBodySize;

// How the stream port answers.
enum class StreamMode {
    Normal, // the transport stream of the satellite the dish points at
    Refused, // "HTTP/1.0 400 Bad Request", the stream server's answer when it cannot start the service (tuner
             // busy)
    NoPat, // packets flow, but never the PAT
    NoEit, // packets flow, but never the EIT
};

// How long the tuner needs to lock on another transponder after a zap; no
// lock meanwhile. A zap within the transponder keeps the lock.
inline constexpr std::chrono::milliseconds TuningTime { 400 };

struct LoggedRequest
{
    std::string Method;
    std::string Target; // as sent: path and query, undecoded, without the leading "/"
    std::string Path; // decoded, without the leading "/"
    bool Https = false;
    std::map<std::string, std::string> Headers; // User-Agent, Cache-Control, Authorization, Host, ...
    AuthSeen Auth;
    int Status = 0; // the status answered; 0 when the fault gave none
    std::string Fault;
    // The client's port: the same number for every request that came over one
    // connection, a new one for each connection the client opened.
    int Connection = 0;
    // Came over the stream port; Target and Path then hold the service reference.
    bool Stream = false;
};

struct SimOptions
{
    std::string Host = "127.0.0.1"; // or "::1"
    int Port = 0; // 0: any free port
    int StreamPort = 0; // the stream port; 0: any free port
    bool Https = false;
    AuthMode Auth = AuthMode::None;
    std::string User;
    std::string Password; // bytes as the receiver compares them (Latin-1 for "ü")
    bool Drift = false;
    std::uint64_t Seed = 1; // names the dish: where its peaks are and what noise it has
    bool Noise = false;
    int Bouquets = 0; // 0: the small demo list
    int ServicesPerBouquet = 0;
};

// The substitute receiver: an HTTP/1.1 (or HTTPS) server on 127.0.0.1 (or ::1) that
// answers the receiver's web interface paths with a simulated dish, power and
// volume state, optional authentication, fault modes and a request log. Every
// method is safe from any thread.
//
// Besides the signal and box paths it names the tuned service (web/getcurrent,
// api/getcurrent), hands out its channel database (file?file=/etc/enigma2/lamedb;
// any other file is missing) and serves the tuned service's transport stream on
// a stream port of its own (plain HTTP/1.0, GET /<service reference>): PAT, PMT,
// EIT present/following and optionally SDT of the satellite the dish points at,
// at 1 Mbit/s filled with null packets, nothing while there is no lock. The
// stream port asks for HTTP Basic credentials whenever the web interface asks
// for any, as a receiver's stream server does, and refuses with 403 when the
// web interface does. The faults of sim/fault leave the stream port alone; it
// has modes of its own (sim/stream).
//
// The dish's readings are those of the tuned service's transponder in the
// channel database (see CarrierOf; a service it does not know reads as the
// demo's own): the high band about 1 dB weaker, each transponder a little
// apart, each losing its lock at its own threshold. A zap to another
// transponder gives no lock for TuningTime, then that transponder's signal. The LNB may be skewed (see
// CrossPolarLeakHorizontal: the horizontal polarisation suffers) or faulty (LnbFault); both outlast a new
// seed, as noise does.
//
// Control paths, never subject to authentication or faults:
//   sim/state?angle=&drift=0|1&standby=0|1&playback=0|1&service=0|1&muted=0|1&volume=N   (JSON state)
//   sim/dish?seed=&noise=0|1&skew=&lnb=ok|highbanddead|horizontaldead|verticaldead&az=&el=&turnaz=&turnel=
//            (JSON: position, both peaks and the reading on the tuned transponder, the LNB, the
//            tuned carrier; applied in this order, so a new seed's dish can be pointed at once;
//            skew is the LNB's skew error in degrees, -90 to 90)
//   sim/auth?mode=none|basic|digest|forbidden&user=&pass=
//   sim/fault?mode=none|late|never|hold|close|nothttp|empty|garbage|huge|endless|redirect|malformed|reset|stall|trickle|slow|status
//            &path=&count=&delay=&size=&status=&rate=
//   sim/release                         (releases held requests)
//   sim/bouquets?count=N&services=M     (count=0: the demo list)
//   sim/stream?mode=normal|refused|nopat|noeit&sdt=0|1   (JSON: stream port, mode, sdt, open streams)
//   sim/lamedb?refuse=0|1               (1: file access refused with 403, as some firmwares do)
//   sim/log[?clear=1]                   (JSON array of the requests seen)
class ReceiverSim
{
public:
    explicit ReceiverSim(SimOptions options = {});
    ~ReceiverSim();
    ReceiverSim(const ReceiverSim&) = delete;
    ReceiverSim& operator=(const ReceiverSim&) = delete;

    // Binds the host of the options and starts serving; false when that failed.
    bool Start();
    // Ends the server; requests held, late or never answered end at once.
    void Stop();

    int Port() const;
    // The stream port: "http://HOST:STREAMPORT/<service reference>" streams.
    int StreamPort() const;
    bool IsHttps() const;
    // "http://127.0.0.1:PORT/", "http://[::1]:PORT/" or "https://…"
    std::string Url() const;

    // Dish: degrees away from the satellite's peak in azimuth, with the
    // elevation at the peak's; 0 is the best position.
    void SetDishAngle(double degreesFromPeak);
    // The azimuth's distance from the peak now, drift included.
    double DishAngle() const;
    // The same dish in two axes (degrees); see DishModel.
    void SetDishPosition(double azimuth, double elevation);
    void TurnDish(double deltaAzimuth, double deltaElevation);
    // A new dish, pointing at the middle of its turning range; noise stays as it was.
    void SetDishSeed(std::uint64_t seed);
    void SetDishNoise(bool on);
    // A copy of the dish as it is now, peaks and LNB included.
    DishModel Dish() const;
    // The LNB turned `degrees` away from the polarisation plane (0 at start).
    void SetLnbSkewError(double degrees);
    void SetLnbFault(LnbFault fault);
    // The carrier of the service tuned now (the demo's own when the channel
    // database does not know its transponder): pass it to Dish().PeakSnrDb().
    Carrier TunedCarrier() const;
    // Swings the dish to and fro in azimuth by itself.
    void SetDrift(bool on);
    void SetStandby(bool on);
    bool Standby() const;
    void SetPlayback(bool on);
    void SetServiceRunning(bool on); // off: no service, empty signal values
    // The values web/signal answers with instead of the dish's, as the four
    // element texts (e.g. "10000000 dB", "70 %", "0", "80 %"); none: the dish's.
    void SetSignalTexts(const std::optional<std::array<std::string, 4>>& texts);
    void SetMuted(bool on);
    bool Muted() const;
    void SetVolume(int volume);
    int Volume() const;
    // A recording on `reference` holds the one tuner (empty: none): services
    // on other transponders get its transponder's signal and stream.
    void SetRecording(const std::string& reference);
    // Tunes at once, without the tuning time a zap takes.
    void SetCurrentService(const std::string& reference, const std::string& name);
    std::string CurrentServiceName() const;
    std::string CurrentServiceReference() const;
    void SetBouquetList(int bouquets, int servicesPerBouquet);
    // Stream port: how it answers (Normal at start) and whether it carries the SDT (off at start).
    void SetStreamMode(StreamMode mode);
    void SetStreamSdt(bool on);
    // Connections being sent a stream now.
    int OpenStreams() const;
    // file?file=/etc/enigma2/lamedb refused with 403 (off at start).
    void SetLamedbRefused(bool refused);
    // web/zap answered with e2state False and the service left as it is, as
    // a receiver does for a service it will not start (parental control, a
    // service it cannot tune now); off at start.
    void SetZapDenied(bool denied);
    // web/zap answered with e2state True but the service left as it is, as a
    // receiver does when an on-screen question (a recording in the way, a
    // PIN) holds the zap; off at start.
    void SetZapIgnored(bool ignored);
    void SetVersionFile(const std::string& content);

    void SetAuth(AuthMode mode, const std::string& user = {}, const std::string& password = {});
    void SetFault(const Fault& fault);
    void ClearFault();
    // Lets every request waiting in FaultMode::Hold go on.
    void ReleaseHeld();
    // Requests now waiting in FaultMode::Hold.
    int HeldCount() const;

    std::vector<LoggedRequest> Log() const;
    // Receiver requests only (control paths left out), oldest first; those of
    // the stream port among them, marked Stream.
    std::vector<LoggedRequest> ReceiverRequests() const;
    void ClearLog();

    struct Impl;

private:
    std::unique_ptr<Impl> m;
};

// Parses a fault mode's name as the control path and the command line take it.
bool ParseFaultMode(const std::string& name, FaultMode& mode);
bool ParseAuthMode(const std::string& name, AuthMode& mode);
bool ParseStreamMode(const std::string& name, StreamMode& mode);
// "ok", "highbanddead", "horizontaldead", "verticaldead"
bool ParseLnbFault(const std::string& name, LnbFault& fault);
std::string LnbFaultName(LnbFault fault);
std::string StreamModeName(StreamMode mode);
std::string FaultModeName(FaultMode mode);

} // namespace receiversim
