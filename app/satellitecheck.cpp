#include "app/satellitecheck.h"

#include "measure/alignmenttracker.h"
#include "measure/satellitedecision.h"
#include "measure/signalreading.h"
#include "measure/tsidentityreader.h"
#include "receiver/lamedb.h"

#include <QString>

#include <map>
#include <mutex>

namespace vantora {

namespace {

// The receiver a channel database belongs to: the same address, ports and
// user serve the same list.
QString ReceiverKey(const DeviceProfile& profile)
{
    return profile.Address + u'\n' + profile.WebPort + u'\n' + QString::number(profile.HTTPS) + u'\n'
        + profile.User;
}

// A stretch without usable readings (no answer, a dropped connection, values
// out of range) ends the lock as far as a verdict goes: the dish may have
// moved meanwhile, so the next locked reading checks again.
bool IsLocked(const SignalReading& reading)
{
    const Verdict judged = JudgeReading(reading);
    return judged == Verdict::Locked || judged == Verdict::DbNotAvailable;
}

} // namespace

// The channel databases read this session, shared by the checks' threads.
struct SatelliteCheck::Databases
{
    std::mutex Mutex;
    // Null: the receiver refused its database; the check goes on without it.
    std::map<QString, std::shared_ptr<const Lamedb>> ByReceiver;
};

// The steps of one check, on the runner's thread. Hand passes work to the UI
// thread, where it is dropped once the check was ended.
struct SatelliteCheck::Steps
{
    RequestContext Context;
    StreamLimits Limits;
    SatelliteCheck* Check = nullptr;
    const BackgroundRunner::Run* Running = nullptr;
    std::function<std::shared_ptr<const Lamedb>(const RequestContext&)> Database;

    bool Cancelled() const { return Running->Cancelled(); }

    void Hand(std::function<void(SatelliteCheck&)> work) const
    {
        // Dropped on the UI thread once the check was ended or the object is
        // gone: nothing of an ended check, or of a receiver no longer
        // chosen, arrives.
        Running->Hand([check = Check, work = std::move(work)] { work(*check); });
    }

    void Finish(const SatelliteVerdict& verdict)
    {
        // Whatever arrives belongs to the running check: an ended one's
        // hand-overs are dropped.
        Hand([verdict](SatelliteCheck& check) {
            check.m_running.reset();
            check.SetVerdict(verdict);
        });
    }

