#include "app/installationcheck.h"

#include "core/appinfo.h"
#include "core/orbitalposition.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "measure/pointing.h"
#include "measure/receiverreport.h"
#include "measure/satellitedecision.h"
#include "measure/signalreading.h"
#include "measure/transponderchoice.h"
#include "measure/tsidentityreader.h"
#include "receiver/curltransfer.h"
#include "receiver/currentservice.h"
#include "receiver/lamedb.h"
#include "receiver/receiverclient.h"
#include "receiver/receiverurl.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

namespace vantora {

namespace {

using Clock = std::chrono::steady_clock;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

} // namespace

// What the UI thread hands a running check: the readings the main window
// shows, and the end of its measuring (a cancel, a Stop, another receiver).
// The runner's cancel flag of the run is its abort: the object's end, which
// also ends the zap back.
struct InstallationCheck::Measuring
{
    std::shared_ptr<std::atomic<bool>> Cancel = std::make_shared<std::atomic<bool>>(false);
    std::mutex Mutex;
    std::condition_variable Wake;
    std::deque<SignalReading> Readings;

    void End()
    {
        {
            const std::lock_guard lock(Mutex);
            Cancel->store(true);
        }
        Wake.notify_all();
    }
};

// The steps of one check, on the runner's thread. Hand passes work to the UI
// thread, where it is dropped once the object is gone: a cancelled check
// still reports what it measured.
struct InstallationCheck::Steps
{
    RequestContext Context;
    std::optional<std::pair<double, double>> Place;
    QString SoftwareVersion;
    Timings Times;
    std::shared_ptr<Measuring> Shared;
    InstallationCheck* Check = nullptr;
    const BackgroundRunner::Run* Running = nullptr;
    QString Attempted; // the test channel last asked for

    bool Cancelled() const { return Shared->Cancel->load(); }
    bool Aborted() const { return Running->Cancelled(); }

    void Hand(std::function<void(InstallationCheck&)> work) const
    {
        Running->Hand([check = Check, work = std::move(work)] { work(*check); });
    }

    // The next reading that came after `since`; none on cancel or when
    // `deadline` passed first.
    std::optional<SignalReading> NextReading(Clock::time_point since, Clock::time_point deadline)
    {
        std::unique_lock lock(Shared->Mutex);
        for (;;) {
            while (!Shared->Readings.empty()) {
                SignalReading reading = std::move(Shared->Readings.front());
                Shared->Readings.pop_front();
                // A reading whose answer came before the zap was of the
                // transponder before.
                if (reading.Time >= since || reading.Time == Clock::time_point {})
                    return reading;
            }
            if (Shared->Cancel->load())
                return std::nullopt;
            if (Shared->Wake.wait_until(lock, deadline) == std::cv_status::timeout
                && Shared->Readings.empty())
                return std::nullopt;
        }
    }

    void Progress(Quarter quarter, bool circular, int number, int count, Step step)
    {
        Hand(
            [=](InstallationCheck& check) { emit check.progressed(quarter, circular, number, count, step); });
    }

