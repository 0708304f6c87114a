#pragma once

#include "app/installationcheck.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>

class QWidget;

namespace vantora {

// A small progress dialog while an installation check runs: the quarter in
// words, a bar over the quarters, and Cancel, which ends the check (it then
// zaps back). Not modal: measuring, tone and speech go on beside it.
class InstallationCheckProgress final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstallationCheckProgress)

public:
    InstallationCheckProgress(InstallationCheck& check, QWidget* parent);
    ~InstallationCheckProgress() override;

    // The dialog while a check runs; null otherwise (tests).
    QProgressDialog* Dialog() const { return m_dialog; }

private:
    void Show();
    void Follow(Quarter quarter, bool circular, int number, int count, InstallationCheck::Step step);
    void Close();

    InstallationCheck& m_check;
    QWidget* m_parent;
    QPointer<QProgressDialog> m_dialog;
};

} // namespace vantora