    void Execute()
    {
        const CurrentServiceFetch current = FetchCurrentService(Context);
        if (Cancelled())
            return;
        if (current.Service) {
            Hand([service = *current.Service](
                     SatelliteCheck& check) { emit check.currentServiceRead(service); });
        }
        const std::optional<WantedTransport> wanted
            = current.Service ? WantedOf(*current.Service) : std::nullopt;
        if (!wanted) {
            Finish(DecideSatellite(
                WantedTransport {}, ReceivedTransport {}, nullptr, true, NotCheckedReason::NoService));
            return;
        }
        TsIdentityReader reader;
        const StreamRead read = ReadReceiverStream(
            Context, current.Service->Reference,
            [&reader](QByteArrayView bytes) {
                reader.Feed(bytes);
                return !reader.Enough();
            },
            Limits);
        NotCheckedReason failure = NotCheckedReason::None;
        switch (read.End) {
        case StreamEnd::Enough:
        case StreamEnd::LimitReached:
            break;
        case StreamEnd::Cancelled:
            return;
        case StreamEnd::Refused:
        case StreamEnd::HttpError:
        case StreamEnd::Failed:
        case StreamEnd::AddressInvalid:
            failure = NotCheckedReason::StreamRefused;
            break;
        }
        if (Cancelled())
            return;
        SatelliteVerdict verdict = DecideSatellite(*wanted, reader.Received(), nullptr, true, failure);
        // Another transponder than the wanted one: only the channel database
        // says whether it is on the wanted satellite, on another or unknown.
        // A right one never waits for it.
        if (verdict.Kind == SatelliteVerdictKind::Wrong
            || verdict.Reason == NotCheckedReason::UnknownTransponder) {
            const std::shared_ptr<const Lamedb> database = Database(Context);
            if (Cancelled())
                return;
            if (database)
                verdict = DecideSatellite(*wanted, reader.Received(), database.get(), true, failure);
        }
        Finish(verdict);
    }
};

SatelliteCheck::SatelliteCheck(ContextSource makeContext, QObject* parent)
    : QObject(parent)
    , m_makeContext(std::move(makeContext))
    , m_databases(std::make_shared<Databases>())
{
    qRegisterMetaType<SatelliteVerdict>();
    qRegisterMetaType<CurrentService>();
}

SatelliteCheck::~SatelliteCheck() = default;

void SatelliteCheck::FollowReading(const SignalReading& reading)
{
    const bool locked = IsLocked(reading);
    if (locked == m_locked)
        return;
    m_locked = locked;
    if (locked) {
        Start();
        return;
    }
    EndRun();
    // Without a usable answer nothing is known of the lock either: the
    // verdict is only taken back, and the status bar keeps saying why.
    SetVerdict(UncheckedVerdict(
        JudgeReading(reading) == Verdict::NoAnswer ? NotCheckedReason::NotYet : NotCheckedReason::NoLock));
}

void SatelliteCheck::ReceiverChanged()
{
    EndRun();
    m_locked = false;
    SetVerdict(UncheckedVerdict(NotCheckedReason::NotYet));
}

void SatelliteCheck::ChannelChanged()
{
    EndRun();
    // The next locked reading, of the new channel, checks it.
    m_locked = false;
    SetVerdict(UncheckedVerdict(NotCheckedReason::NotYet));
}

void SatelliteCheck::PlayerStarted()
{
    EndRun();
    SetVerdict(UncheckedVerdict(NotCheckedReason::Streaming));
}

void SatelliteCheck::MeasuringStopped()
{
    EndRun();
    m_locked = false;
    SetVerdict(UncheckedVerdict(NotCheckedReason::NotYet));
}

void SatelliteCheck::CheckNow()
{
    if (!m_locked) {
        EndRun();
        SetVerdict(UncheckedVerdict(NotCheckedReason::NoLock));
        return;
    }
    Start();
}

void SatelliteCheck::Cancel()
{
    if (EndRun())
        SetVerdict(UncheckedVerdict(NotCheckedReason::Cancelled));
}

bool SatelliteCheck::EndRun()
{
    if (!m_running)
        return false;
    m_runner.Cancel(m_running);
    m_running.reset();
    return true;
}

void SatelliteCheck::SetVerdict(const SatelliteVerdict& verdict)
{
    if (verdict == m_verdict)
        return;
    m_verdict = verdict;
    emit verdictChanged(verdict);
}

void SatelliteCheck::Start()
{
    EndRun();
    if (m_streaming && m_streaming()) {
        SetVerdict(UncheckedVerdict(NotCheckedReason::Streaming));
        return;
    }
    RequestContext context = m_makeContext ? m_makeContext() : RequestContext();
    if (!context.Profile) {
        SetVerdict(UncheckedVerdict(NotCheckedReason::NoService));
        return;
    }
    // The verdict of the reading before does not hold for this one.
    SetVerdict(UncheckedVerdict(NotCheckedReason::NotYet));
    context.View = nullptr;

    Steps steps;
    steps.Context = context;
    steps.Limits = m_limits;
    steps.Check = this;
    steps.Database
        = [databases = m_databases](const RequestContext& request) -> std::shared_ptr<const Lamedb> {
        const QString key = ReceiverKey(*request.Profile);
        {
            const std::lock_guard lock(databases->Mutex);
            if (const auto found = databases->ByReceiver.find(key); found != databases->ByReceiver.end())
                return found->second;
        }
        LamedbFetch fetch = FetchLamedb(request);
        std::shared_ptr<const Lamedb> database
            = fetch.Database ? std::make_shared<const Lamedb>(std::move(*fetch.Database)) : nullptr;
        // A refusal or an answer that is no list holds for the session; a
        // failed transfer is tried again by the next check.
        const bool answered = fetch.Reply.Kind == ReplyKind::Ok || fetch.Reply.Kind == ReplyKind::Refused
            || fetch.Reply.Kind == ReplyKind::HttpError;
        if (answered && !(request.Cancel && request.Cancel->load())) {
            const std::lock_guard lock(databases->Mutex);
            databases->ByReceiver[key] = database;
        }
        return database;
    };
    m_running = m_runner.Start(
        [steps = std::move(steps)](const BackgroundRunner::Run& running) mutable {
            steps.Running = &running;
            steps.Context.Cancel = running.CancelFlag();
            steps.Execute();
        },
        [this](const BackgroundRunner::Run& ended) {
            if (m_running.get() == &ended)
                m_running.reset();
        });
}

} // namespace vantora
