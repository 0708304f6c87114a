/*
 * Qt Test suite for the installation check report: the PDF writer, the report window, saving to
 * PDF and CSV, write failures, language switching and the "Check installation" entries. PDFs are
 * inspected with the external pdfinfo and pdftotext tools, which initTestCase finds on the path.
 * Sample() gives a four-quarter report with three passes and one marginal quarter. Windows applies
 * settings with a receiver address and password, so the tests can confirm that neither reaches a
 * report. A FakeView queues file choices and records requests, messages and status texts, so
 * saving runs without dialogs.
 */
#include "core/savefolder.h"
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "measure/installationreporttext.h"
#include "tests/common/fakeview.h"
#include "ui/alignmentwindow.h"
#include "ui/devicelistwindow.h"
#include "ui/installationreportpdf.h"
#include "ui/installationreportwindow.h"
#include "ui/mainwindow.h"
#include "ui/windowbinding.h"
#include "ui/windowmanager.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace vantora;

// Needed so InstallationReport can be a QTest data column.
Q_DECLARE_METATYPE(vantora::InstallationReport)

namespace {

// The address and password exist only to be searched for: the PDF test requires that neither
// appears in the written file.
const QString Address = QStringLiteral("192.0.2.77");
const QString Password = QStringLiteral("s3cr3t-Pa55");

// Every quarter is locked and uses a fixed symbol rate. The threshold is passed in rather than
// computed, so the margin is simply db − threshold, for example 12.6 − 6.6 = 6.0 or 7.4 − 5.5 =
// 1.9.
QuarterResult Measured(Quarter where, const QString& channel, int kHz, Polarisation pol, double db,
    double threshold, TransmissionMode mode)
{
    QuarterResult r;
    r.Measured.Where = where;
    r.Measured.Locked = true;
    r.Measured.Db = db;
    r.Measured.ThresholdDb = threshold;
    r.Transponder = CheckedTransponder { channel, QStringLiteral("1:0:19:283D:3FB:1:C00000:0:0:0:"), kHz, pol,
        27500000, mode };
    return r;
}

// Three passes and a marginal high band vertical whose pattern names the skew.
InstallationReport Sample()
{
    const TransmissionMode s2 { DeliverySystem::DvbS2, Modulation::Psk8, CodeRate::R2_3 };
    const TransmissionMode s { DeliverySystem::DvbS, Modulation::Qpsk, CodeRate::R3_4 };
    InstallationReport report;
    report.When = QDateTime(QDate(2026, 12, 13), QTime(10, 15), QTimeZone(3600));
    report.ReceiverName = QStringLiteral("Roof");
    report.Satellite = OrbitalPosition { 192 };
    report.Latitude = 52.52;
    report.Longitude = 13.405;
    report.SkewDegrees = 4.4;
    report.SoftwareVersion = QStringLiteral("Vantora 18.4");
    report.Quarters = {
        Measured(Quarter::LowHorizontal, QStringLiteral("Das Erste HD"), 11494000, Polarisation::Horizontal,
            12.6, 6.6, s2),
        Measured(
            Quarter::LowVertical, QStringLiteral("ZDF HD"), 11362000, Polarisation::Vertical, 12.1, 6.6, s2),
        Measured(Quarter::HighHorizontal, QStringLiteral("arte HD"), 11856000, Polarisation::Horizontal, 11.3,
            6.6, s2),
        Measured(
            Quarter::HighVertical, QStringLiteral("3sat"), 12187000, Polarisation::Vertical, 7.4, 5.5, s),
    };
    // The findings are set directly rather than through Diagnose; with a skew of 4.4 the diagnosis
    // text is expected to name "4.4° – turn anticlockwise".
    report.Findings = { { Finding::VerticalWeaker, std::nullopt } };
    return report;
}

QString Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A timeout after 60 s, a crash or a non-zero exit code all return an empty string, so the
    // callers' checks fail instead of reading partial output. Only standard output is returned.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

struct Windows
{
    AlignmentTracker tracker;
    MainWindow main;
    DeviceListWindow devices { &main };
    WindowManager manager { main, devices, &tracker };
    testing::FakeView view;

