// The substitute receiver as a program: for trying Vantora without a receiver
// and for tests that want it in a process of its own.
//
//   receiver-sim [--port N] [--https] [--auth basic|digest|forbidden --user U --pass P]
//                [--drift] [--bouquets N --services M] [--fault MODE [--fault-path P]]
//
// Prints the port on its first line and serves until its standard input closes.

#include "receiversim.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

namespace {

int Usage(const char* problem)
{
    std::fprintf(stderr,
        "receiver-sim: %s\n"
        "usage: receiver-sim [--port N] [--https] [--auth basic|digest|forbidden] [--user U] [--pass P]\n"
        "                    [--drift] [--bouquets N] [--services M] [--fault MODE] [--fault-path P]\n",
        problem);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    receiversim::SimOptions options;
    receiversim::Fault fault;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
        if (arg == "--https") {
            options.Https = true;
        } else if (arg == "--drift") {
            options.Drift = true;
        } else if (arg == "--port" || arg == "--user" || arg == "--pass" || arg == "--auth"
            || arg == "--bouquets" || arg == "--services" || arg == "--fault" || arg == "--fault-path") {
            const char* text = value();
            if (!text)
                return Usage((arg + " needs a value").c_str());
            if (arg == "--port")
                options.Port = std::atoi(text);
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
    if (!sim.Start()) {
        std::fprintf(
            stderr, "receiver-sim: cannot listen on %s port %d\n", options.Host.c_str(), options.Port);
        return 1;
    }
    if (fault.Mode != receiversim::FaultMode::None)
        sim.SetFault(fault);

    std::printf("%d\n", sim.Port());
    std::fflush(stdout);
    std::fprintf(stderr,
        "receiver-sim: serving %s (control paths below sim/); close standard input to stop\n",
        sim.Url().c_str());

    // Standard input closing (end of file, or the parent going away) ends the
    // run, so a crashed test leaves no server behind.
    char buffer[256];
    while (std::fread(buffer, 1, sizeof buffer, stdin) > 0) { }
    sim.Stop();
    return 0;
}
