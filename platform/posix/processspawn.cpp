#include "platform/processspawn.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace vantora::platform {

namespace {

// A program ends on SIGTERM within this time, or is killed.
constexpr std::chrono::seconds EndGrace { 1 };

class SpawnedProcess final : public RunningProcess
{
public:
    SpawnedProcess(pid_t pid, std::function<void()> onEnded)
        : m_pid(pid)
        , m_watcher([this, onEnded = std::move(onEnded)] { Watch(onEnded); })
    { }

    ~SpawnedProcess() override
    {
        End();
        if (!Wait(EndGrace))
            Signal(SIGKILL);
        m_watcher.join();
    }

    SpawnedProcess(const SpawnedProcess&) = delete;
    SpawnedProcess& operator=(const SpawnedProcess&) = delete;

    bool Wait(std::chrono::milliseconds limit) override
    {
        std::unique_lock lock(m_mutex);
        return m_endedChanged.wait_for(lock, limit, [this] { return m_ended; });
    }

    void End() override { Signal(SIGTERM); }

private:
    void Signal(int signal)
    {
        // The pid stays ours until Watch has collected the exit status, which
        // it does only under this lock after setting m_ended: a signal never
        // reaches a stranger that got the pid again.
        const std::lock_guard lock(m_mutex);
        if (!m_ended)
            ::kill(m_pid, signal);
    }

    void Watch(const std::function<void()>& onEnded)
    {
        siginfo_t info {};
        while (::waitid(P_PID, id_t(m_pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) { }
        {
            const std::lock_guard lock(m_mutex);
            m_ended = true;
            ::waitpid(m_pid, nullptr, 0);
        }
        m_endedChanged.notify_all();
        if (onEnded)
            onEnded();
    }

    const pid_t m_pid;
    std::mutex m_mutex;
    std::condition_variable m_endedChanged;
    bool m_ended = false;
    std::thread m_watcher;
};

struct SpawnActions
{
    SpawnActions() { ::posix_spawn_file_actions_init(&actions); }
    ~SpawnActions() { ::posix_spawn_file_actions_destroy(&actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t actions;
};

struct SpawnAttributes
{
    SpawnAttributes() { ::posix_spawnattr_init(&attributes); }
    ~SpawnAttributes() { ::posix_spawnattr_destroy(&attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t attributes;
};

// Every descriptor above standard error is closed in the program: the
// transfers' connections and libcurl's wake-up pairs are not close-on-exec.
bool CloseDescriptorsAboveStderr(posix_spawn_file_actions_t& actions, short& flags)
{
#if defined(Q_OS_MACOS)
    // Only what the actions name is inherited.
    flags |= POSIX_SPAWN_CLOEXEC_DEFAULT;
    return ::posix_spawn_file_actions_addinherit_np(&actions, STDOUT_FILENO) == 0
        && ::posix_spawn_file_actions_addinherit_np(&actions, STDERR_FILENO) == 0;
#elif defined(__GLIBC__) && __GLIBC_PREREQ(2, 34)
    Q_UNUSED(flags);
    return ::posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1) == 0;
#else
#error "No way to keep this program's descriptors from the programs it starts"
#endif
}

// Starts `command`, in a session of its own with `newSession`; the pid, or -1.
pid_t Spawn(const Command& command, bool newSession)
{
    std::vector<QByteArray> words { QFile::encodeName(command.program) };
    for (const QString& argument : command.arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    // The program reads nothing of ours. It gets no signal blocked, whatever
    // the calling thread blocks, and SIGPIPE back, which the transfers here
    // may leave ignored.
    SpawnActions actions;
    ::posix_spawn_file_actions_addopen(&actions.actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    SpawnAttributes attributes;
    sigset_t none;
    sigemptyset(&none);
    ::posix_spawnattr_setsigmask(&attributes.attributes, &none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attributes.attributes, &defaults);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    // A player or browser left running is no child of the terminal that
    // started this program: Ctrl+C there does not end it.
    if (newSession)
        flags |= POSIX_SPAWN_SETSID;
    if (!CloseDescriptorsAboveStderr(actions.actions, flags))
        return -1;
    ::posix_spawnattr_setflags(&attributes.attributes, flags);

    pid_t pid = 0;
    if (::posix_spawnp(&pid, argv[0], &actions.actions, &attributes.attributes, argv.data(), environ) != 0)
        return -1;
    return pid;
}

} // namespace

std::unique_ptr<RunningProcess> SpawnProcess(const Command& command, std::function<void()> onEnded)
{
    const pid_t pid = Spawn(command, false);
    if (pid < 0)
        return nullptr;
    return std::make_unique<SpawnedProcess>(pid, std::move(onEnded));
}

bool SpawnDetached(const Command& command, std::function<void()> onEnded)
{
    const pid_t pid = Spawn(command, true);
    if (pid < 0)
        return false;
    // Nobody waits for it but this thread, which collects its exit status so
    // that it leaves no zombie, however long it runs.
    std::thread([pid, onEnded = std::move(onEnded)] {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) { }
        if (onEnded)
            onEnded();
    }).detach();
    return true;
}

} // namespace vantora::platform
