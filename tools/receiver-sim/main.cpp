// The substitute receiver as a program: for trying Vantora without a receiver
// and for tests that want it in a process of its own.
//
//   receiver-sim [--port N] [--stream-port N] [--https] [--auth basic|digest|forbidden --user U --pass P]
//                [--drift] [--seed N] [--noise] [--keys] [--stdin-keys] [--skew DEGREES]
//                [--lnb ok|highbanddead|horizontaldead|verticaldead]
//                [--bouquets N --services M] [--fault MODE [--fault-path P]]
//
// Prints the web port on its first line and "stream N", the stream port, on
// its second, and serves until its standard input closes.
// --keys turns the dish with the arrow keys of the terminal it runs in.
// --stdin-keys takes the same keys from standard input, for a program that
// runs it as its demo, and answers each with a line "dish AZIMUTH ELEVATION STEP".

#include "dishkeys.h"
#include "dishterminal.h"
#include "receiversim.h"

#include <poll.h>
#include <pthread.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

int Usage(const char* problem)
{
    std::fprintf(stderr,
        "receiver-sim: %s\n"
        "usage: receiver-sim [--port N] [--stream-port N] [--https] [--auth basic|digest|forbidden]\n"
        "                    [--user U] [--pass P]\n"
        "                    [--drift] [--seed N] [--noise] [--keys] [--stdin-keys] [--skew DEGREES]\n"
        "                    [--lnb ok|highbanddead|horizontaldead|verticaldead]\n"
        "                    [--bouquets N] [--services M] [--fault MODE] [--fault-path P]\n",
        problem);
    return 2;
}

std::string DishLine(const receiversim::ReceiverSim& sim, double step)
{
    const receiversim::DishModel dish = sim.Dish();
    char line[128];
    std::snprintf(line, sizeof line, "\r\033[Kdish: azimuth %.2f°, elevation %.2f°, step %.2f°",
        dish.Azimuth(), dish.Elevation(), step);
    return line;
}

