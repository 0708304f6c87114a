// Every window in every language: no control's text is wider than the control,
// so that no caption is cut ("stwert zurücksetzen").
#include "i18n/texts.h"
#include "measure/alignmenttracker.h"
#include "resources/icons.h"
#include "ui/aboutwindow.h"
#include "ui/alignmentwindow.h"
#include "ui/controls.h"
#include "ui/devicelistwindow.h"
#include "ui/installationprogressdialog.h"
#include "ui/installationreportwindow.h"
#include "ui/mainwindow.h"
#include "ui/pointingwindow.h"
#include "ui/windowmanager.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

using namespace vantora;

namespace {

struct Windows
{
    AlignmentTracker tracker;
    MainWindow main;
    DeviceListWindow devices { &main };
    WindowManager manager { main, devices, &tracker };
};

QString PlainText(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return QString(text).remove(QLatin1Char('&'));
    QTextDocument document;
    document.setHtml(text);
    return document.toPlainText();
}

int WidestLine(const QFontMetrics& metrics, const QString& text)
{
    int widest = 0;
    for (const QString& line : text.split(QRegularExpression(QStringLiteral("\r?\n"))))
        widest = std::max(widest, metrics.horizontalAdvance(line));
    return widest;
}

// The room a control's text needs beside its own decoration, and the room it
// has; nothing for controls that wrap or show no text.
struct Fit
{
    int Needed = 0;
    int Room = 0;
};

std::optional<Fit> FitOf(QWidget* widget)
{
    const QFontMetrics metrics = widget->fontMetrics();
    QStyle* style = widget->style();
    if (auto* box = qobject_cast<QCheckBox*>(widget); box || qobject_cast<QRadioButton*>(widget)) {
        auto* button = static_cast<QAbstractButton*>(widget);
        if (button->text().isEmpty())
            return std::nullopt;
        const int indicator
            = style->pixelMetric(
                  box ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth, nullptr, widget)
            + style->pixelMetric(
                box ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, widget);
        return Fit { indicator + WidestLine(metrics, PlainText(button->text())), widget->width() };
    }
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (button->text().isEmpty())
            return std::nullopt;
        if (auto* tool = qobject_cast<QToolButton*>(widget);
            tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            return std::nullopt;
        const int icon = button->icon().isNull() ? 0 : button->iconSize().width() + 4;
        // The frame and the least padding of a button.
        return Fit { icon + WidestLine(metrics, PlainText(button->text())) + 8, widget->width() };
    }
    if (auto* label = qobject_cast<QLabel*>(widget)) {
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return std::nullopt;
        // A wrapped text needs its height at the width it has.
        if (label->wordWrap())
            return Fit { label->heightForWidth(label->width()), label->height() };
        const int indent = std::max(0, label->indent());
        return Fit { WidestLine(metrics, PlainText(label->text())) + 2 * label->margin() + indent,
            label->contentsRect().width() };
    }
    if (auto* group = qobject_cast<QGroupBox*>(widget)) {
        if (group->title().isEmpty())
            return std::nullopt;
        return Fit { WidestLine(metrics, PlainText(group->title())) + 16, widget->width() };
    }
    return std::nullopt;
}

// "class 'text': needs N, has M" for every control of `window` shown with a
// text it cannot hold.
QStringList Clipped(QWidget* window)
{
    QStringList clipped;
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(window) || widget->window() != window)
            continue;
        const std::optional<Fit> fit = FitOf(widget);
        if (fit && fit->Needed > fit->Room)
            clipped << QStringLiteral("%1 '%2': needs %3, has %4")
                           .arg(QLatin1String(widget->metaObject()->className()),
                               PlainText(qobject_cast<QAbstractButton*>(widget)
                                       ? static_cast<QAbstractButton*>(widget)->text()
                                       : qobject_cast<QLabel*>(widget) ? static_cast<QLabel*>(widget)->text()
                                       : qobject_cast<QGroupBox*>(widget)
                                       ? static_cast<QGroupBox*>(widget)->title()
                                       : QString()))
                           .arg(fit->Needed)
                           .arg(fit->Room);
    }
    return clipped;
}

} // namespace

class TestLayout final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup() { LoadTexts(QStringLiteral("Deutsch")); }
    void everyCaptionFits_data();
    void everyCaptionFits();
};

void TestLayout::initTestCase()
{
    DecodeIcons();
    WindowManager::UseControlFont();
}

void TestLayout::everyCaptionFits_data()
{
    QTest::addColumn<QString>("language");
    for (const char* language : LanguageNames)
        QTest::newRow(language) << QString::fromLatin1(language);
}

void TestLayout::everyCaptionFits()
{
    QFETCH(QString, language);
    Windows w;
    w.main.show();
    w.devices.show();
    w.manager.OpenAboutWindow();
    w.manager.OpenAlignmentWindow();
    // A place and a satellite, no declination: the figures with the skew's
    // words and the compass bearing's hint, the longest lines it shows.
    Options pointing = w.main.CurrentOptions();
    pointing.Latitude = 52.52;
    pointing.Longitude = 13.405;
    w.main.SetOptions(pointing);
    w.manager.SetReceiverSatellite(OrbitalPosition { 192 });
    w.manager.OpenPointingWindow();
    w.manager.ShowInstallationReport(InstallationReport {});
    InstallationProgressDialog progress(&w.main);
    progress.Open();
    progress.ShowProgress(1, 16, QStringLiteral("…"));
    // Switched after the windows are built, as the user does; and each window
    // also as it is built in that language.
    w.manager.ApplyLanguage(language);
    // The alignment view at its least width, where captions are tightest.
    w.manager.Alignment()->resize(w.manager.Alignment()->minimumSize());
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();

    QStringList clipped;
    const QList<QWidget*> windows { &w.main, &w.devices, w.manager.About(), w.manager.Alignment(),
        w.manager.Pointing(), w.manager.InstallationReportWin() };
    for (QWidget* window : windows) {
        QVERIFY(window);
        for (const QString& problem : Clipped(window))
            clipped << QLatin1String(window->metaObject()->className()) + QStringLiteral(": ") + problem;
    }
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && !windows.contains(top))
            for (const QString& problem : Clipped(top))
                clipped << QLatin1String(top->metaObject()->className()) + QStringLiteral(": ") + problem;
    QVERIFY2(clipped.isEmpty(), qPrintable(clipped.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestLayout)
#include "test_layout.moc"
