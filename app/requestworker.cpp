#include "app/requestworker.h"

#include "core/userview.h"
#include "support/uithreadqueue.h"

#include <algorithm>

namespace vantora {

namespace {

// The view a run reports to: status texts and the Connect caption go to the
// UI thread in order and are dropped once the run is cancelled; message
// boxes, questions and file requesters are shown on the UI thread while the
// run waits for them.
class RunView final : public UserView
{
public:
    RunView(UserView& target, const BackgroundRunner::Run& run)
        : m_target(target)
        , m_run(run)
    { }

    void SetStatusText(const QString& text) override
    {
        Pass([text](UserView& view) { view.SetStatusText(text); });
    }
    void ShowConnectCaption() override
    {
        Pass([](UserView& view) { view.ShowConnectCaption(); });
    }
    void ShowMessage(const QString& text, MessageIcon icon) override
    {
        Ask([&] { m_target.ShowMessage(text, icon); });
    }
    void ShowTitledMessage(const QString& title, const QString& text, MessageIcon icon) override
    {
        Ask([&] { m_target.ShowTitledMessage(title, text, icon); });
    }
    bool AskQuestion(const QString& text, MessageIcon icon) override
    {
        bool yes = false;
        Ask([&] { yes = m_target.AskQuestion(text, icon); });
        return yes;
    }
    QString ChooseFile(const QString& title, const QString& directory, const QString& filter) override
    {
        QString chosen;
        Ask([&] { chosen = m_target.ChooseFile(title, directory, filter); });
        return chosen;
    }
    QString ChooseSaveFile(const QString& title, const QString& proposedPath, const QString& filter) override
    {
        QString chosen;
        Ask([&] { chosen = m_target.ChooseSaveFile(title, proposedPath, filter); });
        return chosen;
    }

private:
    void Pass(std::function<void(UserView&)> show)
    {
        m_run.Hand([target = &m_target, show = std::move(show)] { show(*target); });
    }
    void Ask(const std::function<void()>& show)
    {
        RunOnUiThreadAndWait(
            [&] {
                if (m_run.Live())
                    show();
            },
            m_run.CancelFlag().get());
    }

    UserView& m_target;
    const BackgroundRunner::Run& m_run;
};

} // namespace

RequestWorker::RequestWorker(UserView& view)
    : m_view(view)
{ }

RequestWorker::~RequestWorker() = default;

bool RequestWorker::Start(
    RequestAction action, RequestContext context, Script script, std::function<void()> finished)
{
    BackgroundRunner::RunPtr& slot = m_pending.at(std::size_t(action));
    if (slot)
        return false;
    // The run's own end clears its slot; a cancelled run's slot was cleared
    // on the cancel and may hold a newer run by now.
    slot = m_runner.Start(
        [this, context = std::move(context), script = std::move(script)](
            const BackgroundRunner::Run& running) mutable {
            RunView view(m_view, running);
            context.View = &view;
            context.Cancel = running.CancelFlag();
            script(context);
        },
        [this, action, finished = std::move(finished)](const BackgroundRunner::Run& ended) {
            BackgroundRunner::RunPtr& pending = m_pending.at(std::size_t(action));
            if (pending.get() == &ended)
                pending.reset();
            if (finished)
                finished();
        });
    return true;
}

bool RequestWorker::IsPending(RequestAction action) const
{
    return m_pending.at(std::size_t(action)) != nullptr;
}

bool RequestWorker::AnyPending() const
{
    return std::any_of(m_pending.begin(), m_pending.end(), [](const auto& run) { return run != nullptr; });
}

void RequestWorker::Cancel(RequestAction action)
{
    BackgroundRunner::RunPtr& slot = m_pending.at(std::size_t(action));
    if (!slot)
        return;
    m_runner.Cancel(slot);
    slot.reset();
}

void RequestWorker::CancelAll()
{
    for (std::size_t action = 0; action < RequestActionCount; ++action)
        Cancel(RequestAction(action));
}

} // namespace vantora