    // The settings name English directly and no player path; what matters here is the device list
    // with its address and password.
    Windows()
    {
        // A receiver with an address and a password in the settings: neither
        // may reach a report.
        DeviceList list { { Address, QStringLiteral("Roof"), Password, QStringLiteral("root"),
            QStringLiteral("8001"), QStringLiteral("80"), 0 } };
        AppSettings settings { QStringLiteral("English"), 5, 1, 4, QString(), 0 };
        ApplySettingsToWindows(main, devices, settings, list);
    }
};

} // namespace

class TestInstallationReport final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // English is loaded before every test because windowFollowsTheLanguage switches the language,
    // and the expected texts are in English.
    void init() { LoadTexts(QStringLiteral("English")); }

    void pdfHoldsTheReportOnOnePage_data();
    void pdfHoldsTheReportOnOnePage();
    void windowShowsTheReport();
    void windowSavesPdfAndCsv();
    void windowReportsAWriteFailure_data();
    void windowReportsAWriteFailure();
    void windowFollowsTheLanguage();
    void checkInstallationFromMenuAndAlignmentView();

private:
    QString m_pdftotext;
    QString m_pdfinfo;
};

void TestInstallationReport::initTestCase()
{
    m_pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    m_pdfinfo = QStandardPaths::findExecutable(QStringLiteral("pdfinfo"));
    // A failure in initTestCase stops the whole suite, because every PDF check needs both tools.
    QVERIFY2(!m_pdftotext.isEmpty() && !m_pdfinfo.isEmpty(),
        "pdftotext and pdfinfo (Debian poppler-utils, scripts/install-deps.sh) are needed");
}

void TestInstallationReport::pdfHoldsTheReportOnOnePage_data()
{
    QTest::addColumn<InstallationReport>("report");
    QTest::addColumn<QStringList>("wanted");

    QTest::newRow("three passes, one marginal")
        << Sample()
        << QStringList { "Installation check", "Roof", "19.2°E", "52.52° N, 13.40° E", "Vantora 18.4",
               "2026-12-13 10:15", "Das Erste HD", "ZDF HD", "arte HD", "3sat", "11494", "DVB-S2 8PSK 2/3",
               "DVB-S QPSK 3/4", "≈ 6.0 dB", "≈ 1.9 dB", "Marginal", "Pass", "High band vertical",
               "4.4° – turn anticlockwise", "13 V supply", "EN 302 307-1" };

    // What the receiver names may hold markup, but it is written as text.
    InstallationReport hostile = Sample();
    // The expected strings are the raw markup itself, so the PDF must show these names as literal
    // characters.
    hostile.Quarters[0].Transponder->Channel = QStringLiteral("<b>markup</b>");
    hostile.Quarters[1].Transponder->Channel = QStringLiteral("<img src=\"file:///etc/passwd\">x");
    hostile.ReceiverName = QStringLiteral("<i>Roof</i>");
    QTest::newRow("markup in names") << hostile
                                     << QStringList { "<b>markup</b>", "<img src=\"file:///etc/passwd\">x",
                                            "<i>Roof</i>" };

    // Absurd names and many findings still make one page.
    InstallationReport long_ = Sample();
    // Names of 5000 characters, five findings and a cancelled run must still fit on one page with
    // every word inside its bounds.
    for (QuarterResult& r : long_.Quarters)
        r.Transponder->Channel = QString(5000, u'W');
    long_.ReceiverName = QString(5000, u'M');
    long_.Findings = { { Finding::AlignmentOrDishSize, std::nullopt },
        { Finding::HighBandSwitching, std::nullopt }, { Finding::HorizontalWeaker, std::nullopt },
        { Finding::VerticalWeaker, std::nullopt }, { Finding::SingleTransponder, Quarter::LowVertical } };
    long_.Cancelled = true;
    QTest::newRow("long names") << long_ << QStringList { "cancelled", "22 kHz", "Only low band vertical" };
}

