#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QSpinBox;

namespace vantora {

// Window 1: the device list and the global settings. Kept for the whole run;
// closing it only hides it.
class DeviceListWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceListWindow)

public:
    explicit DeviceListWindow(QWidget* parent = nullptr);
    ~DeviceListWindow() override;

    QSpinBox* TimeoutBox() const { return m_timeout; }
    QSpinBox* SpeakPauseBox() const { return m_speakPause; }
    QCheckBox* SpeakAutostartBox() const { return m_speakAuto; }
    QLabel* VlcPathDisplay() const { return m_vlcPath; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QSpinBox* m_timeout = nullptr;
    QSpinBox* m_speakPause = nullptr;
    QCheckBox* m_speakAuto = nullptr;
    QLabel* m_vlcPath = nullptr;
};

} // namespace vantora
