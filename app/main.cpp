#include "app/application.h"
#include "platform/platform.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (const QString problem = vantora::platform::DisplayProblem(); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        return 1;
    }

    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vantora"));

    vantora::Application vantoraApp;
    if (!vantoraApp.Start())
        return 0;
    QObject::connect(
        &vantoraApp, &vantora::Application::finished, &application, [] { QCoreApplication::exit(0); },
        Qt::QueuedConnection);
    QApplication::exec();

    // The measuring and speech threads may still be inside a request or a
    // pause; they are not waited for. Ending here, without running static
    // destructors under their feet, ends them with the process.
    std::fflush(nullptr);
    std::_Exit(0);
}
