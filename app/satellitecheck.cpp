#include "app/satellitecheck.h"

#include "measure/alignmenttracker.h"
#include "measure/satellitedecision.h"
#include "measure/signalreading.h"
#include "measure/tsidentityreader.h"
#include "receiver/curltransfer.h"
#include "receiver/lamedb.h"
#include "ui/uithreadqueue.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <thread>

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

// What the check threads share with the object: the channel databases read
// this session, and whether the object still exists (UI thread only).
struct SatelliteCheck::Core
{
    std::mutex Mutex;
    // Null: the receiver refused its database; the check goes on without it.
    std::map<QString, std::shared_ptr<const Lamedb>> Databases;
    bool Alive = true;
};

struct SatelliteCheck::Run
{
    std::shared_ptr<std::atomic<bool>> Cancel = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> Ended { false };
    std::thread Thread;
};

// The steps of one check, on its own thread. Hand passes work to the UI
// thread, where it is dropped once the check was ended.
struct SatelliteCheck::Steps
{
    RequestContext Context;
    StreamLimits Limits;
    std::function<std::shared_ptr<const Lamedb>(const RequestContext&)> Database;
    std::function<void(std::function<void(SatelliteCheck&)>)> Hand;

    bool Cancelled() const { return Context.Cancel->load(); }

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
    , m_core(std::make_shared<Core>())
{
    qRegisterMetaType<SatelliteVerdict>();
    qRegisterMetaType<CurrentService>();
    // Made here, on the UI thread, before any check hands something over.
    ApplicationUiQueue();
}

SatelliteCheck::~SatelliteCheck()
{
    m_core->Alive = false;
    for (const std::shared_ptr<Run>& run : m_runs)
        run->Cancel->store(true);
    WakeTransfers();
    for (const std::shared_ptr<Run>& run : m_runs)
        run->Thread.join();
}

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
    m_running->Cancel->store(true);
    WakeTransfers();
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
    Reap();
    auto run = std::make_shared<Run>();
    m_running = run;
    m_runs.push_back(run);
    context.View = nullptr;
    context.Cancel = run->Cancel;

    Steps steps;
    steps.Context = context;
    steps.Limits = m_limits;
    steps.Database = [core = m_core](const RequestContext& request) -> std::shared_ptr<const Lamedb> {
        const QString key = ReceiverKey(*request.Profile);
        {
            const std::lock_guard lock(core->Mutex);
            if (const auto found = core->Databases.find(key); found != core->Databases.end())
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
            const std::lock_guard lock(core->Mutex);
            core->Databases[key] = database;
        }
        return database;
    };
    std::weak_ptr<Run> weakRun = run;
    steps.Hand = [this, core = std::weak_ptr<Core>(m_core), weakRun, cancel = run->Cancel](
                     std::function<void(SatelliteCheck&)> work) {
        ApplicationUiQueue().Run([this, core, weakRun, cancel, work = std::move(work)] {
            // Looked at on the UI thread, where checks are ended: nothing of
            // an ended check, or of a receiver no longer chosen, arrives.
            const std::shared_ptr<Core> live = core.lock();
            if (!live || !live->Alive || cancel->load())
                return;
            work(*this);
        });
    };
    run->Thread = std::thread([steps = std::move(steps), run]() mutable {
        steps.Execute();
        steps.Hand([run](SatelliteCheck& check) {
            if (check.m_running == run)
                check.m_running.reset();
        });
        run->Ended.store(true);
    });
}

void SatelliteCheck::Reap()
{
    const auto ended
        = std::partition(m_runs.begin(), m_runs.end(), [](const auto& run) { return !run->Ended.load(); });
    for (auto run = ended; run != m_runs.end(); ++run)
        (*run)->Thread.join();
    m_runs.erase(ended, m_runs.end());
}

} // namespace vantora
