#include "dishterminal.h"

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>

namespace receiversim {

namespace {

// What the signal handlers need to give the terminal back; set before they
// are installed.
int g_fd = -1;
termios g_saved {};
termios g_keys {};

constexpr int EndingSignals[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };

void Restore()
{
    tcsetattr(g_fd, TCSANOW, &g_saved);
}

void Install(int signal, void (*handler)(int))
{
    struct sigaction action
    {
    };
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

void OnEndingSignal(int signal)
{
    Restore();
    Install(signal, SIG_DFL);
    raise(signal);
}

// Ctrl+Z: the shell gets its terminal back as it was, and key-by-key mode
// returns with the process.
void OnStop(int)
{
    Restore();
    Install(SIGTSTP, SIG_DFL);
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGTSTP);
    sigprocmask(SIG_UNBLOCK, &stop, nullptr);
    raise(SIGTSTP);
    // Continued.
    tcsetattr(g_fd, TCSANOW, &g_keys);
    Install(SIGTSTP, OnStop);
}

} // namespace

DishTerminal::DishTerminal()
{
    const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    if (!isatty(fd) || tcgetattr(fd, &g_saved) != 0) {
        close(fd);
        return;
    }
    g_keys = g_saved;
    // Output processing stays on, so the program's own lines still start at
    // the left edge.
    g_keys.c_lflag &= ~tcflag_t(ICANON | ECHO);
    g_keys.c_cc[VMIN] = 1;
    g_keys.c_cc[VTIME] = 0;
    g_fd = fd;
    for (const int signal : EndingSignals)
        Install(signal, OnEndingSignal);
    Install(SIGTSTP, OnStop);
    if (tcsetattr(fd, TCSANOW, &g_keys) != 0) {
        for (const int signal : EndingSignals)
            Install(signal, SIG_DFL);
        Install(SIGTSTP, SIG_DFL);
        g_fd = -1;
        close(fd);
        return;
    }
    m_fd = fd;
}

DishTerminal::~DishTerminal()
{
    if (m_fd < 0)
        return;
    Restore();
    for (const int signal : EndingSignals)
        Install(signal, SIG_DFL);
    Install(SIGTSTP, SIG_DFL);
    close(m_fd);
    g_fd = -1;
}

void DishTerminal::Write(std::string_view text) const
{
    while (m_fd >= 0 && !text.empty()) {
        const ssize_t written = write(m_fd, text.data(), text.size());
        if (written <= 0)
            return;
        text.remove_prefix(static_cast<std::size_t>(written));
    }
}

} // namespace receiversim
