// Plays the shell for the substitute receiver's demo dish: runs
// "receiver-sim --keys" as a job on a terminal of its own, started in the
// foreground or with "&", then Ctrl+Z, "bg", a key typed while it runs in the
// background, "fg" and the end, and prints one line per step saying whether
// the job was stopped and whether the terminal echoes (no echo: the demo has
// it in key-by-key mode).
//
//   dishjob <receiver-sim> fg|bg

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace {

int g_slave = -1;
pid_t g_job = -1;

bool Echoes()
{
    termios mode {};
    return tcgetattr(g_slave, &mode) == 0 && (mode.c_lflag & ECHO) != 0;
}

// The job's main thread: 'S' while it waits, 'T' while it is stopped.
char State()
{
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", int(g_job));
    FILE* file = fopen(path, "r");
    if (!file)
        return '?';
    char line[512] = {};
    const size_t got = fread(line, 1, sizeof line - 1, file);
    fclose(file);
    const char* close = strrchr(line, ')');
    return got > 0 && close && close[1] == ' ' ? close[2] : '?';
}

// Whether the job has the terminal open yet.
bool HoldsTerminal()
{
    char dir[64];
    snprintf(dir, sizeof dir, "/proc/%d/fd/", int(g_job));
    for (int fd = 3; fd < 64; ++fd) {
        char link[80];
        char target[256] = {};
        snprintf(link, sizeof link, "%s%d", dir, fd);
        if (readlink(link, target, sizeof target - 1) > 0
            && (strncmp(target, "/dev/pts/", 9) == 0 || strcmp(target, "/dev/tty") == 0))
            return true;
    }
    return false;
}

// Waits until the job is stopped (its signal's name) or waits in its loop
// holding the terminal ("running"), at most ten seconds.
std::string Settle()
{
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        if (waitpid(g_job, &status, WUNTRACED | WNOHANG) == g_job) {
            if (WIFSTOPPED(status))
                return std::string("stopped by ") + sigabbrev_np(WSTOPSIG(status));
            return "ended";
        }
        if (State() == 'S' && HoldsTerminal())
            return "running";
        poll(nullptr, 0, 10);
    }
    return "undecided";
}

void Report(const char* step, const std::string& state)
{
    printf("%s: %s, %s\n", step, state.c_str(), Echoes() ? "echo" : "keys");
    fflush(stdout);
}

void Foreground(pid_t group)
{
    tcsetpgrp(g_slave, group);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const bool background = strcmp(argv[2], "bg") == 0;
    // The shell's part: a session with the terminal, and a say over whose
    // group has it without being stopped for that.
    signal(SIGTTOU, SIG_IGN);
    const int master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || setsid() < 0)
        return 3;
    g_slave = open(ptsname(master), O_RDWR);
    if (g_slave < 0 || ioctl(g_slave, TIOCSCTTY, 0) != 0)
        return 4;
    int input[2];
    if (pipe(input) != 0)
        return 5;

    g_job = fork();
    if (g_job == 0) {
        setpgid(0, 0);
        if (!background)
            tcsetpgrp(g_slave, getpid());
        signal(SIGTTOU, SIG_DFL);
        dup2(input[0], STDIN_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        for (const int fd : { input[0], input[1], null, master, g_slave })
            close(fd);
        execl(argv[1], argv[1], "--keys", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(input[0]);
    setpgid(g_job, g_job);
    if (!background)
        Foreground(g_job);

    std::string state = Settle();
    Report(background ? "started with &" : "started", state);
    if (state == "running" && !background) {
        kill(-g_job, SIGTSTP);
        Report("Ctrl+Z", Settle());
        Foreground(getpgrp());
        kill(-g_job, SIGCONT);
        state = Settle();
        Report("bg", state);
    }
    if (state == "running") {
        // Typed for the shell while the job runs in the background.
        [[maybe_unused]] const ssize_t typed = write(master, "x", 1);
        state = Settle();
        Report("key for the shell", state);
    }
    if (state == "running") {
        // As bash and dash do: a job that runs already is given the terminal
        // but no SIGCONT.
        Foreground(g_job);
        for (int i = 0; i < 1000 && Echoes(); ++i)
            poll(nullptr, 0, 10);
        Report("fg", Settle());
    }
    kill(-g_job, SIGCONT);
    close(input[1]);
    int status = 0;
    for (int i = 0; i < 1000 && waitpid(g_job, &status, WNOHANG) == 0; ++i)
        poll(nullptr, 0, 10);
    if (waitpid(g_job, &status, WNOHANG) == 0) {
        kill(g_job, SIGKILL);
        waitpid(g_job, &status, 0);
        Report("end", "killed");
    } else {
        Report("end", WIFEXITED(status) ? "exit " + std::to_string(WEXITSTATUS(status)) : "signal");
    }
    return 0;
}
