// A deliberate data race in our own code, built only under ThreadSanitizer.
// It proves the Qt suppressions hide Qt's internals and nothing of ours: one
// side writes from a slot run by the Qt event loop, the other from a plain
// thread. The test passes only when ThreadSanitizer reports the race.

#include <QCoreApplication>
#include <QTimer>

#include <thread>

namespace vantora::probe {

int g_unguardedCounter = 0;

void WriteFromEventLoop()
{
    g_unguardedCounter += 1;
}

void WriteFromThread()
{
    g_unguardedCounter += 2;
}

} // namespace vantora::probe

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::thread other;
    QTimer::singleShot(0, &app, [&] {
        other = std::thread(vantora::probe::WriteFromThread);
        vantora::probe::WriteFromEventLoop();
        other.join();
        QCoreApplication::quit();
    });
    QCoreApplication::exec();
    return vantora::probe::g_unguardedCounter == 3 ? 0 : 1;
}
