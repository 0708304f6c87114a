#include "measure/measureloop.h"

#include "core/sharedstate.h"
#include "core/userview.h"
#include "i18n/texts.h"
#include "measure/receiverreport.h"
#include "measure/signalreading.h"
#include "measure/signalview.h"
#include "receiver/curltransfer.h"
#include "receiver/receiverclient.h"
#include "receiver/receiverstate.h"
#include "receiver/receiverurl.h"

#include <algorithm>
#include <limits>

namespace vantora {

PassOutcome MeasurePass(const RequestContext& context, SignalView* view, ReceiverReply* failed,
    bool showChannelLine, bool clearStatus)
{
    const ReceiverReply reply = RequestReceiver(context, QStringLiteral("web/signal"));
    const SignalReading reading = ReadSignalReply(reply, std::chrono::steady_clock::now());
    switch (reading.Form) {
    case AnswerForm::Failed:
        if (failed)
            *failed = reply;
        return PassOutcome::Failed;
    case AnswerForm::EmptyBody:
    case AnswerForm::NoService:
    case AnswerForm::Numbers:
        break;
    }
    if (clearStatus)
        ShowStatus(context, QString());
    if (reading.Form == AnswerForm::EmptyBody)
        return PassOutcome::EmptyAnswer;

    if (view)
        view->ShowSignalReading(reading);
    if (reading.SnrDb != 0)
        return PassOutcome::Shown;
    // No dB value: no lock, or no answer at all. Show which channel the
    // receiver is on, so the user sees what is being measured.
    const ReceiverReply channel = RequestReceiver(context, QStringLiteral("web/subservices"));
    if (!channel.IsOk()) {
        if (failed)
            *failed = channel;
        return PassOutcome::Failed;
    }
    const ProbeOutcome outcome = DecideProbe(channel, std::nullopt, false);
    if (showChannelLine && !outcome.Playback)
        ShowStatus(context, Text(TextCurrentChannel) + outcome.ChannelName);
    return PassOutcome::Shown;
}

// What one pass shows, handed over in order and dropped on the way once the
// pass's receiver is no longer the one measured. Lives on the loop's thread
// for one pass; what it hands over holds no reference to it.
class MeasureLoop::PassView final : public UserView, public SignalView
{
public:
    PassView(const MeasureLoop& loop, const RequestContext& target)
        : m_loop(loop)
        , m_status(target.View)
        , m_dropped(target.Cancel)
    { }

    bool HasStatus() const { return m_status != nullptr; }

    void SetStatusText(const QString& text) override
    {
        if (m_status)
            m_loop.HandOver(m_dropped, [view = m_status, text] { view->SetStatusText(text); });
    }
    void ShowConnectCaption() override
    {
        if (m_status)
            m_loop.HandOver(m_dropped, [view = m_status] { view->ShowConnectCaption(); });
    }
    // A pass neither asks nor shows boxes.
    void ShowMessage(const QString&, MessageIcon) override { }
    void ShowTitledMessage(const QString&, const QString&, MessageIcon) override { }
    bool AskQuestion(const QString&, MessageIcon) override { return false; }
    QString ChooseFile(const QString&, const QString&, const QString&) override { return QString(); }
    QString ChooseSaveFile(const QString&, const QString&, const QString&) override { return QString(); }

