#include "ui/mainwindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QLabel>
#include <QMessageBox>
#include <QMetaObject>
#include <QShortcut>
#include <QStatusBar>

namespace vantora {

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent)
{
    setWindowTitle(QStringLiteral("Vantora"));
    auto* central = new QWidget(this);
    setCentralWidget(central);
    central->setFixedSize(640, 406);
    m_receiverSelector = new QComboBox(central);
    m_receiverSelector->setGeometry(10, 10, 300, 25);
    m_status = new QLabel(this);
    statusBar()->addWidget(m_status, 1);
    // Escape closes the main window like its close button.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &MainWindow::closeRequested);
}

MainWindow::~MainWindow() = default;

void MainWindow::SetStatusText(const QString& text)
{
    QMetaObject::invokeMethod(
        this, [this, line = QStringLiteral("  ") + text] { m_status->setText(line); }, Qt::AutoConnection);
}

QString MainWindow::StatusText() const
{
    return m_status->text();
}

void MainWindow::ShowMessage(const QString& text, MessageIcon icon)
{
    const auto box = icon == MessageIcon::Stop      ? QMessageBox::Critical
                     : icon == MessageIcon::Caution ? QMessageBox::Warning
                                                    : QMessageBox::Information;
    QMessageBox(box, QStringLiteral("Vantora"), text, QMessageBox::Ok, this).exec();
}

bool MainWindow::AskQuestion(const QString& text, MessageIcon icon)
{
    const auto box = icon == MessageIcon::Stop      ? QMessageBox::Critical
                     : icon == MessageIcon::Caution ? QMessageBox::Warning
                                                    : QMessageBox::Question;
    QMessageBox question(box, QStringLiteral("Vantora"), text, QMessageBox::Yes | QMessageBox::No, this);
    return question.exec() == QMessageBox::Yes;
}

void MainWindow::ShowConnectCaption()
{
    // The Connect/Stop button arrives with the window's full layout.
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // The application ends the run itself once the settings are saved.
    event->ignore();
    emit closeRequested();
}

} // namespace vantora