// Serves until standard input closes (end of file, or the parent going away),
// so a crashed test leaves no server behind; meanwhile the terminal's keys,
// if there is one, turn the dish.
void Serve(receiversim::ReceiverSim& sim, const receiversim::DishTerminal* terminal, bool stdinKeys)
{
    receiversim::DishKeys keys;
    receiversim::DishKeys pipedKeys;
    if (terminal)
        terminal->Write("Demo dish: arrow keys turn it (left/right azimuth, up/down elevation), "
                        "- finer and + coarser steps; in Vantora press Connect, F11 and F7.\n");
    bool terminalGone = terminal == nullptr;
    char buffer[256];
    for (;;) {
        // Rebuilt after every wake-up: Ctrl+Z, "bg" and "fg" wake the wait
        // through the terminal's wake-up descriptor.
        const bool keysNow = !terminalGone && terminal->HasKeys();
        pollfd watched[3]
            = { { STDIN_FILENO, POLLIN, 0 }, { keysNow ? terminal->Descriptor() : -1, POLLIN, 0 },
                  { terminal ? terminal->WakeDescriptor() : -1, POLLIN, 0 } };
        // "fg" of a job that runs in the background gives it the terminal
        // without a signal: while in the background, look now and then.
        const int timeout = !terminalGone && !keysNow ? 250 : -1;
        const int ready = poll(watched, 3, timeout);
        if (ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (ready == 0) {
            terminal->Recheck();
            continue;
        }
        if (watched[2].revents)
            terminal->TakeWakeUps();
        if (watched[0].revents) {
            const ssize_t got = read(STDIN_FILENO, buffer, sizeof buffer);
            if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN))
                return;
            if (stdinKeys && got > 0) {
                for (const receiversim::KeyTurn& turn :
                    pipedKeys.Feed(std::string_view(buffer, std::size_t(got))))
                    sim.TurnDish(turn.Azimuth, turn.Elevation);
                const receiversim::DishModel dish = sim.Dish();
                std::printf("dish %.2f %.2f %.2f\n", dish.Azimuth(), dish.Elevation(), pipedKeys.Step());
                std::fflush(stdout);
            }
        }
        if (watched[1].revents) {
            const ssize_t got = read(watched[1].fd, buffer, sizeof buffer);
            if (got <= 0) {
                if (got < 0 && errno == EIO)
                    terminal->Recheck(); // sent to the background meanwhile
                else if (got == 0 || (errno != EINTR && errno != EAGAIN))
                    terminalGone = true; // the terminal went away; keep serving
                continue;
            }
            for (const receiversim::KeyTurn& turn : keys.Feed(std::string_view(buffer, std::size_t(got))))
                sim.TurnDish(turn.Azimuth, turn.Elevation);
            terminal->Write(DishLine(sim, keys.Step()));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    receiversim::SimOptions options;
    receiversim::Fault fault;
    // Each run a new dish, unless a seed asks for a known one.
    options.Seed = std::random_device()();
    bool keys = false;
    bool stdinKeys = false;
    double skew = 0;
    receiversim::LnbFault lnb = receiversim::LnbFault::None;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--https") {
            options.Https = true;
        } else if (arg == "--drift") {
            options.Drift = true;
        } else if (arg == "--noise") {
            options.Noise = true;
        } else if (arg == "--keys") {
            keys = true;
        } else if (arg == "--stdin-keys") {
            stdinKeys = true;
        } else if (arg == "--port" || arg == "--stream-port" || arg == "--user" || arg == "--pass"
            || arg == "--auth" || arg == "--bouquets" || arg == "--services" || arg == "--fault"
            || arg == "--fault-path" || arg == "--seed" || arg == "--skew" || arg == "--lnb") {
            const char* text = value();
            if (!text)
                return Usage((arg + " needs a value").c_str());
            if (arg == "--port")
                options.Port = std::atoi(text);
            else if (arg == "--stream-port")
                options.StreamPort = std::atoi(text);
            else if (arg == "--user")
                options.User = text;
            else if (arg == "--pass")
                options.Password = text;
            else if (arg == "--bouquets")
                options.Bouquets = std::atoi(text);
            else if (arg == "--services")
                options.ServicesPerBouquet = std::atoi(text);
            else if (arg == "--fault-path")
                fault.PathPrefix = text;
            else if (arg == "--seed")
                options.Seed = std::strtoull(text, nullptr, 10);
            else if (arg == "--skew")
                skew = std::atof(text);
            else if (arg == "--lnb" && !receiversim::ParseLnbFault(text, lnb))
                return Usage("unknown LNB fault");
            else if (arg == "--auth" && !receiversim::ParseAuthMode(text, options.Auth))
                return Usage("unknown authentication mode");
            else if (arg == "--fault" && !receiversim::ParseFaultMode(text, fault.Mode))
                return Usage("unknown fault mode");
        } else if (arg == "--help" || arg == "-h") {
            Usage("the substitute receiver");
            return 0;
        } else {
            return Usage(("unknown argument " + arg).c_str());
        }
    }

    receiversim::ReceiverSim sim(options);
    sim.SetLnbSkewError(skew);
    sim.SetLnbFault(lnb);
    // The terminal's signal handlers (Ctrl+Z, fg, the ending signals) run on
    // this thread only: the server's threads start with them blocked, so no
    // handler ever races the serving loop or another handler.
    sigset_t terminalSignals;
    sigemptyset(&terminalSignals);
    for (const int signal : { SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGCONT, SIGTTIN, SIGTTOU })
        sigaddset(&terminalSignals, signal);
    sigset_t previousMask;
    pthread_sigmask(SIG_BLOCK, &terminalSignals, &previousMask);
    const bool started = sim.Start();
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
    if (!started) {
        std::fprintf(stderr, "receiver-sim: cannot listen on %s port %d (stream port %d)\n",
            options.Host.c_str(), options.Port, options.StreamPort);
        return 1;
    }
    if (fault.Mode != receiversim::FaultMode::None)
        sim.SetFault(fault);

    std::printf("%d\nstream %d\n", sim.Port(), sim.StreamPort());
    std::fflush(stdout);
    std::fprintf(stderr,
        "receiver-sim: serving %s (control paths below sim/), dish seed %llu; close standard input to stop\n",
        sim.Url().c_str(), static_cast<unsigned long long>(options.Seed));

    if (keys) {
        receiversim::DishTerminal terminal;
        Serve(sim, terminal.IsOpen() ? &terminal : nullptr, stdinKeys);
        terminal.Write("\n");
    } else {
        Serve(sim, nullptr, stdinKeys);
    }
    sim.Stop();
    return 0;
}