    QuarterResult Measure(
        const CheckedTransponder& chosen, Quarter quarter, bool circular, int number, int count)
    {
        QuarterResult result;
        result.Transponder = chosen;
        result.Measured.Where = quarter;
        result.Measured.ThresholdDb = chosen.Mode ? QefEsNoDb(*chosen.Mode) : std::nullopt;

        Progress(quarter, circular, number, count, Step::Zapping);
        Attempted = chosen.Channel;
        const ReceiverReply zap = RequestReceiver(Context, ZapPath(chosen.Reference));
        const Clock::time_point zapped = Clock::now();
        if (Cancelled())
            return result;
        // A zap that failed leaves the receiver where it was: whatever it
        // shows now is not this quarter's.
        result.Measured.Zap = ZapFailureOf(zap);
        if (result.Measured.Zap != ZapFailure::None)
            return result;
        // The receiver's word for it: what it shows now, and that stream is read.
        const CurrentServiceFetch shown = FetchCurrentService(Context);
        if (Cancelled())
            return result;
        if (!shown.Service) {
            result.Measured.Zap = shown.Reply.Kind == ReplyKind::TransportError ? ZapFailure::NoAnswer
                                                                                : ZapFailure::OtherService;
            return result;
        }
        if (!SameService(shown.Service->Reference, chosen.Reference)) {
            result.Measured.Zap = ZapFailure::OtherService;
            return result;
        }
        const QString shownReference = shown.Service->Reference;
        Progress(quarter, circular, number, count, Step::WaitingForLock);
        const Clock::time_point lockDeadline = zapped + Times.LockWait;
        std::vector<double> decibels;
        bool noDbFigure = false;
        for (;;) {
            const std::optional<SignalReading> reading = NextReading(zapped, lockDeadline);
            if (!reading)
                break;
            const Verdict verdict = JudgeReading(*reading);
            if (verdict == Verdict::Locked || verdict == Verdict::DbNotAvailable) {
                result.Measured.Locked = true;
                if (verdict == Verdict::Locked)
                    decibels.push_back(reading->SnrDecibels);
                else
                    noDbFigure = true;
                break;
            }
        }
        if (Cancelled() || !result.Measured.Locked)
            return result;

        Progress(quarter, circular, number, count, Step::Measuring);
        const Clock::time_point sampleEnd = Clock::now() + Times.Sampling;
        while (const std::optional<SignalReading> reading = NextReading(zapped, sampleEnd)) {
            const Verdict verdict = JudgeReading(*reading);
            if (verdict == Verdict::Locked)
                decibels.push_back(reading->SnrDecibels);
            else if (verdict == Verdict::DbNotAvailable)
                noDbFigure = true;
        }
        if (Cancelled())
            return result;
        if (!decibels.empty())
            result.Measured.Db = Median(decibels);
        // The receiver's dB is a copy of its %: no figure to hold a margin against.
        result.Measured.NoDbFigure = decibels.empty() && noDbFigure;

        Progress(quarter, circular, number, count, Step::CheckingStream);
        TsIdentityReader reader;
        const StreamRead read = ReadReceiverStream(
            Context, shownReference,
            [&reader](QByteArrayView bytes) {
                reader.Feed(bytes);
                return !reader.Enough();
            },
            Times.Stream);
        (void)read;
        const ReceivedTransport& received = reader.Received();
        const std::optional<std::uint16_t> tsid
            = received.TransportStreamId ? received.TransportStreamId : received.PatTransportStreamId;
        const std::optional<std::uint16_t> wanted = TransportStreamIdOfReference(chosen.Reference);
        // A stream the receiver does not give says nothing against the lock.
        if (tsid && wanted)
            result.Measured.RightStream = *tsid == *wanted;
        return result;
    }

    void Refuse(TextKey key)
    {
        // The text table is the UI thread's: the words are looked up there.
        Hand([key](InstallationCheck& check) { emit check.refused(Text(key)); });
    }

