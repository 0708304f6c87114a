#include "app/demoreceiver.h"

#include "app/settingsfile.h"
#include "platform/ownedfiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

// Set by the build: the installed module folder relative to the program's.
#ifndef VANTORA_MODULE_DIR
#define VANTORA_MODULE_DIR "../lib/vantora"
#endif

namespace vantora {

namespace {

constexpr char DemoProgramName[] = "receiver-sim";
constexpr int StartSeconds = 5;

// The bytes a terminal sends for the arrow keys and the step keys, which the
// substitute receiver reads from its standard input.
constexpr char KeyRight[] = "\x1b[C";
constexpr char KeyLeft[] = "\x1b[D";
constexpr char KeyUp[] = "\x1b[A";
constexpr char KeyDown[] = "\x1b[B";

} // namespace

QString FindDemoReceiver(const QString& programDir)
{
    // One place, as for the modules: beside the modules of an installed copy,
    // the substitute receiver's build folder in the build tree. Used only
    // where nobody but the user or the system can change it, since it runs
    // in the user's name.
    const QDir program(programDir);
    const QString candidate = IsInstalledCopy(programDir)
        ? QDir::cleanPath(program.absoluteFilePath(QStringLiteral(VANTORA_MODULE_DIR "/") + DemoProgramName))
        : QDir::cleanPath(program.absoluteFilePath(QStringLiteral("../tools/receiver-sim/") + DemoProgramName));
    const QFileInfo file(candidate);
    if (!file.isAbsolute() || !file.isFile() || !file.isExecutable())
        return QString();
    if (platform::CheckFolder(file.absolutePath(), true).Trust != platform::FolderTrust::Private
        || !platform::IsProtectedFile(file.absoluteFilePath())) {
        qWarning("the substitute receiver is not started: other users may change %s",
            qUtf8Printable(file.absoluteFilePath()));
        return QString();
    }
    return file.absoluteFilePath();
}

namespace {

std::optional<QString>& ChosenProgram()
{
    static std::optional<QString> program;
    return program;
}

} // namespace

QString DemoReceiverProgram()
{
    return ChosenProgram() ? *ChosenProgram() : FindDemoReceiver(QCoreApplication::applicationDirPath());
}

void SetDemoReceiverProgram(const QString& program)
{
    ChosenProgram() = program;
}

DemoReceiver::DemoReceiver(QObject* parent)
    : QObject(parent)
{ }

DemoReceiver::~DemoReceiver()
{
    if (!m_process)
        return;
    // Its standard input closing ends it; it is not left behind.
    m_process->disconnect(this);
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(2000))
        m_process->kill();
    m_process->waitForFinished(1000);
}

std::optional<DeviceProfile> DemoReceiver::Start(const QString& program)
{
    if (IsRunning())
        return m_profile;
    m_process = std::make_unique<QProcess>();
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    m_process->setStandardErrorFile(QProcess::nullDevice());
    // A dish of its own that holds still until it is turned, with a little
    // noise on the values as a real one has.
    m_process->start(program, { QStringLiteral("--noise"), QStringLiteral("--stdin-keys") });
    QByteArray first;
    QByteArray second;
    const QDeadlineTimer deadline(StartSeconds * 1000);
    while (m_process->waitForStarted(int(deadline.remainingTime())) && !deadline.hasExpired()) {
        if (!m_process->canReadLine() && !m_process->waitForReadyRead(int(deadline.remainingTime())))
            break;
        while (m_process->canReadLine() && second.isEmpty())
            (first.isEmpty() ? first : second) = m_process->readLine().trimmed();
        if (!second.isEmpty())
            break;
    }
    bool portOk = false;
    bool streamOk = false;
    const int port = first.toInt(&portOk);
    const int streamPort = second.startsWith("stream ") ? second.mid(7).toInt(&streamOk) : 0;
    if (!portOk || !streamOk || port <= 0 || streamPort <= 0) {
        m_process->kill();
        m_process->waitForFinished(1000);
        m_process.reset();
        return std::nullopt;
    }
    DeviceProfile profile;
    profile.Name = QLatin1String(DemoReceiverName);
    profile.Address = QStringLiteral("127.0.0.1");
    profile.WebPort = QString::number(port);
    profile.VlcPort = QString::number(streamPort);
    profile.HTTPS = 0;
    m_profile = profile;
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this, &DemoReceiver::ReadLines);
    return m_profile;
}

bool DemoReceiver::IsRunning() const
{
    return m_process && m_process->state() == QProcess::Running;
}

void DemoReceiver::Turn(int azimuthSteps, int elevationSteps)
{
    if (!IsRunning())
        return;
    QByteArray keys;
    for (int i = 0; i < std::abs(azimuthSteps); ++i)
        keys += azimuthSteps > 0 ? KeyRight : KeyLeft;
    for (int i = 0; i < std::abs(elevationSteps); ++i)
        keys += elevationSteps > 0 ? KeyUp : KeyDown;
    m_process->write(keys);
}

void DemoReceiver::ChangeStep(int coarser)
{
    if (IsRunning() && coarser != 0)
        m_process->write(QByteArray(std::abs(coarser), coarser > 0 ? '+' : '-'));
}

void DemoReceiver::AskForDish()
{
    // Any byte that is no key is answered with the dish's line.
    if (IsRunning())
        m_process->write("\n");
}

void DemoReceiver::ReadLines()
{
    while (m_process && m_process->canReadLine()) {
        const QList<QByteArray> words = m_process->readLine().trimmed().split(' ');
        if (words.size() == 4 && words[0] == "dish")
            emit dishMoved(words[1].toDouble(), words[2].toDouble(), words[3].toDouble());
    }
}

DeviceList WithoutDemoReceiver(const DeviceList& devices, const std::optional<DeviceProfile>& demo)
{
    DeviceList kept;
    for (const DeviceProfile& profile : devices)
        if (!demo || !(profile == *demo))
            kept.append(profile);
    return kept;
}

int ChosenWithoutDemoReceiver(
    const DeviceList& devices, const std::optional<DeviceProfile>& demo, int chosen, int before)
{
    if (!demo || chosen < 0 || chosen >= devices.size())
        return chosen;
    if (devices[chosen] == *demo)
        return before;
    int index = chosen;
    for (int i = 0; i < chosen; ++i)
        if (devices[i] == *demo)
            --index;
    return index;
}

} // namespace vantora
