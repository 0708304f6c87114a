#include "ui/devicelistwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QShortcut>
#include <QSpinBox>

namespace vantora {

DeviceListWindow::DeviceListWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setFixedSize(420, 555);
    m_timeout = new QSpinBox(this);
    m_timeout->setRange(3, 20);
    m_speakPause = new QSpinBox(this);
    m_speakPause->setRange(3, 10);
    m_speakAuto = new QCheckBox(this);
    m_vlcPath = new QLabel(this);
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::hide);
}

DeviceListWindow::~DeviceListWindow() = default;

void DeviceListWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    hide();
}

} // namespace vantora
