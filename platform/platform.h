#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QObject;

namespace vantora::platform {

// A program and its arguments. Programs are always started from an argument
// list, never through a shell.
struct Command
{
    QString program;
    QStringList arguments;
    friend bool operator==(const Command&, const Command&) = default;
};

// A started program with a handle kept on it. Every member may be called from
// any thread, also while another thread waits.
class RunningProcess
{
public:
    // Ends the program if it still runs and waits until it has.
    virtual ~RunningProcess() = default;
    // Waits at most `limit` (zero: not at all); true once the program has ended.
    virtual bool Wait(std::chrono::milliseconds limit) = 0;
    // Asks the program to end now; returns at once. Nothing once it has ended.
    virtual void End() = 0;
};

// Starts commands. Tests install a recorder.
class ProcessStarter
{
public:
    virtual ~ProcessStarter() = default;
    // Starts the command detached, never waiting for it.
    virtual bool Start(const Command& command) = 0;
    // Starts the command detached; `onEnded` runs on a thread of its own once
    // the program has ended, also after this program stopped caring. By
    // default the command goes to Start and is taken to run on.
    virtual bool StartWatched(const Command& command, std::function<void()> onEnded);
    // Starts the command with a handle on it; `onEnded`, when given, runs on a
    // thread of its own once the program has ended. nullptr when it could not
    // start. By default the command goes to Start and the handle is on a
    // program that has already ended.
    virtual std::unique_ptr<RunningProcess> StartAttached(
        const Command& command, std::function<void()> onEnded);
};

// Replaces the process starter (nullptr restores the real one).
void SetProcessStarter(ProcessStarter* starter);
// Starts the command through the current starter; false when it could not start.
bool StartDetached(const Command& command);
// StartDetached, telling `onEnded` (on a thread of its own) when the program ends.
bool StartDetachedWatched(const Command& command, std::function<void()> onEnded);
// Starts the command through the current starter with a handle on it; nullptr
// when it could not start.
std::unique_ptr<RunningProcess> StartAttached(const Command& command, std::function<void()> onEnded = {});

// The command that speaks `text` aloud, nothing of the text taken for an
// option; nullopt when the system has no speech program. `language` (an ISO
// 639-1 code such as "de") picks that language's voice where the speech
// program has one; empty: the program's own default voice.
std::optional<Command> SpeechCommand(const QString& text, const QString& language = QString());

// The command that hands a web address to the desktop's default application.
Command OpenUrlCommand(const QString& url);

// The command that plays `url` in the VLC found at `vlcPath`.
Command VlcCommand(const QString& vlcPath, const QString& url);

// Where the file requester for VLC starts and which files it proposes.
QString VlcSearchDirectory();
QString VlcSearchFilter();

// Empty when a window can be shown; otherwise one sentence for the user saying
// why not and what to do instead.
QString DisplayProblem();

// The folder of the running program file, links resolved; usable before the
// application object exists. Empty when the system does not say.
QString ExecutableFolder();

// Arranges that `onTerminate` runs on the UI thread when the session or the
// system asks the program to end, or the user in the terminal that started it
// (SIGTERM, SIGHUP, SIGINT on Linux). On systems where such requests are
// refused by design this does nothing.
void InstallTerminationHandler(QObject* context, std::function<void()> onTerminate);

// True where the desktop's own quit request (application menu, Dock) must not
// end the program.
bool IgnoresSystemQuitRequests();

// False where no desktop can show the program's menu bar in a place of its
// own (a global menu): on Linux without a session message bus, where merely
// asking would start one first and hold the first window back for it.
bool DesktopMayShowMenuBar();

enum class OperatingSystem { Linux, MacOS, Other };

// The system this build is for.
OperatingSystem CurrentOperatingSystem();

} // namespace vantora::platform