    void ShowSignalReading(const SignalReading& reading) override
    {
        m_loop.HandOver(m_dropped, [view = m_loop.m_view, reading] {
            // Published with the display, so the speech never says a value of
            // a receiver that is no longer measured, nor one outside 0 … 100.
            Shared().SnrPercent.store(SpokenPercent(reading));
            if (view)
                view->ShowSignalReading(reading);
        });
    }
    void ClearSignalDisplay() override
    {
        m_loop.HandOver(m_dropped, [view = m_loop.m_view] {
            if (view)
                view->ClearSignalDisplay();
        });
    }
    void TellNoAnswer(const NoAnswer& failed)
    {
        if (m_loop.m_noAnswer)
            m_loop.HandOver(m_dropped, [handler = m_loop.m_noAnswer, failed] { handler(failed); });
    }

private:
    const MeasureLoop& m_loop;
    UserView* m_status;
    std::shared_ptr<const std::atomic<bool>> m_dropped;
};

MeasureLoop::MeasureLoop(SignalView* view, Pause pause)
    : m_view(view)
    , m_pause(std::move(pause))
{ }

MeasureLoop::~MeasureLoop()
{
    if (m_thread.joinable()) {
        if (m_active.load()) {
            Shared().MeasureStop.store(1);
            WakeMeasurePause();
        }
        CancelPass();
        m_thread.join();
    }
    m_alive->store(false);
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
    {
        const std::lock_guard lock(m_targetMutex);
        m_cancel = std::make_shared<std::atomic<bool>>(false);
    }
    SetTarget(target);
    m_stopClearsStatus.store(false);
    m_active.store(true);
    m_thread = std::thread([this] { Run(); });
    return true;
}

void MeasureLoop::CancelPass()
{
    m_stopClearsStatus.store(true);
    const std::lock_guard lock(m_targetMutex);
    m_cancel->store(true);
    WakeTransfers();
}

void MeasureLoop::SetTarget(const RequestContext& target)
{
    const std::lock_guard lock(m_targetMutex);
    m_target = target;
    m_target.Cancel = m_cancel;
}

void MeasureLoop::ChangeTarget(const RequestContext& target)
{
    {
        const std::lock_guard lock(m_targetMutex);
        m_cancel->store(true);
        WakeTransfers();
        m_cancel = std::make_shared<std::atomic<bool>>(false);
        m_target = target;
        m_target.Cancel = m_cancel;
    }
    if (m_active.load())
        Shared().SnrPercent.store(0);
}

RequestContext MeasureLoop::Target() const
{
    const std::lock_guard lock(m_targetMutex);
    return m_target;
}

std::chrono::milliseconds MeasureLoop::RetryPause(int failures)
{
    std::chrono::milliseconds pause = PassPause;
    for (int i = 1; i < failures && pause < MaxRetryPause; ++i)
        pause *= 2;
    return std::min(pause, MaxRetryPause);
}

void MeasureLoop::HandOver(std::shared_ptr<const std::atomic<bool>> dropped, std::function<void()> show) const
{
    m_handover([alive = m_alive, dropped = std::move(dropped), show = std::move(show)] {
        if (alive->load() && !(dropped && dropped->load()))
            show();
    });
}

namespace {

bool Dropped(const RequestContext& target)
{
    return target.Cancel && target.Cancel->load();
}

} // namespace

void MeasureLoop::Run()
{
    using Clock = std::chrono::steady_clock;
    Clock::time_point lastAnswer = Clock::now();
    int failures = 0;
    // Which receiver the passes ask: a new one has not failed yet.
    std::shared_ptr<const std::atomic<bool>> measured;
    for (;;) {
        const RequestContext target = Target();
        if (target.Cancel != measured) {
            measured = target.Cancel;
            lastAnswer = Clock::now();
            failures = 0;
            m_failing.store(false);
        }
        if (Shared().MeasureStop.load() != 0) {
            StopPath(target);
            return;
        }
        PassView view(*this, target);
        RequestContext context = target;
        if (context.View)
            context.View = &view;
        ReceiverReply failed;
        const PassOutcome outcome = MeasurePass(
            context, &view, &failed, !m_channelLineHeld.load(), failures > 0 && m_reconnect.load());
        if (outcome != PassOutcome::Failed) {
            lastAnswer = Clock::now();
            failures = 0;
            m_failing.store(false);
            m_pause(outcome == PassOutcome::EmptyAnswer ? EmptyAnswerPause : PassPause);
            continue;
        }
        // A request of a receiver no longer measured: the next one asks the
        // new receiver at once.
        if (Dropped(target)) {
            // Dropped without another receiver: a Stop, whose pause is short.
            if (Target().Cancel == target.Cancel)
                m_pause(PassPause);
            continue;
        }
        // A cancelled request stops nothing by itself: it belongs to a loop
        // or program that is ending.
        if (failed.Kind == ReplyKind::Cancelled) {
            m_pause(PassPause);
            continue;
        }
        if (const std::optional<std::chrono::milliseconds> pause
            = RideOut(target, view, failed, lastAnswer, ++failures)) {
            m_pause(*pause);
            continue;
        }
        if (StopUnlessDropped(target))
            StopMeasuring(context.View);
    }
}

std::optional<std::chrono::milliseconds> MeasureLoop::RideOut(const RequestContext& target, PassView& view,
    const ReceiverReply& failed, std::chrono::steady_clock::time_point lastAnswer, int failures)
{
    const auto now = std::chrono::steady_clock::now();
    const QString reason = FailureStatusText(failed);
    if (!m_reconnect.load()) {
        // The reason stays: a failure must not look like a Stop.
        if (!reason.isEmpty())
            view.SetStatusText(reason);
        return std::nullopt;
    }
    m_failing.store(true);
    if (view.HasStatus()) {
        const QString name = target.Profile ? target.Profile->Name : QString();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now - lastAnswer).count();
        // One arg() for both: a name holding "%1" stays as it is.
        QString line = Text(TextNoAnswerRetrying).arg(name, QString::number(seconds));
        if (!reason.isEmpty())
            line += QStringLiteral("   (") + reason + u')';
        view.SetStatusText(line);
    }
    view.TellNoAnswer(NoAnswer { ReadSignalReply(failed, now), now - lastAnswer });
    return RetryPause(failures);
}

bool MeasureLoop::StopUnlessDropped(const RequestContext& target)
{
    // Under the lock ChangeTarget takes: either the receiver changed first and
    // its failure is not this one's to act on, or the stop came first.
    const std::lock_guard lock(m_targetMutex);
    if (Dropped(target))
        return false;
    Shared().MeasureStop.store(1);
    return true;
}

void MeasureLoop::StopPath(const RequestContext& context)
{
    Shared().MeasureRunning.store(0);
    Shared().SnrPercent.store(0);
    m_failing.store(false);
    // Only a Stop empties the status bar: a failure, the loop's own or that
    // of another request, leaves its reason there, and so does a receiver
    // whose stored address was refused.
    const bool addressRefused = context.Profile && BaseUrl(*context.Profile).isEmpty();
    const bool clearStatus = m_stopClearsStatus.load() && !addressRefused;
    HandOver(nullptr, [status = context.View, view = m_view, clearStatus] {
        // After any reading still waiting to be shown.
        Shared().SnrPercent.store(0);
        if (status && clearStatus)
            status->SetStatusText(QString());
        if (view)
            view->ClearSignalDisplay();
    });
    m_active.store(false);
}

} // namespace vantora
