/*
 * Shows a non-modal progress dialog while an installation check runs. The check's started signal
 * opens a fresh dialog, each progressed signal moves the bar and relabels it with the quarter's
 * text, and ended closes it. The bar has four steps per quarter, so its maximum is the quarter
 * count times four, and each report lands at the quarter's start plus the step's index. The
 * dialog's Cancel calls the check's Cancel, and the QPointer reads as null once the dialog is
 * gone.
 */
#include "app/installationcheckprogress.h"

#include "i18n/texts.h"
#include "measure/installationreporttext.h"

#include <QProgressDialog>

#include <algorithm>

namespace vantora {

namespace {

// Each quarter's bar fills in its steps: zap, lock, measuring, stream.
constexpr int StepsPerQuarter = 4;

int StepIndex(InstallationCheck::Step step)
{
    switch (step) {
    case InstallationCheck::Step::Zapping:
        return 0;
    case InstallationCheck::Step::WaitingForLock:
        return 1;
    case InstallationCheck::Step::Measuring:
        return 2;
    case InstallationCheck::Step::CheckingStream:
        return 3;
    case InstallationCheck::Step::ZappingBack:
        break;
    }
    // ZappingBack counts as a whole quarter done.
    return StepsPerQuarter;
}

} // namespace

InstallationCheckProgress::InstallationCheckProgress(InstallationCheck& check, QWidget* parent)
    : m_check(check)
    , m_parent(parent)
{
    connect(&check, &InstallationCheck::started, this, &InstallationCheckProgress::Show);
    connect(&check, &InstallationCheck::progressed, this, &InstallationCheckProgress::Follow);
    connect(&check, &InstallationCheck::ended, this, &InstallationCheckProgress::Close);
}

InstallationCheckProgress::~InstallationCheckProgress()
{
    delete m_dialog;
}

void InstallationCheckProgress::Show()
{
    // A second started without an ended in between replaces the old dialog instead of leaving it
    // open.
    Close();
    m_dialog = new QProgressDialog(m_parent);
    m_dialog->setWindowTitle(Text(TextCheckInstallation));
    m_dialog->setCancelButtonText(Text(TextCheckCancel));
    m_dialog->setRange(0, StepsPerQuarter);
    m_dialog->setValue(0);
    m_dialog->setMinimumDuration(0);
    m_dialog->setAutoClose(false);
    m_dialog->setAutoReset(false);
    m_dialog->setWindowModality(Qt::NonModal);
    connect(m_dialog, &QProgressDialog::canceled, &m_check, &InstallationCheck::Cancel);
    m_dialog->show();
}

void InstallationCheckProgress::Follow(
    Quarter quarter, bool circular, int number, int count, InstallationCheck::Step step)
{
    if (!m_dialog)
        return;
    if (step == InstallationCheck::Step::ZappingBack) {
        // Zapping back follows the last quarter, so the bar is shown full without changing its
        // maximum.
        m_dialog->setValue(m_dialog->maximum());
        return;
    }
    // std::max keeps the maximum at 4 or more when count is zero or negative.
    m_dialog->setMaximum(std::max(1, count) * StepsPerQuarter);
    // Number counts from 1: with count 4, quarter 2 at Measuring gives (2 - 1) * 4 + 2 = 6 of 16.
    m_dialog->setValue((number - 1) * StepsPerQuarter + StepIndex(step));
    m_dialog->setLabelText(
        InstallationCheckProgressText(quarter, circular, number, count, CurrentLanguage()));
}

void InstallationCheckProgress::Close()
{
    if (m_dialog) {
        m_dialog->hide();
        m_dialog->deleteLater();
        m_dialog = nullptr;
    }
}

} // namespace vantora
