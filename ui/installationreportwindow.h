#pragma once

#include "measure/installationreport.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTableWidget;

namespace vantora {

class UserView;

// The installation check's result: the facts (date, receiver, satellite,
// place, software), the table of the four quarters, the diagnosis in plain
// words and the note on the thresholds; "Save PDF …" and "Save CSV …" hand it
// over. Shows a report value only: it measures and zaps nothing. Built on
// first use and kept; F6 switches the language, Escape closes it.
class InstallationReportWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(InstallationReportWindow)

public:
    // `view` asks where to save and says how it went.
    explicit InstallationReportWindow(UserView& view, QWidget* parent = nullptr);
    ~InstallationReportWindow() override;

    void ShowReport(const InstallationReport& report);
    const InstallationReport& Report() const { return m_report; }
    void Relabel();

    // Ask for a file (proposing a dated name in the documents folder), write
    // the report there and say where, or why not.
    void SavePdf();
    void SaveCsv();

    QTableWidget* Table() const { return m_table; }
    QLabel* FactsText() const { return m_facts; }
    QLabel* DiagnosisText() const { return m_diagnosis; }
    QPushButton* SavePdfButton() const { return m_savePdf; }
    QPushButton* SaveCsvButton() const { return m_saveCsv; }

signals:
    void cycleLanguageRequested();

private:
    void Save(const QString& suffix, const QString& filter);

    UserView& m_view;
    InstallationReport m_report;
    QLabel* m_facts = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_diagnosisHeading = nullptr;
    QLabel* m_diagnosis = nullptr;
    QLabel* m_note = nullptr;
    QPushButton* m_savePdf = nullptr;
    QPushButton* m_saveCsv = nullptr;
    QPushButton* m_close = nullptr;
};

} // namespace vantora