void TestInstallationReport::pdfHoldsTheReportOnOnePage()
{
    QFETCH(InstallationReport, report);
    QFETCH(QStringList, wanted);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.pdf"));
    // An empty string is the writer's success result; any other text is shown by QCOMPARE as the
    // failure.
    QCOMPARE(WriteInstallationReportPdf(report, path, QStringLiteral("English")), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A PDF file starts with these five bytes.
    QVERIFY(file.read(5) == "%PDF-");

    const QString info = Run(m_pdfinfo, { path });
    // MultilineOption lets ^ and $ match at each line of pdfinfo's output, so exactly one page
    // must be reported.
    QVERIFY2(info.contains(
                 QRegularExpression(QStringLiteral("^Pages:\\s+1$"), QRegularExpression::MultilineOption)),
        qPrintable(info));
    QVERIFY(info.contains(
        QRegularExpression(QStringLiteral("^Page size:.*\\(A4\\)"), QRegularExpression::MultilineOption)));

    // Raw keeps each cell's text in one piece; whitespace is joined for
    // sentences that wrap.
    const QString text = Run(m_pdftotext, { QStringLiteral("-raw"), path, QStringLiteral("-") });
    QVERIFY(!text.isEmpty());
    // Both sides go through the same squeezing: NFKC turns a ligature such as "ﬁ" back into "fi",
    // and all whitespace is removed.
    const auto squeezed = [](QString t) {
        // Table cells wrap anywhere and the font may join "fi": compare the
        // letters only.
        static const QRegularExpression blanks(QStringLiteral("\\s+"));
        return t.normalized(QString::NormalizationForm_KC).remove(blanks);
    };
    const QString joined = squeezed(text);
    for (const QString& part : wanted)
        QVERIFY2(joined.contains(squeezed(part)), qPrintable(part + QStringLiteral(" missing in:\n") + text));
    // Setting VANTORA_KEEP_PDF keeps a copy of each PDF for inspection, named by that prefix and
    // the data row's tag.
    if (qEnvironmentVariableIsSet("VANTORA_KEEP_PDF"))
        QFile::copy(path, qEnvironmentVariable("VANTORA_KEEP_PDF") + QTest::currentDataTag() + ".pdf");
    // Every word lies on the page: nothing runs off its edge.
    const QString boxes = Run(m_pdftotext, { QStringLiteral("-bbox"), path, QStringLiteral("-") });
    // pdftotext -bbox writes the page size and one box per word; the regexes read these values
    // back from its output.
    const QRegularExpression pageSize(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\""));
    const QRegularExpressionMatch size = pageSize.match(boxes);
    QVERIFY2(size.hasMatch(), qPrintable(boxes.left(500)));
    const double width = size.captured(1).toDouble();
    const double height = size.captured(2).toDouble();
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.-]+)\" yMin=\"([0-9.-]+)\" xMax=\"([0-9.-]+)\" yMax=\"([0-9.-]+)\">([^<]*)<"));
    int words = 0;
    // Every word's box must lie within the page, from 0 to its width and height.
    for (const QRegularExpressionMatch& box : word.globalMatch(boxes)) {
        ++words;
        QVERIFY2(box.captured(1).toDouble() >= 0 && box.captured(2).toDouble() >= 0
                && box.captured(3).toDouble() <= width && box.captured(4).toDouble() <= height,
            qPrintable(box.captured(0)));
    }
    // Requiring more than 50 words makes sure the box regex actually matched, so the bounds loop
    // did not pass on no input.
    QVERIFY(words > 50);

    QVERIFY(!text.contains(Address));
    QVERIFY(!text.contains(Password));
    // The raw file bytes after the header are searched as well, so the password is also absent
    // from content that is not drawn as text.
    QVERIFY(!file.readAll().contains(Password.toUtf8()));
}

