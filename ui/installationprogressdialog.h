#pragma once

#include "views/installationprogressview.h"

#include <QObject>
#include <QPointer>
#include <QProgressDialog>

class QWidget;

namespace vantora {

// A small progress dialog while an installation check runs: the quarter in
// words, a bar over the quarters, and Cancel. Not modal: measuring, tone and
// speech go on beside it.
class InstallationProgressDialog final : public QObject, public InstallationProgressView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstallationProgressDialog)

public:
    explicit InstallationProgressDialog(QWidget* parent);
    ~InstallationProgressDialog() override;

    // The dialog while a check runs; null otherwise (tests).
    QProgressDialog* Dialog() const { return m_dialog; }

    void Open() override;
    void ShowProgress(int done, int total, const QString& words) override;
    void ShowAlmostDone() override;
    void Close() override;

signals:
    // The user pressed Cancel.
    void cancelRequested();

private:
    QWidget* m_parent;
    QPointer<QProgressDialog> m_dialog;
};

} // namespace vantora
