#include "ui/alignmentwindow.h"

#include "i18n/texts.h"
#include "measure/measurementlog.h"
#include "measure/satelliteverdicttext.h"
#include "measure/snrtext.h"
#include "ui/controls.h"
#include "ui/snrgraph.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>
#include <optional>
#include <utility>

namespace vantora {

namespace {

using Clock = AlignmentTracker::Clock;

// The big digits' height as a share of the window's height.
constexpr double DigitShare = 0.27;

// "0:42", "12:05", "1:02:03".
QString FormatAgo(Clock::duration ago)
{
    const auto seconds
        = std::max<std::int64_t>(0, std::chrono::duration_cast<std::chrono::seconds>(ago).count());
    const QLatin1Char zero('0');
    if (seconds < 3600)
        return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, zero);
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600)
        .arg(seconds / 60 % 60, 2, 10, zero)
        .arg(seconds % 60, 2, 10, zero);
}

struct VerdictLook
{
    TextKey Words;
    QColor Background;
    QColor Foreground;
};

VerdictLook LookOf(const AlignmentTracker& tracker)
{
    if (!tracker.HasCurrent())
        return { TextAlignmentNotMeasuring, QColor(220, 220, 220), Qt::black };
    switch (tracker.CurrentVerdict()) {
    case Verdict::Locked:
        return { TextAlignmentLocked, QColor(20, 120, 50), Qt::white };
    case Verdict::DbNotAvailable:
        return { TextAlignmentDbNotAvailable, QColor(20, 120, 50), Qt::white };
    case Verdict::NoLock:
        return { TextAlignmentNoLock, QColor(180, 30, 30), Qt::white };
    case Verdict::NoService:
        return { TextAlignmentNoService, QColor(240, 170, 0), Qt::black };
    case Verdict::NoAnswer:
        break;
    }
    return { TextAlignmentNoAnswer, QColor(70, 70, 70), Qt::white };
}

// The satellite line's band; none while no check holds.
std::optional<std::pair<QColor, QColor>> SatelliteColours(const SatelliteVerdict& verdict)
{
    switch (verdict.Kind) {
    case SatelliteVerdictKind::Right:
        return std::pair<QColor, QColor> { QColor(20, 120, 50), Qt::white };
    case SatelliteVerdictKind::Wrong:
        return std::pair<QColor, QColor> { QColor(180, 30, 30), Qt::white };
    case SatelliteVerdictKind::NotChecked:
        break;
    }
    if (verdict.Reason == NotCheckedReason::NotYet)
        return std::nullopt;
    return std::pair<QColor, QColor> { QColor(110, 110, 110), Qt::white };
}

QLabel* ValueLabel(QWidget* parent, Qt::Alignment alignment)
{
    QLabel* label = PlainLabel(parent);
    label->setAlignment(alignment);
    return label;
}

} // namespace

AlignmentWindow::AlignmentWindow(AlignmentTracker& tracker, UserView& exportView, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_tracker(tracker)
    , m_exportView(exportView)
{
    setObjectName(QStringLiteral("alignmentWindow"));
    setMinimumSize(800, 520);
    resize(1000, 680);

    m_verdict = ValueLabel(this, Qt::AlignCenter);
    m_verdict->setAutoFillBackground(true);
    m_verdict->setWordWrap(true);
    m_satellite = ValueLabel(this, Qt::AlignCenter);
    m_satellite->setObjectName(QStringLiteral("satelliteVerdict"));
    m_satellite->setWordWrap(true);
    m_current = ValueLabel(this, Qt::AlignRight | Qt::AlignVCenter);
    m_unit = ValueLabel(this, Qt::AlignLeft | Qt::AlignBottom);
    m_distance = ValueLabel(this, Qt::AlignLeft | Qt::AlignTop);
    m_best = ValueLabel(this, Qt::AlignLeft | Qt::AlignVCenter);
    m_age = ValueLabel(this, Qt::AlignRight | Qt::AlignVCenter);
    m_graphCaption = ValueLabel(this, Qt::AlignLeft | Qt::AlignVCenter);
    m_graph = new SnrGraph(m_tracker, this);

    auto* beside = new QVBoxLayout;
    beside->addWidget(m_unit, 1);
    beside->addWidget(m_distance, 1);
    auto* readout = new QHBoxLayout;
    readout->addWidget(m_current, 5);
    readout->addLayout(beside, 2);
    auto* bestRow = new QHBoxLayout;
    bestRow->addWidget(m_best, 1);
    bestRow->addWidget(m_age, 1);

    // Two rows, so that every caption fits in every language at the least
    // width: what the hands need while turning, then the checks.
    auto* firstRow = new QHBoxLayout;
    auto* secondRow = new QHBoxLayout;
    auto addButton = [this](QHBoxLayout* row, auto slot) {
        auto* button = new QPushButton(this);
        button->setFocusPolicy(Qt::NoFocus); // the keys stay with the view's shortcuts
        connect(button, &QPushButton::clicked, this, slot);
        row->addWidget(button);
        return button;
    };
    m_reset = addButton(firstRow, &AlignmentWindow::ResetBest);
    m_marker = addButton(firstRow, &AlignmentWindow::SetMarker);
    m_tone = addButton(firstRow, &AlignmentWindow::toneToggleRequested);
    m_tone->setCheckable(true);
    // The button shows the tone's state; only the main window's entry changes it.
    connect(m_tone, &QPushButton::clicked, this, [this] { m_tone->setChecked(m_toneOn); });
    m_speak = addButton(firstRow, &AlignmentWindow::speakRequested);
    m_mute = addButton(firstRow, &AlignmentWindow::speechMuteRequested);
    m_fullScreen = addButton(firstRow, &AlignmentWindow::ToggleFullScreen);
    m_export = addButton(secondRow, &AlignmentWindow::ExportLog);
    m_checkSatellite = addButton(secondRow, &AlignmentWindow::checkSatelliteRequested);
    m_checkInstallation = addButton(secondRow, &AlignmentWindow::checkInstallationRequested);
    secondRow->addStretch(1);
    m_close = addButton(secondRow, &QWidget::close);
    auto* buttons = new QVBoxLayout;
    buttons->addLayout(firstRow);
    buttons->addLayout(secondRow);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_verdict);
    layout->addWidget(m_satellite);
    layout->addLayout(readout);
    layout->addLayout(bestRow);
    layout->addWidget(m_graphCaption);
    layout->addWidget(m_graph, 1);
    layout->addLayout(buttons);

    m_clock = new QTimer(this);
    m_clock->setInterval(1000);
    connect(m_clock, &QTimer::timeout, this, [this] { Refresh(Clock::now()); });

    CreateShortcuts();
    // A verdict that came before the view was first opened.
    m_satelliteVerdict = m_tracker.Satellite();
    Relabel();
    FitFonts();
}

