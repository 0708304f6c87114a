#pragma once

#include "core/deviceprofile.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class QProcess;

namespace vantora {

// The name the demo's receiver has in the receiver selector.
inline constexpr char DemoReceiverName[] = "Substitute receiver (demo)";

// Where the substitute receiver installed with the program lies: beside the
// modules, relative to the folder of the program itself (`programDir`, links
// resolved), so that any installation prefix works; in a build tree, where
// the build puts it. Empty when there is none.
QString FindDemoReceiver(const QString& programDir);

// The program "Try the demo" starts: FindDemoReceiver of this program's folder,
// or what tests chose with SetDemoReceiverProgram.
QString DemoReceiverProgram();
void SetDemoReceiverProgram(const QString& program);

// The substitute receiver run as the demo: a process of its own on
// 127.0.0.1 with ephemeral ports, whose dish turns by the keys it is sent. It
// ends with this object, or with the program: it serves only as long as its
// standard input stays open. UI thread only.
class DemoReceiver final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DemoReceiver)

public:
    explicit DemoReceiver(QObject* parent = nullptr);
    ~DemoReceiver() override;

    // Starts `program` and waits (at most a few seconds) for its ports; the
    // receiver's profile, none when it did not start.
    std::optional<DeviceProfile> Start(const QString& program);
    bool IsRunning() const;
    // The profile Start gave, while it runs.
    const std::optional<DeviceProfile>& Profile() const { return m_profile; }

    // Turns the dish by `azimuthSteps` and `elevationSteps` of the current
    // step; makes the step finer (negative) or coarser (positive).
    void Turn(int azimuthSteps, int elevationSteps);
    void ChangeStep(int coarser);
    // Asks where the dish points; dishMoved answers.
    void AskForDish();

signals:
    // The dish after a turn: azimuth, elevation and step in degrees.
    void dishMoved(double azimuth, double elevation, double step);

private:
    void ReadLines();

    std::unique_ptr<QProcess> m_process;
    std::optional<DeviceProfile> m_profile;
};

// `devices` without the demo's receiver: what the settings file keeps.
DeviceList WithoutDemoReceiver(const DeviceList& devices, const std::optional<DeviceProfile>& demo);

// The chosen receiver's index `chosen` in `devices` as an index in
// WithoutDemoReceiver's list; `before` (the choice before the demo came)
// when the demo's receiver is the one chosen.
int ChosenWithoutDemoReceiver(
    const DeviceList& devices, const std::optional<DeviceProfile>& demo, int chosen, int before);

} // namespace vantora
