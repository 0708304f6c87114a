/*
 * Keeps a QProgressDialog that lives only between Open and Close. Open replaces any earlier dialog
 * with a new non-modal one, ShowProgress and ShowAlmostDone update it, and Close hides it and
 * schedules its deletion. While no dialog is open, the update calls do nothing. Cancel is passed
 * on as cancelRequested.
 */
#include "ui/installationprogressdialog.h"

#include "i18n/texts.h"

#include <QProgressDialog>

namespace vantora {

InstallationProgressDialog::InstallationProgressDialog(QWidget* parent)
    : m_parent(parent)
{ }

InstallationProgressDialog::~InstallationProgressDialog()
{
    delete m_dialog;
}

void InstallationProgressDialog::Open()
{
    Close();
    m_dialog = new QProgressDialog(m_parent);
    m_dialog->setWindowTitle(Text(TextCheckInstallation));
    m_dialog->setCancelButtonText(Text(TextCheckCancel));
    m_dialog->setRange(0, 1);
    m_dialog->setValue(0);
    // Shown at once, and neither hidden nor reset at the maximum, so ShowAlmostDone leaves a full
    // bar up until Close.
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setWindowModality(Qt::NonModal);
    connect(m_dialog, &QProgressDialog::canceled, this, &InstallationProgressDialog::cancelRequested);
    m_dialog->show();
}

void InstallationProgressDialog::ShowProgress(int done, int total, const QString& words)
{
    if (!m_dialog)
        return;
    m_dialog->setMaximum(total);
    m_dialog->setValue(done);
    m_dialog->setLabelText(words);
}

void InstallationProgressDialog::ShowAlmostDone()
{
    if (m_dialog)
        m_dialog->setValue(m_dialog->maximum());
}

void InstallationProgressDialog::Close()
{
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
        m_dialog = nullptr;
    }
}

} // namespace vantora