AlignmentWindow::~AlignmentWindow() = default;

void AlignmentWindow::CreateShortcuts()
{
    const std::pair<QKeySequence, void (AlignmentWindow::*)()> keys[] = {
        { QKeySequence(Qt::Key_R), &AlignmentWindow::ResetBest },
        { QKeySequence(Qt::Key_M), &AlignmentWindow::SetMarker },
        { QKeySequence(Qt::Key_S), &AlignmentWindow::checkSatelliteRequested },
        { QKeySequence(Qt::Key_F), &AlignmentWindow::ToggleFullScreen },
        { QKeySequence(Qt::Key_F11), &AlignmentWindow::ToggleFullScreen },
        { QKeySequence(Qt::Key_Escape), &AlignmentWindow::LeaveFullScreenOrClose },
        { QKeySequence(Qt::Key_F6), &AlignmentWindow::cycleLanguageRequested },
        { QKeySequence(Qt::Key_F7), &AlignmentWindow::toneToggleRequested },
        { QKeySequence(Qt::Key_F9), &AlignmentWindow::speakRequested },
        { QKeySequence(Qt::Key_F10), &AlignmentWindow::speechMuteRequested },
    };
    for (const auto& [key, slot] : keys) {
        auto* shortcut = new QShortcut(key, this);
        connect(shortcut, &QShortcut::activated, this, slot);
    }
}

void AlignmentWindow::Relabel()
{
    SetReceiverName(m_receiver);
    m_reset->setText(Text(TextAlignmentResetBest));
    m_marker->setText(Text(TextAlignmentMarker));
    m_fullScreen->setText(Text(TextAlignmentFullScreen));
    m_speak->setText(Text(TextSpeak) + QStringLiteral(" (F9)"));
    ShowTone(m_toneOn, m_toneMode);
    m_mute->setText(Text(TextSpeechMute) + QStringLiteral(" (F10)"));
    m_export->setText(Text(TextAlignmentExport));
    m_checkSatellite->setText(Text(TextSatelliteCheck) + QStringLiteral(" (S)"));
    m_checkInstallation->setText(Text(TextCheckInstallation));
    m_close->setText(Text(TextAlignmentClose));
    m_graphCaption->setText(Text(TextAlignmentGraph));
    ShowSatelliteVerdict(m_satelliteVerdict);
    Refresh(Clock::now());
}

void AlignmentWindow::ShowTone(bool on, ToneMode mode)
{
    m_toneOn = on;
    m_toneMode = mode;
    const QString state = on ? Text(TextTone) + QStringLiteral(": ")
            + Text(mode == ToneMode::Pitch ? TextTonePitch : TextToneHotterColder)
                             : Text(TextToneOff);
    m_tone->setText(state + QStringLiteral(" (F7)"));
    m_tone->setChecked(on);
}

