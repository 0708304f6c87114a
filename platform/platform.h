#pragma once

#include <QString>
#include <QStringList>

#include <functional>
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

// Starts commands detached, never waiting for them. Tests install a recorder.
class ProcessStarter
{
public:
    virtual ~ProcessStarter() = default;
    virtual bool Start(const Command& command) = 0;
};

// Replaces the process starter (nullptr restores the real one).
void SetProcessStarter(ProcessStarter* starter);
// Starts the command through the current starter; false when it could not start.
bool StartDetached(const Command& command);

// The command that speaks `text` aloud, the text split at blanks into
// arguments; nullopt when the system has no speech program.
std::optional<Command> SpeechCommand(const QString& text);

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

// Arranges that `onTerminate` runs on the UI thread when the session or the
// system asks the program to end, or the user in the terminal that started it
// (SIGTERM, SIGHUP, SIGINT on Linux). On systems where such requests are
// refused by design this does nothing.
void InstallTerminationHandler(QObject* context, std::function<void()> onTerminate);

// True where the desktop's own quit request (application menu, Dock) must not
// end the program.
bool IgnoresSystemQuitRequests();

} // namespace vantora::platform