// The table has one row per quarter and nine columns, with the margin in column 7 and the outcome
// in column 8; the outcome cell's background comes from OutcomeColour.
void TestInstallationReport::windowShowsTheReport()
{
    Windows w;
    w.manager.ShowInstallationReport(Sample());
    InstallationReportWindow* window = w.manager.InstallationReportWin();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    QTableWidget* table = window->Table();
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->columnCount(), 9);
    QCOMPARE(table->horizontalHeaderItem(7)->text(), QStringLiteral("Margin"));
    const auto rowText = [table](int row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->text();
        return cells;
    };
    QCOMPARE(rowText(0),
        QStringList({ "Low band horizontal", "Das Erste HD", "11494", "H", "DVB-S2 8PSK 2/3", "12.6", "6.6",
            "≈ 6.0 dB", "Pass" }));
    QCOMPARE(rowText(3),
        QStringList({ "High band vertical", "3sat", "12187", "V", "DVB-S QPSK 3/4", "7.4", "5.5", "≈ 1.9 dB",
            "Marginal" }));
    QCOMPARE(table->item(3, 8)->background().color(), OutcomeColour(QuarterOutcome::Marginal));
    QVERIFY(window->DiagnosisText()->text().contains(QStringLiteral("4.4° – turn anticlockwise")));
    QVERIFY(window->FactsText()->text().contains(QStringLiteral("Receiver: Roof")));
    // Plain text format makes the label show the diagnosis exactly as written, with no markup
    // interpreted.
    QCOMPARE(window->DiagnosisText()->textFormat(), Qt::PlainText);

    // A second report replaces the first in the same window.
    InstallationReport second = Sample();
    // The table pointer taken above stays valid: the second report refills the same window, and
    // the name shows as raw markup.
    second.Quarters[0].Transponder->Channel = QStringLiteral("<b>markup</b>");
    w.manager.ShowInstallationReport(second);
    QCOMPARE(w.manager.InstallationReportWin(), window);
    QCOMPARE(table->item(0, 1)->text(), QStringLiteral("<b>markup</b>"));
}

void TestInstallationReport::windowSavesPdfAndCsv()
{
    Windows w;
    QTemporaryDir dir;
    // The window is built directly on the fake view, so both save buttons take their paths from
    // the queue, PDF first and then CSV.
    InstallationReportWindow window(w.view);
    window.ShowReport(Sample());
    const QString pdf = dir.filePath(QStringLiteral("check.pdf"));
    const QString csv = dir.filePath(QStringLiteral("check.csv"));
    w.view.ChooseFileNext(pdf);
    w.view.ChooseFileNext(csv);
    QTest::mouseClick(window.SavePdfButton(), Qt::LeftButton);
    QTest::mouseClick(window.SaveCsvButton(), Qt::LeftButton);

    // The test's home has no documents folder: the requester starts at home,
    // not in the working directory.
    const QString documents = DefaultSaveFolder();
    QVERIFY(documents == QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)
        || documents == QDir::homePath());
    // Each request is recorded as caption|suggested path|filter. The suggested file name is built
    // from the report's date and its 10:15 time, placed in the default save folder.
    QCOMPARE(w.view.FileRequests(),
        QStringList(
            { "Save PDF …|" + QDir(documents).filePath("vantora-check-2026-12-13-1015.pdf") + "|PDF (*.pdf)",
                "Save CSV …|" + QDir(documents).filePath("vantora-check-2026-12-13-1015.csv")
                    + "|CSV (*.csv)" }));
    QVERIFY(w.view.Messages().isEmpty());
    QCOMPARE(w.view.StatusTexts(),
        QStringList({ "Report saved: " + QDir::toNativeSeparators(pdf),
            "Report saved: " + QDir::toNativeSeparators(csv) }));
    QFile pdfFile(pdf);
    QVERIFY(pdfFile.open(QIODevice::ReadOnly));
    QVERIFY(pdfFile.read(5) == "%PDF-");
    QFile csvFile(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    // The saved CSV must equal what InstallationReportCsv returns for the same report, byte for
    // byte.
    QCOMPARE(csvFile.readAll(), InstallationReportCsv(Sample()));

    // Cancelled requester: nothing written, nothing said.
    QTest::mouseClick(window.SavePdfButton(), Qt::LeftButton);
    // The queue is now empty, so this click acts as a cancelled requester: no third status text
    // and no message.
    QCOMPARE(w.view.StatusTexts().size(), 2);
    QVERIFY(w.view.Messages().isEmpty());
}

void TestInstallationReport::windowReportsAWriteFailure_data()
{
    QTest::addColumn<bool>("pdf");
    QTest::newRow("pdf") << true;
    QTest::newRow("csv") << false;
}