void AlignmentWindow::ShowSatelliteVerdict(const SatelliteVerdict& verdict)
{
    m_satelliteVerdict = verdict;
    m_satellite->setText(SatelliteVerdictText(verdict, CurrentLanguage()));
    const auto colours = SatelliteColours(verdict);
    // Without a verdict the line keeps its height, so that the digits below
    // do not jump when one comes.
    m_satellite->setAutoFillBackground(colours.has_value());
    QPalette palette = this->palette();
    if (colours) {
        palette.setColor(QPalette::Window, colours->first);
        palette.setColor(QPalette::WindowText, colours->second);
    }
    m_satellite->setPalette(palette);
}

void AlignmentWindow::SetReceiverName(const QString& name)
{
    m_receiver = name;
    QString title = QStringLiteral("Vantora \u2013 ") + Text(TextAlignmentView);
    if (!name.isEmpty())
        title += QStringLiteral(" \u2013 ") + name;
    setWindowTitle(title);
}

void AlignmentWindow::Refresh(Clock::time_point now)
{
    const VerdictLook look = LookOf(m_tracker);
    m_verdict->setText(Text(look.Words));
    QPalette palette = m_verdict->palette();
    palette.setColor(QPalette::Window, look.Background);
    palette.setColor(QPalette::WindowText, look.Foreground);
    m_verdict->setPalette(palette);

    const std::optional<SnrValue> snr = m_tracker.CurrentSnr();
    m_current->setText(snr ? FormatSnr(*snr) : QStringLiteral("\u2013"));
    m_unit->setText(snr ? SnrUnitName(snr->Unit) : QString());

    const std::optional<std::int64_t> distance = m_tracker.DistanceFromBest();
    m_distance->setText(distance ? FormatDistance(*distance, m_tracker.DisplayUnit()) : QString());

    if (const auto& best = m_tracker.BestSnr())
        m_best->setText(
            Text(TextAlignmentBest)
                .arg(FormatSnr(best->Snr) + u' ' + SnrUnitName(best->Snr.Unit), FormatAgo(now - best->Time)));
    else
        m_best->setText(Text(TextAlignmentBestNone));

    const auto age = m_tracker.Age(now);
    if (age && *age > std::chrono::seconds(1))
        m_age->setText(
            Text(TextValueAge).arg(std::chrono::duration_cast<std::chrono::seconds>(*age).count()));
    else
        m_age->clear();

    m_graph->ShowUntil(now);
}

void AlignmentWindow::ResetBest()
{
    m_tracker.ResetBest();
    Refresh(Clock::now());
}

void AlignmentWindow::SetMarker()
{
    m_tracker.SetMarker();
    Refresh(Clock::now());
}

void AlignmentWindow::ToggleFullScreen()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
}

void AlignmentWindow::LeaveFullScreenOrClose()
{
    emit escapePressed();
    if (isFullScreen())
        showNormal();
    else
        close();
}

void AlignmentWindow::ExportLog()
{
    ExportMeasurementLog(m_tracker.Log(), m_exportView, QDateTime::currentMSecsSinceEpoch());
}

void AlignmentWindow::FitFonts()
{
    // The digits' own height, not the font's line height, is what has to
    // reach its share of the window.
    QFont digits = font();
    digits.setBold(true);
    digits.setPixelSize(100);
    const double digitRatio = QFontMetricsF(digits).tightBoundingRect(QStringLiteral("0")).height() / 100.0;
    const int h = height();
    int size = int(std::ceil(h * DigitShare / std::max(0.3, digitRatio)));
    // Only a window far taller than wide makes them smaller: a value cut off
    // would be worse.
    const double valueWidth = QFontMetricsF(digits).horizontalAdvance(QStringLiteral("88.8")) / 100.0;
    size = std::min(size, int(width() * 0.68 / valueWidth));
    digits.setPixelSize(size);
    m_current->setFont(digits);
    // The distance's column takes two sevenths of the width; a fall of more
    // than ten from the best has to fit it too.
    QFont medium = digits;
    medium.setPixelSize(100);
    const double distanceWidth
        = QFontMetricsF(medium).horizontalAdvance(QStringLiteral("\u221288.8")) / 100.0;
    medium.setPixelSize(std::max(16, std::min(size / 2, int(width() * 0.26 / distanceWidth))));
    m_distance->setFont(medium);
    medium.setPixelSize(std::max(14, size / 3));
    m_unit->setFont(medium);
    QFont line = font();
    line.setBold(true);
    line.setPixelSize(std::max(16, h / 18));
    m_verdict->setFont(line);
    QFont satellite = line;
    satellite.setPixelSize(std::max(14, h / 26));
    m_satellite->setFont(satellite);
    m_satellite->setMinimumHeight(QFontMetrics(satellite).height() + 4);
    line.setBold(false);
    line.setPixelSize(std::max(14, h / 24));
    m_best->setFont(line);
    m_age->setFont(line);
}

void AlignmentWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    FitFonts();
}

void AlignmentWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Refresh(Clock::now());
    m_clock->start();
}

void AlignmentWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    m_clock->stop();
}

} // namespace vantora
