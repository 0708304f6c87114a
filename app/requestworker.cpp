#include "app/requestworker.h"

#include "core/userview.h"
#include "receiver/curltransfer.h"
#include "ui/uithreadqueue.h"

#include <algorithm>

namespace vantora {

struct RequestWorker::Run
{
    std::shared_ptr<std::atomic<bool>> Cancel = std::make_shared<std::atomic<bool>>(false);
    std::atomic<bool> Ended { false };
    std::thread Thread;
};

// What the runs' hand-overs to the UI thread may still find after the worker
// has gone: UI thread only.
struct RequestWorker::Core
{
    bool Alive = true;
    // The same for the runs' views.
    std::shared_ptr<bool> AliveFlag = std::make_shared<bool>(true);
    std::array<std::shared_ptr<Run>, RequestActionCount> Pending;
};

namespace {

// The view a run reports to: status texts and the Connect caption go to the
// UI thread in order and are dropped once the run is cancelled; message
// boxes, questions and file requesters are shown on the UI thread while the
// run waits for them.
class RunView final : public UserView
{
public:
    RunView(
        UserView& target, std::shared_ptr<const std::atomic<bool>> cancel, std::shared_ptr<const bool> alive)
        : m_target(target)
        , m_cancel(std::move(cancel))
        , m_alive(std::move(alive))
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
    // UI thread only, like the writers of what it reads.
    bool Live() const { return !m_cancel->load() && *m_alive; }

    void Pass(std::function<void(UserView&)> show)
    {
        ApplicationUiQueue().Run(
            [target = &m_target, cancel = m_cancel, alive = m_alive, show = std::move(show)] {
                // Looked at on the UI thread, where runs are cancelled and the
                // worker ends: nothing of a cancelled run reaches the window.
                if (!cancel->load() && *alive)
                    show(*target);
            });
    }
    void Ask(const std::function<void()>& show)
    {
        RunOnUiThreadAndWait(
            [&] {
                if (Live())
                    show();
            },
            m_cancel.get());
    }

    UserView& m_target;
    std::shared_ptr<const std::atomic<bool>> m_cancel;
    std::shared_ptr<const bool> m_alive;
};

} // namespace

RequestWorker::RequestWorker(UserView& view)
    : m_view(view)
    , m_core(std::make_shared<Core>())
{
    // Made here, on the UI thread, before any run hands something over.
    ApplicationUiQueue();
}

RequestWorker::~RequestWorker()
{
    m_core->Alive = false;
    *m_core->AliveFlag = false;
    m_core->Pending = {};
    for (const std::shared_ptr<Run>& run : m_runs)
        run->Cancel->store(true);
    WakeTransfers();
    for (const std::shared_ptr<Run>& run : m_runs)
        run->Thread.join();
}

bool RequestWorker::Start(
    RequestAction action, RequestContext context, Script script, std::function<void()> finished)
{
    std::shared_ptr<Run>& slot = m_core->Pending.at(std::size_t(action));
    if (slot)
        return false;
    Reap();
    auto run = std::make_shared<Run>();
    slot = run;
    m_runs.push_back(run);
    std::shared_ptr<const bool> alive = m_core->AliveFlag;
    run->Thread = std::thread(
        [this, action, run, context = std::move(context), script = std::move(script),
            finished = std::move(finished), core = std::weak_ptr<Core>(m_core), alive]() mutable {
            RunView view(m_view, run->Cancel, alive);
            context.View = &view;
            context.Cancel = run->Cancel;
            script(context);
            ApplicationUiQueue().Run([core, action, run, finished = std::move(finished)] {
                const std::shared_ptr<Core> live = core.lock();
                if (!live || !live->Alive || run->Cancel->load())
                    return;
                if (live->Pending.at(std::size_t(action)) == run)
                    live->Pending.at(std::size_t(action)).reset();
                if (finished)
                    finished();
            });
            run->Ended.store(true);
        });
    return true;
}

bool RequestWorker::IsPending(RequestAction action) const
{
    return m_core->Pending.at(std::size_t(action)) != nullptr;
}

bool RequestWorker::AnyPending() const
{
    return std::any_of(
        m_core->Pending.begin(), m_core->Pending.end(), [](const auto& run) { return run != nullptr; });
}

void RequestWorker::Cancel(RequestAction action)
{
    std::shared_ptr<Run>& slot = m_core->Pending.at(std::size_t(action));
    if (!slot)
        return;
    slot->Cancel->store(true);
    WakeTransfers();
    slot.reset();
}

void RequestWorker::CancelAll()
{
    for (std::size_t action = 0; action < RequestActionCount; ++action)
        Cancel(RequestAction(action));
}

void RequestWorker::Reap()
{
    const auto ended
        = std::partition(m_runs.begin(), m_runs.end(), [](const auto& run) { return !run->Ended.load(); });
    for (auto run = ended; run != m_runs.end(); ++run)
        (*run)->Thread.join();
    m_runs.erase(ended, m_runs.end());
}

} // namespace vantora
