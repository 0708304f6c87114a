#pragma once

#include "measure/installationreport.h"
#include "receiver/receiverstream.h"
#include "receiver/requestcontext.h"
#include "support/backgroundrunner.h"

#include <QMetaType>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vantora {

struct SignalReading;

// "Check installation": zaps the receiver to one service in each
// band/polarisation quarter of its current satellite, waits for lock, takes
// the median of the dB readings the measuring loop shows, checks that the
// stream is the chosen transponder's, and zaps back to the service tuned
// before. The result is an InstallationReport.
//
// The steps run on the background runner, in order, as the receiver does them
// one after the other; the readings they wait for are the ones the main
// window shows, handed in on the UI thread (FollowReading), so the check
// puts no polling of its own beside the measuring loop's. Progress and the
// report come back on the UI thread.
//
// Every member is called on the UI thread. The destructor ends a running
// check without zapping back and waits for its thread.
class InstallationCheck final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstallationCheck)

public:
    using ContextSource = std::function<RequestContext()>;
    // The place set in the options, when one is.
    using PlaceSource = std::function<std::optional<std::pair<double, double>>()>;

    enum class Step { Zapping, WaitingForLock, Measuring, CheckingStream, ZappingBack };
    Q_ENUM(Step)

    struct Timings
    {
        std::chrono::milliseconds LockWait { 8000 };
        std::chrono::milliseconds Sampling { 3000 };
        StreamLimits Stream;
    };

    InstallationCheck(ContextSource makeContext, PlaceSource place, QObject* parent = nullptr);
    ~InstallationCheck() override;

    void SetTimings(const Timings& timings) { m_timings = timings; }

    // Starts a check, or says why not (refused): no receiver measured, or
    // (from the thread, before any zap) no channel list.
    void Start();
    // Ends a running check; it zaps back and reports what it measured.
    void Cancel();
    // The program is closing: ends a running check and waits at most `limit`
    // for its zap back, so that the receiver is not left on a test channel;
    // then gives up on it. True when nothing was left running. Nothing of the
    // check reaches the windows any more.
    bool EndBeforeExit(std::chrono::milliseconds limit);
    // True while the program streams to the player (the tuner is taken).
    void SetStreamingState(std::function<bool()> streaming) { m_streaming = std::move(streaming); }
    // Every reading the main window shows, in order.
    void FollowReading(const SignalReading& reading);
    // Measuring stopped, or another receiver was chosen: a running check ends
    // as on Cancel (it zaps back on the receiver it checked).
    void MeasuringStopped();

    bool IsRunning() const { return m_running != nullptr; }

signals:
    void started();
    // `number` counts from 1 up to `count`, the quarters that have a
    // transponder; `circular` names the quarters left and right.
    void progressed(vantora::Quarter quarter, bool circular, int number, int count,
        vantora::InstallationCheck::Step step);
    // One quarter measured.
    void quarterDone(vantora::QuarterResult result, bool circular);
    // Why the check did not start or could not go on (a text of the table).
    void refused(QString message);
    // The check ended (also on Cancel) and zapped back.
    void finished(vantora::InstallationReport report);
    // After finished or refused: nothing runs any more.
    void ended();

private:
    struct Measuring;
    struct Steps;

    // Ends the measuring of the running check; `abort` also its zap back,
    // and nothing of it arrives any more.
    void Stop(bool abort);

    ContextSource m_makeContext;
    PlaceSource m_place;
    std::function<bool()> m_streaming;
    Timings m_timings;
    // The running check, and what it shares with the UI thread.
    BackgroundRunner::RunPtr m_running;
    std::shared_ptr<Measuring> m_measured;
    bool m_measuring = false;
    // Last, so that it ends (and joins) first.
    BackgroundRunner m_runner;
};

} // namespace vantora

Q_DECLARE_METATYPE(vantora::InstallationReport)
Q_DECLARE_METATYPE(vantora::QuarterResult)