    void Execute()
    {
        const CurrentServiceFetch current = FetchCurrentService(Context);
        if (Cancelled())
            return;
        if (!current.Service && current.Reply.Kind != ReplyKind::Ok) {
            Refuse(TextCheckNeedsReceiver);
            return;
        }
        // The satellite check's rule: a recording, a cable or terrestrial
        // channel or nothing at all has no satellite to check.
        const std::optional<std::uint32_t> satellite = current.Service && WantedOf(*current.Service)
            ? NamespaceOfReference(current.Service->Reference)
            : std::nullopt;
        if (!satellite) {
            Refuse(TextCheckNoSatelliteChannel);
            return;
        }
        const LamedbFetch fetch = FetchLamedb(Context);
        if (Cancelled())
            return;
        if (!fetch.Database) {
            Refuse(fetch.TimedOut ? TextCheckChannelListTimedOut : TextCheckNeedsChannelList);
            return;
        }
        const TransponderChoice choice
            = ChooseTransponders(&*fetch.Database, *satellite, Shared->Cancel.get());
        if (Cancelled())
            return;

        InstallationReport report;
        report.ReceiverName = Context.Profile->Name;
        report.Satellite = PositionFromNamespace(*satellite);
        report.SoftwareVersion = SoftwareVersion;
        if (Place) {
            report.Latitude = Place->first;
            report.Longitude = Place->second;
            if (report.Satellite) {
                if (const std::optional<DishPointing> pointing
                    = PointDish(GeoPlace { Place->first, Place->second }, *report.Satellite))
                    report.SkewDegrees = pointing->Skew;
            }
        }
        const int count
            = int(std::count_if(choice.begin(), choice.end(), [](const auto& c) { return bool(c); }));
        const bool circular = std::any_of(choice.begin(), choice.end(), [](const auto& c) {
            return c && (c->Pol == Polarisation::CircularLeft || c->Pol == Polarisation::CircularRight);
        });
        bool zapped = false;
        int number = 0;
        for (std::size_t i = 0; i < AllQuarters.size(); ++i) {
            if (!choice[i]) {
                QuarterResult missing;
                missing.Measured.Where = AllQuarters[i];
                missing.Measured.Available = false;
                missing.Measured.RightStream = false;
                report.Quarters.push_back(missing);
                continue;
            }
            if (Cancelled())
                break;
            ++number;
            zapped = true;
            QuarterResult result = Measure(*choice[i], AllQuarters[i], circular, number, count);
            if (Cancelled())
                break;
            Hand([result, circular](InstallationCheck& check) { emit check.quarterDone(result, circular); });
            report.Quarters.push_back(result);
        }
        report.Cancelled = Cancelled();
        if (!report.Cancelled) {
            std::vector<QuarterMeasurement> measured;
            for (const QuarterResult& result : report.Quarters)
                measured.push_back(result.Measured);
            report.Findings = Diagnose(measured);
        }
        // Back to what the user watched, also after a cancel; only the
        // object's end stops this.
        if (zapped && !Aborted()) {
            RequestContext back = Context;
            back.Cancel = Running->CancelFlag();
            Hand([](InstallationCheck& check) {
                emit check.progressed(Quarter::LowHorizontal, false, 0, 0, Step::ZappingBack);
            });
            const ReceiverReply reply = RequestReceiver(back, ZapPath(current.Service->Reference));
            if (ZapFailureOf(reply) != ZapFailure::None && !Aborted()) {
                // Where did it stay? Its own word where it gives one, else
                // the last test channel asked for.
                const CurrentServiceFetch now = FetchCurrentService(back);
                if (!now.Service)
                    report.StillOn = Attempted;
                else if (!SameService(now.Service->Reference, current.Service->Reference))
                    report.StillOn = now.Service->Name;
            }
        }
        report.When = QDateTime::currentDateTime();
        Hand([report](InstallationCheck& check) { emit check.finished(report); });
    }
};

InstallationCheck::InstallationCheck(ContextSource makeContext, PlaceSource place, QObject* parent)
    : QObject(parent)
    , m_makeContext(std::move(makeContext))
    , m_place(std::move(place))
{
    qRegisterMetaType<InstallationReport>();
    qRegisterMetaType<QuarterResult>();
}

InstallationCheck::~InstallationCheck()
{
    // Without a zap back; the runner cancels and joins what is left.
    Stop(true);
}

void InstallationCheck::Stop(bool abort)
{
    if (!m_running)
        return;
    m_measured->End();
    // The transfer under way ends at once, as the runner's cancel does.
    if (abort)
        m_runner.Cancel(m_running);
    else
        WakeTransfers();
}

void InstallationCheck::Start()
{
    if (m_running) {
        // A cancelled check still zapping back: the user asked and hears why
        // nothing starts.
        if (m_measured->Cancel->load())
            emit refused(Text(TextCheckStillEnding));
        return;
    }
    RequestContext context = m_makeContext ? m_makeContext() : RequestContext();
    if (!m_measuring || !context.Profile) {
        emit refused(Text(TextCheckNeedsReceiver));
        emit ended();
        return;
    }
    // One tuner cannot serve the player and the check's zaps.
    if (m_streaming && m_streaming()) {
        emit refused(Text(TextCheckWhileStreaming));
        emit ended();
        return;
    }
    m_measured = std::make_shared<Measuring>();
    context.View = nullptr;
    context.Cancel = m_measured->Cancel;

    Steps steps;
    steps.Context = context;
    steps.Place = m_place ? m_place() : std::nullopt;
    steps.SoftwareVersion = QString::fromLatin1(AppVersion);
    steps.Times = m_timings;
    steps.Shared = m_measured;
    steps.Check = this;
    emit started();
    m_running = m_runner.Start(
        [steps = std::move(steps)](const BackgroundRunner::Run& running) mutable {
            steps.Running = &running;
            steps.Execute();
        },
        [this](const BackgroundRunner::Run& run) {
            if (m_running.get() == &run) {
                m_running.reset();
                emit ended();
            }
        });
}

bool InstallationCheck::EndBeforeExit(std::chrono::milliseconds limit)
{
    if (!m_running)
        return true;
    Stop(false);
    const bool done = m_runner.WaitForEnd(m_running, limit);
    if (!done)
        Stop(true);
    return done;
}

void InstallationCheck::Cancel()
{
    Stop(false);
}

void InstallationCheck::FollowReading(const SignalReading& reading)
{
    m_measuring = true;
    if (!m_running)
        return;
    {
        const std::lock_guard lock(m_measured->Mutex);
        m_measured->Readings.push_back(reading);
    }
    m_measured->Wake.notify_all();
}

void InstallationCheck::MeasuringStopped()
{
    m_measuring = false;
    Cancel();
}

} // namespace vantora
