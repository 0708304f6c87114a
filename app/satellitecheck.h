#pragma once

#include "measure/satelliteverdict.h"
#include "receiver/currentservice.h"
#include "receiver/receiverstream.h"
#include "receiver/requestcontext.h"
#include "support/backgroundrunner.h"

#include <QMetaType>
#include <QObject>

#include <functional>
#include <memory>

namespace vantora {

struct SignalReading;

// Whether the dish receives the satellite the receiver's current service is
// on: asks the receiver for its current service (what the user wants), takes
// a short look at the service's live stream (what the dish delivers) and
// decides; a wrong satellite is named from the receiver's channel database,
// read once per receiver and session. The work runs on the background runner;
// the verdict comes back on the UI thread.
//
// A check runs when the readings reach lock (each time from no lock to
// lock), once lock is there again after a change of receiver or channel, and
// on demand (CheckNow). One check at a time: a new trigger ends the running
// one and starts afresh, as the newest reading or channel is what counts.
// Never while the program itself streams to the player. A verdict belongs to
// the reading it was made for: a lock lost, a change of channel or receiver
// and a Stop clear it.
//
// Every member is called on the UI thread. The destructor ends a running
// check and waits for its thread.
class SatelliteCheck final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SatelliteCheck)

public:
    // The request context of the moment: the selected receiver (none when
    // nothing is selected) and the time-out. Its view is not used.
    using ContextSource = std::function<RequestContext()>;

    explicit SatelliteCheck(ContextSource makeContext, QObject* parent = nullptr);
    ~SatelliteCheck() override;

    // True while the program streams to the player (the tuner is taken);
    // called on the UI thread when a check would start.
    void SetStreamingState(std::function<bool()> streaming) { m_streaming = std::move(streaming); }
    // How much of the stream a check takes at most (tests).
    void SetStreamLimits(StreamLimits limits) { m_limits = limits; }

    // Every reading the main window shows, in order, of the receiver measured.
    void FollowReading(const SignalReading& reading);
    // Another receiver was chosen: a running check ends and nothing of it
    // arrives; the next lock checks the new one.
    void ReceiverChanged();
    // The receiver was switched to another channel: the verdict is cleared
    // and the next locked reading checks the new channel.
    void ChannelChanged();
    // The program started streaming to the player: not checked (Streaming).
    void PlayerStarted();
    // Measuring stopped: a running check ends, the verdict is cleared.
    void MeasuringStopped();
    // The "Check satellite" button and key: checks now, or says why not.
    void CheckNow();
    // Escape: ends a running check (verdict NotChecked, Cancelled).
    void Cancel();

    bool IsRunning() const { return m_running != nullptr; }
    const SatelliteVerdict& Verdict() const { return m_verdict; }

signals:
    // The verdict changed (a check ended, or it was cleared). UI thread.
    void verdictChanged(vantora::SatelliteVerdict verdict);
    // A check read the receiver's current service. UI thread.
    void currentServiceRead(vantora::CurrentService service);

private:
    struct Databases;
    struct Steps;

    void Start();
    // Ends the running check; nothing of it arrives any more.
    bool EndRun();
    void SetVerdict(const SatelliteVerdict& verdict);

    ContextSource m_makeContext;
    std::function<bool()> m_streaming;
    StreamLimits m_limits;
    std::shared_ptr<Databases> m_databases;
    BackgroundRunner::RunPtr m_running;
    bool m_locked = false;
    SatelliteVerdict m_verdict;
    // Last, so that it ends (and joins) first.
    BackgroundRunner m_runner;
};

} // namespace vantora

Q_DECLARE_METATYPE(vantora::SatelliteVerdict)
Q_DECLARE_METATYPE(vantora::CurrentService)
