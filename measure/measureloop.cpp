#include "measure/measureloop.h"

#include "core/sharedstate.h"
#include "core/userview.h"
#include "measure/receiverreport.h"
#include "measure/signalreading.h"
#include "measure/signalview.h"
#include "receiver/receiverclient.h"
#include "receiver/receiverurl.h"

#include <algorithm>
#include <limits>

namespace vantora {

namespace {

int ToShared(std::int64_t value)
{
    return int(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

PassOutcome MeasurePass(const RequestContext& context, SignalView* view)
{
    const ReceiverReply reply = RequestReceiver(context, QStringLiteral("web/signal"));
    const SignalReading reading = ReadSignalReply(reply, std::chrono::steady_clock::now());
    switch (reading.Form) {
    case AnswerForm::Failed:
        // No further request to a receiver that has just failed.
        ReportFailedReply(context, reply);
        return PassOutcome::Failed;
    case AnswerForm::EmptyBody:
        return PassOutcome::EmptyAnswer;
    case AnswerForm::NoService:
    case AnswerForm::Numbers:
        break;
    }

    Shared().SnrPercent.store(ToShared(reading.SnrPercent));
    if (view)
        view->ShowSignalReading(reading);
    // No dB value: no lock, or no answer at all. Show which channel the
    // receiver is on, so the user sees what is being measured.
    if (reading.SnrDb == 0)
        CurrentChannel(context);
    return PassOutcome::Shown;
}

MeasureLoop::MeasureLoop(SignalView* view, Pause pause)
    : m_view(view)
    , m_pause(std::move(pause))
{ }

MeasureLoop::~MeasureLoop()
{
    if (!m_thread.joinable())
        return;
    if (m_active.load()) {
        Shared().MeasureStop.store(1);
        WakeMeasurePause();
    }
    m_cancel->store(true);
    m_thread.join();
}

bool MeasureLoop::Start(const RequestContext& target)
{
    int idle = 0;
    if (!Shared().MeasureRunning.compare_exchange_strong(idle, 1))
        return false;
    // The previous loop has been through its stop path; only its thread may
    // not have ended yet.
    if (m_thread.joinable())
        m_thread.join();
    SetTarget(target);
    m_active.store(true);
    m_thread = std::thread([this] { Run(); });
    return true;
}

void MeasureLoop::SetTarget(const RequestContext& target)
{
    const std::lock_guard lock(m_targetMutex);
    m_target = target;
    m_target.Cancel = m_cancel;
}

RequestContext MeasureLoop::Target() const
{
    const std::lock_guard lock(m_targetMutex);
    return m_target;
}

void MeasureLoop::Run()
{
    for (;;) {
        const RequestContext context = Target();
        if (Shared().MeasureStop.load() != 0) {
            StopPath(context);
            return;
        }
        // Also after a failure: a cancelled request stops nothing by itself.
        m_pause(MeasurePass(context, m_view) == PassOutcome::EmptyAnswer ? EmptyAnswerPause : PassPause);
    }
}

void MeasureLoop::StopPath(const RequestContext& context)
{
    Shared().MeasureRunning.store(0);
    Shared().SnrPercent.store(0);
    // A receiver whose stored address was refused keeps the request's reason
    // in the status bar: nothing else would tell why measuring stopped.
    const bool addressRefused = context.Profile && BaseUrl(*context.Profile).isEmpty();
    if (context.View && !addressRefused)
        context.View->SetStatusText(QString());
    if (m_view)
        m_view->ClearSignalDisplay();
    m_active.store(false);
}

} // namespace vantora
