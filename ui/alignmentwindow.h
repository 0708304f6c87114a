#pragma once

#include "core/tonemode.h"
#include "measure/alignmenttracker.h"
#include "measure/satelliteverdict.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

namespace vantora {

class SnrGraph;
class UserView;

// The alignment view, read from a few metres away: the current SNR in very
// large digits with the distance from the best beside it and the best below,
// the verdict in words and colour, below it the satellite check's verdict, the
// graph of the last two minutes and the reading's age once it is older than a
// second. Shows what the application's tracker holds; it measures nothing
// itself.
//
// Keys: R resets the best, M sets a marker, S asks for the satellite check, F
// or F11 toggles full screen, Escape leaves full screen and otherwise closes
// the view; F6, F9 and F10 are handed on like the main window's keys.
class AlignmentWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AlignmentWindow)

public:
    // `exportView` asks where to save the log and reports the outcome.
    AlignmentWindow(AlignmentTracker& tracker, UserView& exportView, QWidget* parent = nullptr);
    ~AlignmentWindow() override;

    // Shows the tracker as it is at `now`.
    void Refresh(AlignmentTracker::Clock::time_point now);
    void Relabel();
    // The receiver being measured, named in the title.
    void SetReceiverName(const QString& name);
    // The satellite check's verdict on the line under the lock verdict: green
    // for the right satellite, red for the wrong one, grey when not checked,
    // empty while no check holds (NotYet).
    void ShowSatelliteVerdict(const SatelliteVerdict& verdict);
    // The tone's button: pressed and naming the mode while the tone is on.
    void ShowTone(bool on, ToneMode mode);
    QPushButton* ToneButton() const { return m_tone; }

    QLabel* CurrentValue() const { return m_current; }
    QLabel* CurrentUnit() const { return m_unit; }
    QLabel* Distance() const { return m_distance; }
    QLabel* BestValue() const { return m_best; }
    QLabel* VerdictText() const { return m_verdict; }
    QLabel* SatelliteText() const { return m_satellite; }
    QPushButton* CheckSatelliteButton() const { return m_checkSatellite; }
    QPushButton* CheckInstallationButton() const { return m_checkInstallation; }
    QLabel* AgeText() const { return m_age; }
    SnrGraph* Graph() const { return m_graph; }

    void ResetBest();
    void SetMarker();
    void ToggleFullScreen();
    void ExportLog();

signals:
    // Escape: besides leaving full screen or closing, ends what the view
    // asked for and is still under way.
    void escapePressed();
    void cycleLanguageRequested();
    void speakRequested();
    void toneToggleRequested();
    void speechMuteRequested();
    // The "Check satellite" button or S.
    void checkSatelliteRequested();
    // The "Check installation" button.
    void checkInstallationRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void CreateShortcuts();
    void LeaveFullScreenOrClose();
    void FitFonts();

    AlignmentTracker& m_tracker;
    UserView& m_exportView;
    QString m_receiver;
    QLabel* m_verdict = nullptr;
    QLabel* m_satellite = nullptr;
    SatelliteVerdict m_satelliteVerdict;
    QLabel* m_current = nullptr;
    QLabel* m_unit = nullptr;
    QLabel* m_distance = nullptr;
    QLabel* m_best = nullptr;
    QLabel* m_age = nullptr;
    QLabel* m_graphCaption = nullptr;
    SnrGraph* m_graph = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_marker = nullptr;
    QPushButton* m_fullScreen = nullptr;
    QPushButton* m_speak = nullptr;
    QPushButton* m_tone = nullptr;
    bool m_toneOn = false;
    ToneMode m_toneMode = ToneMode::HotterColder;
    QPushButton* m_mute = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_checkSatellite = nullptr;
    QPushButton* m_checkInstallation = nullptr;
    QPushButton* m_close = nullptr;
    // Ages and the graph's time axis move on also while no reading comes.
    QTimer* m_clock = nullptr;
};

} // namespace vantora