void TestInstallationReport::windowReportsAWriteFailure()
{
    QFETCH(bool, pdf);
    Windows w;
    QTemporaryDir dir;
    InstallationReportWindow window(w.view);
    window.ShowReport(Sample());
    // The folder in the path does not exist, so writing fails for both formats.
    const QString path = dir.filePath(QStringLiteral("no such folder/check.") + (pdf ? "pdf" : "csv"));
    w.view.ChooseFileNext(path);
    QTest::mouseClick(pdf ? window.SavePdfButton() : window.SaveCsvButton(), Qt::LeftButton);
    QCOMPARE(w.view.Messages().size(), 1);
    const testing::FakeView::Message message = w.view.Messages().first();
    QCOMPARE(message.icon, MessageIcon::Stop);
    QVERIFY2(message.text.startsWith(
                 QStringLiteral("The report could not be saved:\n") + QDir::toNativeSeparators(path) + u'\n'),
        qPrintable(message.text));
    // The message must carry more than the heading and the path: some reason text must follow.
    QVERIFY(
        message.text.size() > QStringLiteral("The report could not be saved:\n").size() + path.size() + 1);
    QVERIFY(w.view.StatusTexts().isEmpty());
    // A failed save leaves neither a status text nor a file behind.
    QVERIFY(!QFile::exists(path));
}

void TestInstallationReport::windowFollowsTheLanguage()
{
    Windows w;
    w.manager.ShowInstallationReport(Sample());
    InstallationReportWindow* window = w.manager.InstallationReportWin();
    // The switch must reach the already open window: headers, cells, button, diagnosis and title.
    w.manager.ApplyLanguage(QStringLiteral("Deutsch"));
    QCOMPARE(window->Table()->horizontalHeaderItem(0)->text(), QStringLiteral("Bereich"));
    QCOMPARE(window->Table()->item(0, 0)->text(), QStringLiteral("Low-Band horizontal"));
    QCOMPARE(window->Table()->item(0, 8)->text(), QStringLiteral("Bestanden"));
    QCOMPARE(window->SavePdfButton()->text(), QStringLiteral("PDF speichern …"));
    QVERIFY(window->DiagnosisText()->text().contains(QStringLiteral("gegen den Uhrzeigersinn")));
    QCOMPARE(window->windowTitle(), QStringLiteral("Installationsprüfung – Vantora"));
    // F6 in the window goes round the languages as everywhere.
    window->activateWindow();
    // Activation is awaited so the F6 press reaches an active window, as it would for a user.
    QTRY_COMPARE(QApplication::activeWindow(), window);
    QTest::keyClick(window, Qt::Key_F6);
    // From German, one F6 press leads to English, and the table is rewritten again.
    QCOMPARE(CurrentLanguage(), QStringLiteral("English"));
    QCOMPARE(window->Table()->item(0, 8)->text(), QStringLiteral("Pass"));
}

// bar.at(2) relies on the third menu-bar entry being the menu that holds "Check installation".
// Triggering it, or clicking the alignment view's button, emits installationCheckRequested once
// each.
void TestInstallationReport::checkInstallationFromMenuAndAlignmentView()
{
    Windows w;
    QSignalSpy requested(&w.manager, &WindowManager::installationCheckRequested);
    QAction* entry = nullptr;
    const QList<QAction*> bar = w.main.menuBar()->actions();
    for (QAction* action : bar.at(2)->menu()->actions()) {
        if (action->text() == QStringLiteral("Check installation"))
            entry = action;
    }
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(requested.size(), 1);

    w.manager.OpenAlignmentWindow();
    QPushButton* button = w.manager.Alignment()->CheckInstallationButton();
    QCOMPARE(button->text(), QStringLiteral("Check installation"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(requested.size(), 2);

    // The menu is rebuilt in the new language and its entry still asks.
    w.manager.ApplyLanguage(QStringLiteral("Turkish"));
    // The language switch relabels the existing button; the same pointer is checked.
    QCOMPARE(button->text(), QStringLiteral("Kurulumu kontrol et"));
    // The menu is rebuilt on a language switch, so the action is searched again by its translated
    // caption instead of reusing the old pointer.
    entry = nullptr;
    for (QAction* action : w.main.menuBar()->actions().at(2)->menu()->actions()) {
        if (action->text() == QStringLiteral("Kurulumu kontrol et"))
            entry = action;
    }
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(requested.size(), 3);
}

// The included moc file is needed because the Q_OBJECT test class is declared in this source file.
QTEST_MAIN(TestInstallationReport)
#include "test_installationreport.moc"
