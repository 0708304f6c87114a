#include "app/singlecopy.h"

#include "app/application.h"
#include "platform/singleinstance.h"
#include "views/measuringwindowview.h"

#include <cstdio>

namespace vantora {

QString SettingsLockPath(const QString& settingsPath)
{
    return settingsPath + QLatin1String(".lock");
}

int ClaimSingleCopy(platform::SingleInstance& instance, const QString& settingsPath)
{
    // No settings file this run (its folder could not be trusted): nothing
    // two copies could write over.
    if (settingsPath.isEmpty())
        return -1;
    switch (instance.Claim(SettingsLockPath(settingsPath))) {
    case platform::SingleInstance::Outcome::First:
        return -1;
    case platform::SingleInstance::Outcome::Reached:
        std::printf(
            "Vantora already runs with %s; its window was brought to the front.\n", qPrintable(settingsPath));
        std::fflush(stdout);
        return 0;
    case platform::SingleInstance::Outcome::Unreached:
        break;
    }
    std::fprintf(stderr,
        "Vantora already runs with %s but did not answer; this start ends so that the two do not "
        "write over each other's settings.\n",
        qPrintable(settingsPath));
    return 1;
}

void RaiseOnRequest(platform::SingleInstance& instance, Application& app)
{
    QObject::connect(&instance, &platform::SingleInstance::activationRequested, &app, [&app] {
        if (app.MainView().BringToFront())
            std::fprintf(stderr, "Vantora: another start brought this window to the front.\n");
    });
}

} // namespace vantora
