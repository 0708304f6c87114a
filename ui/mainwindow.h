#pragma once

#include "core/userview.h"

#include <QMainWindow>

class QComboBox;
class QLabel;

namespace vantora {

// Window 0: the measuring window. Closing it (close button or Escape) ends the
// program; the application decides what that means through closeRequested().
class MainWindow final : public QMainWindow, public UserView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MainWindow)

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    QComboBox* ReceiverSelector() const { return m_receiverSelector; }

    void SetStatusText(const QString& text) override;
    QString StatusText() const;
    void ShowMessage(const QString& text, MessageIcon icon) override;
    bool AskQuestion(const QString& text, MessageIcon icon) override;
    void ShowConnectCaption() override;

signals:
    void closeRequested();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QComboBox* m_receiverSelector = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace vantora
