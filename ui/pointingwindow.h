#pragma once

#include "core/options.h"
#include "core/orbitalposition.h"
#include "i18n/texts.h"
#include "measure/pointingsummary.h"
#include "measure/satelliteverdict.h"

#include <QDate>
#include <QDateTime>
#include <QTimeZone>
#include <QWidget>

#include <map>
#include <optional>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace vantora {

class SkewPicture;

// The pointing window: where to point the dish from a place for a satellite.
// The place (typed or from a list of cities), the satellite (typed, or the
// one of the receiver's current service), the magnetic declination and the
// dish's offset angle go in; azimuth, elevation, LNB skew (also as a
// picture), compass bearing, plate angle and the sun's time come out,
// recomputed on every change. Built on first use and kept while the program
// runs; F6 switches the language, Escape closes it.
class PointingWindow final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PointingWindow)

public:
    explicit PointingWindow(QWidget* parent = nullptr);
    ~PointingWindow() override;

    // Fills the fields from the settings' pointing values.
    void SetFields(const Options& options);
    // Puts the fields' values into the settings' pointing values: what reads
    // as a place, declination and offset; the satellite as the user typed it.
    void StoreFields(Options& options) const;

    // The satellite of the receiver's current service, none when unknown. It
    // fills the satellite field while the user has not typed one there.
    void SetReceiverSatellite(std::optional<OrbitalPosition> position);

    // The satellite check's verdict: on a wrong satellite the window also
    // says how to move the dish to the wanted one, for the hands at this
    // window's place.
    void ShowSatelliteVerdict(const SatelliteVerdict& verdict);
    QLabel* MoveText() const { return m_move; }

    // The figures are for noon of `day` on a computer whose clock is in
    // `zone`: now in the system's time zone unless set (tests and screenshots
    // fix them).
    void SetDay(QDate day, const QTimeZone& zone);

    void Relabel();
    // Reads the fields and shows the figures.
    void Recompute();
    void GrowToFit();

    QLineEdit* LatitudeField() const { return m_latitude; }
    QLineEdit* LongitudeField() const { return m_longitude; }
    QComboBox* CityPicker() const { return m_city; }
    QLineEdit* SatelliteField() const { return m_satellite; }
    QLineEdit* DeclinationField() const { return m_declination; }
    QLineEdit* OffsetField() const { return m_offset; }
    // The value shown beside a result's label (TextPointingAzimuth …).
    QLabel* ResultValue(TextKey label) const;
    // Words instead of figures: incomplete input, satellite below the horizon.
    QLabel* ResultWords() const { return m_words; }
    // Why a field could not be read; empty when all could.
    QLabel* ProblemText() const { return m_problems; }
    SkewPicture* Skew() const { return m_skewPicture; }

signals:
    // The user changed a field (typed, picked a city); the settings follow.
    void fieldsChanged();
    void cycleLanguageRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    PointingInput ReadFields(QStringList* problems) const;
    void UserChanged();

    QGroupBox* m_placeBox = nullptr;
    QGroupBox* m_dishBox = nullptr;
    QGroupBox* m_resultBox = nullptr;
    QLabel* m_latitudeLabel = nullptr;
    QLabel* m_longitudeLabel = nullptr;
    QLabel* m_satelliteLabel = nullptr;
    QLabel* m_declinationLabel = nullptr;
    QLabel* m_offsetLabel = nullptr;
    QLabel* m_declinationHint = nullptr;
    QLabel* m_fromReceiver = nullptr;
    QLineEdit* m_latitude = nullptr;
    QLineEdit* m_longitude = nullptr;
    QComboBox* m_city = nullptr;
    QLineEdit* m_satellite = nullptr;
    QLineEdit* m_declination = nullptr;
    QLineEdit* m_offset = nullptr;
    QWidget* m_figures = nullptr;
    std::map<TextKey, std::pair<QLabel*, QLabel*>> m_results; // label, value
    QLabel* m_words = nullptr;
    QLabel* m_move = nullptr;
    SatelliteVerdict m_verdict;
    QLabel* m_problems = nullptr;
    SkewPicture* m_skewPicture = nullptr;
    std::optional<OrbitalPosition> m_receiverSatellite;
    bool m_satelliteTyped = false; // the satellite field holds what the user typed
    std::optional<QDateTime> m_now;
    QTimeZone m_zone;
};

} // namespace vantora
