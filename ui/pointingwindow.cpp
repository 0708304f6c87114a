/*
 * Computes dish pointing figures from a typed place, satellite, magnetic declination and dish
 * offset, and shows them with a skew picture. Each user edit, each setter (SetFields,
 * SetReceiverSatellite, SetDay, ShowSatelliteVerdict), Relabel and each show run Recompute.
 * Recompute parses the fields in ReadFields, lists the problems, shows the move warning for a
 * wrong satellite verdict and fills the result labels from SummarizePointingAt. User edits also
 * emit fieldsChanged, and StoreFields writes the parsed fields back into Options. The satellite
 * field follows the receiver's satellite until the user types one, which m_satelliteTyped records,
 * and GrowToFit enlarges the window when wrapped values need more height.
 */
#include "ui/pointingwindow.h"

#include "core/geocoordinate.h"
#include "core/worldcities.h"
#include "measure/satelliteverdicttext.h"
#include "ui/controls.h"
#include "ui/skewpicture.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMetaObject>
#include <QShortcut>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <cmath>

namespace vantora {

namespace {

// The rows of the result form are added in this order, and m_results is keyed by these same texts,
// so a line whose label is missing here has no row.
constexpr TextKey ResultOrder[] = { TextPointingAzimuth, TextPointingElevation, TextPointingSkew,
    TextPointingCompass, TextPointingPlate, TextPointingSunTime };

// What the settings file keeps: six decimals, so that a value read back
// equals the one stored.
double Rounded(double value)
{
    // Rounds to a millionth: 52.5200004 becomes 52520000.4, which rounds to 52520000 and gives
    // back 52.52.
    return std::round(value * 1e6) / 1e6;
}

// Accepts a comma as decimal point and a degree sign, and rejects text that is not a number, NaN,
// infinity or a magnitude above 90. For example " 23,5° " reads as 23.5 and "-91" reads as
// nothing.
std::optional<double> ReadOffset(const QString& text)
{
    QString t = text.trimmed();
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    t.remove(QChar(0x00B0));
    bool ok = false;
    const double value = t.toDouble(&ok);
    if (!ok || !std::isfinite(value) || std::fabs(value) > 90)
        return std::nullopt;
    return value;
}

} // namespace

PointingWindow::PointingWindow(QWidget* parent)
    : QWidget(parent, Qt::Window)
    , m_zone(QTimeZone::systemTimeZone())
{
    setObjectName(QStringLiteral("pointingWindow"));

    m_placeBox = new QGroupBox(this);
    auto* place = new QFormLayout(m_placeBox);
    m_latitudeLabel = PlainLabel(m_placeBox);
    m_longitudeLabel = PlainLabel(m_placeBox);
    m_latitude = new QLineEdit(m_placeBox);
    m_latitude->setPlaceholderText(QStringLiteral("52.52 · 52°31' N"));
    m_longitude = new QLineEdit(m_placeBox);
    m_longitude->setPlaceholderText(QStringLiteral("13.40 · 13°24' E"));
    m_city = new QComboBox(m_placeBox);
    // The empty first line means no city, so city line i stands for WorldCities()[i - 1].
    m_city->addItem(QString());
    for (const WorldCity& city : WorldCities())
        m_city->addItem(QString::fromUtf8(city.Name));
    m_city->setMaxVisibleItems(16);
    place->addRow(m_latitudeLabel, m_latitude);
    place->addRow(m_longitudeLabel, m_longitude);
    place->addRow(QString(), m_city);

    m_dishBox = new QGroupBox(this);
    auto* dish = new QFormLayout(m_dishBox);
    m_satelliteLabel = PlainLabel(m_dishBox);
    m_satellite = new QLineEdit(m_dishBox);
    m_satellite->setPlaceholderText(QStringLiteral("19.2E"));
    m_fromReceiver = PlainLabel(m_dishBox);
    auto* satelliteRow = new QHBoxLayout;
    satelliteRow->addWidget(m_satellite, 1);
    satelliteRow->addWidget(m_fromReceiver);
    m_declinationLabel = PlainLabel(m_dishBox);
    m_declination = new QLineEdit(m_dishBox);
    m_declination->setPlaceholderText(QStringLiteral("3.5E"));
    m_declinationHint = WrappedLabel(m_dishBox);
    m_declinationHint->setFont(SmallFont());
    m_offsetLabel = PlainLabel(m_dishBox);
    m_offset = new QLineEdit(m_dishBox);
    m_offset->setPlaceholderText(QString::number(DefaultDishOffset));
    dish->addRow(m_satelliteLabel, satelliteRow);
    dish->addRow(m_declinationLabel, m_declination);
    dish->addRow(QString(), m_declinationHint);
    dish->addRow(m_offsetLabel, m_offset);

    m_resultBox = new QGroupBox(this);
    auto* results = new QHBoxLayout(m_resultBox);
    auto* column = new QVBoxLayout;
    m_figures = new QWidget(m_resultBox);
    auto* figures = new QFormLayout(m_figures);
    figures->setContentsMargins(0, 0, 0, 0);
    for (const TextKey key : ResultOrder) {
        QLabel* label = PlainLabel(m_figures);
        QLabel* value = WrappedLabel(m_figures);
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        figures->addRow(label, value);
        m_results[key] = { label, value };
    }
    QFont large = m_results[TextPointingAzimuth].second->font();
    large.setBold(true);
    for (const TextKey key : { TextPointingAzimuth, TextPointingElevation, TextPointingSkew })
        m_results[key].second->setFont(large);
    m_words = WrappedLabel(m_resultBox);
    column->addWidget(m_figures);
    column->addWidget(m_words);
    column->addStretch();
    m_skewPicture = new SkewPicture(m_resultBox);
    results->addLayout(column, 1);
    results->addWidget(m_skewPicture, 0, Qt::AlignTop);

    m_problems = WrappedLabel(this);
    m_problems->setStyleSheet(QStringLiteral("color: #b00000"));
    m_move = WrappedLabel(this);
    m_move->setObjectName(QStringLiteral("pointingMove"));
    m_move->setStyleSheet(QStringLiteral("background: #b41e1e; color: white; padding: 4px"));
    m_move->hide();

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_placeBox);
    layout->addWidget(m_dishBox);
    layout->addWidget(m_resultBox);
    layout->addWidget(m_move);
    layout->addWidget(m_problems);
    layout->addStretch();
    setMinimumWidth(520);

    connect(m_city, &QComboBox::activated, this, [this](int index) {
        // Choosing the empty first line changes nothing.
        if (index <= 0)
            return;
        const WorldCity& city = WorldCities()[std::size_t(index - 1)];
        m_latitude->setText(FormatDecimalDegrees(city.Latitude));
        m_longitude->setText(FormatDecimalDegrees(city.Longitude));
        UserChanged();
    });
    // textEdited comes only from typing, not from setText, so the fields that SetFields or a city
    // fills in do not count as typed edits here.
    for (QLineEdit* field : { m_latitude, m_longitude }) {
        connect(field, &QLineEdit::textEdited, this, [this] {
            // The city is reset to the empty line with its signals blocked, so nothing connected
            // to the combo takes the reset for a user choice.
            const QSignalBlocker block(m_city);
            m_city->setCurrentIndex(0); // the place is no longer the city's
            UserChanged();
        });
    }
    connect(m_satellite, &QLineEdit::textEdited, this, [this](const QString& text) {
        // A nonblank typed satellite stops the field from following the receiver, and clearing the
        // field lets SetReceiverSatellite write into it again.
        m_satelliteTyped = !text.trimmed().isEmpty();
        UserChanged();
    });
    for (QLineEdit* field : { m_declination, m_offset })
        connect(field, &QLineEdit::textEdited, this, [this] { UserChanged(); });

    auto* close = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    auto* cycle = new QShortcut(QKeySequence(Qt::Key_F6), this);
    connect(cycle, &QShortcut::activated, this, &PointingWindow::cycleLanguageRequested);

    Relabel();
}

PointingWindow::~PointingWindow() = default;

void PointingWindow::SetFields(const Options& options)
{
    m_latitude->setText(options.Latitude ? FormatDecimalDegrees(*options.Latitude) : QString());
    m_longitude->setText(options.Longitude ? FormatDecimalDegrees(*options.Longitude) : QString());
    // A satellite saved in the options counts as typed; otherwise the receiver's satellite is
    // shown if one is known.
    m_satelliteTyped = !options.Satellite.trimmed().isEmpty();
    m_satellite->setText(m_satelliteTyped ? options.Satellite
            : m_receiverSatellite         ? FormatOrbitalPosition(*m_receiverSatellite)
                                          : QString());
    m_declination->setText(options.Declination ? FormatDecimalDegrees(*options.Declination) : QString());
    m_offset->setText(options.DishOffset ? FormatDecimalDegrees(*options.DishOffset) : QString());
    // setText emits no textEdited, so the fields are recomputed here without fieldsChanged being
    // emitted.
    Recompute();
}

void PointingWindow::StoreFields(Options& options) const
{
    // A coordinate that does not parse is stored as absent, not kept at its earlier value.
    const CoordinateReading latitude = ParseCoordinate(m_latitude->text(), CoordinateAxis::Latitude);
    const CoordinateReading longitude = ParseCoordinate(m_longitude->text(), CoordinateAxis::Longitude);
    options.Latitude = latitude.Degrees ? std::optional(Rounded(*latitude.Degrees)) : std::nullopt;
    options.Longitude = longitude.Degrees ? std::optional(Rounded(*longitude.Degrees)) : std::nullopt;
    // A satellite only shown from the receiver is stored as empty, so the saved options go on
    // following the receiver.
    options.Satellite = m_satelliteTyped ? m_satellite->text().trimmed() : QString();
    const CoordinateReading declination = ParseCoordinate(m_declination->text(), CoordinateAxis::Longitude);
    options.Declination = declination.Degrees ? std::optional(Rounded(*declination.Degrees)) : std::nullopt;
    // An offset that ReadOffset rejects, such as one beyond 90, is stored as absent.
    const std::optional<double> offset = ReadOffset(m_offset->text());
    options.DishOffset = offset ? std::optional(Rounded(*offset)) : std::nullopt;
}

void PointingWindow::SetReceiverSatellite(std::optional<OrbitalPosition> position)
{
    m_receiverSatellite = position;
    // A satellite the user typed is never overwritten by the receiver's.
    if (!m_satelliteTyped)
        m_satellite->setText(position ? FormatOrbitalPosition(*position) : QString());
    Recompute();
}

void PointingWindow::SetDay(QDate day, const QTimeZone& zone)
{
    // Results refer to noon of the given day in `zone`; without SetDay, Recompute uses the current
    // time.
    m_now = QDateTime(day, QTime(12, 0), zone);
    m_zone = zone;
    Recompute();
}

void PointingWindow::Relabel()
{
    setWindowTitle(Text(TextPointing) + QStringLiteral(" – Vantora"));
    m_placeBox->setTitle(Text(TextPointingPlace));
    m_dishBox->setTitle(Text(TextPointingSatellite));
    m_resultBox->setTitle(Text(TextPointingResults));
    m_latitudeLabel->setText(Text(TextPointingLatitude));
    m_longitudeLabel->setText(Text(TextPointingLongitude));
    m_city->setItemText(0, Text(TextPointingCity));
    m_satelliteLabel->setText(Text(TextPointingSatellite));
    m_satellite->setToolTip(Text(TextPointingSatelliteHint));
    m_fromReceiver->setText(Text(TextPointingFromReceiver));
    m_declinationLabel->setText(Text(TextPointingDeclination));
    m_declinationHint->setText(Text(TextPointingDeclinationHint));
    m_offsetLabel->setText(Text(TextPointingOffset));
    for (const auto& [key, labels] : m_results)
        labels.first->setText(Text(key));
    m_results[TextPointingSunTime].first->setToolTip(Text(TextPointingSunTimeTip));
    m_results[TextPointingSunTime].second->setToolTip(Text(TextPointingSunTimeTip));
    // The result values and the move text are worded in the current language, so they are computed
    // again.
    Recompute();
}

QLabel* PointingWindow::ResultValue(TextKey label) const
{
    const auto found = m_results.find(label);
    // Returns null for a label that has no row, and Recompute skips such lines.
    return found == m_results.end() ? nullptr : found->second.second;
}

PointingInput PointingWindow::ReadFields(QStringList* problems) const
{
    PointingInput input;
    const auto coordinate = [&](QLineEdit* field, CoordinateAxis axis, TextKey label) {
        const CoordinateReading reading = ParseCoordinate(field->text(), axis);
        // Empty and unproblematic fields add no problem; an empty field only leaves its value
        // absent.
        const TextKey message = reading.Problem == CoordinateProblem::OutOfRange
            ? TextPointingCoordinateOutOfRange
            : reading.Problem == CoordinateProblem::WrongLetter ? TextPointingCoordinateWrongLetter
                                                                : TextPointingCoordinateUnreadable;
        if (reading.Problem != CoordinateProblem::None && reading.Problem != CoordinateProblem::Empty)
            problems->append(Text(message).arg(Text(label)));
        return reading.Degrees;
    };
    const auto latitude = coordinate(m_latitude, CoordinateAxis::Latitude, TextPointingLatitude);
    const auto longitude = coordinate(m_longitude, CoordinateAxis::Longitude, TextPointingLongitude);
    // The place and its time zone are set only when both coordinates parse.
    if (latitude && longitude) {
        input.Place = GeoPlace { *latitude, *longitude };
        input.Zone = PlaceZone(*input.Place);
    }

    const QString satellite = m_satellite->text().trimmed();
    // A blank satellite field falls back to the receiver's satellite, which may be absent too.
    if (satellite.isEmpty()) {
        input.Satellite = m_receiverSatellite;
    } else {
        input.Satellite = ParseOrbitalPosition(satellite);
        if (!input.Satellite)
            problems->append(Text(TextPointingSatelliteUnreadable));
    }

    const CoordinateReading declination = ParseCoordinate(m_declination->text(), CoordinateAxis::Longitude);
    input.Declination = declination.Degrees;
    if (declination.Problem != CoordinateProblem::None && declination.Problem != CoordinateProblem::Empty)
        problems->append(Text(TextPointingNumberUnreadable).arg(Text(TextPointingDeclination)));

    // A blank offset leaves the input's own default offset in place.
    if (!m_offset->text().trimmed().isEmpty()) {
        const std::optional<double> offset = ReadOffset(m_offset->text());
        if (offset)
            input.DishOffset = *offset;
        else
            problems->append(Text(TextPointingNumberUnreadable).arg(Text(TextPointingOffset)));
    }
    return input;
}

void PointingWindow::Recompute()
{
    QStringList problems;
    const PointingInput input = ReadFields(&problems);
    m_problems->setText(problems.join(QLatin1Char('\n')));
    m_problems->setVisible(!problems.isEmpty());
    // "From receiver" shows when the untyped field holds exactly the receiver's formatted
    // position, or when the field is blank and ReadFields falls back to the receiver's satellite.
    const bool fromReceiver = !m_satelliteTyped && m_receiverSatellite
        && m_satellite->text().trimmed() == FormatOrbitalPosition(*m_receiverSatellite);
    m_fromReceiver->setVisible(
        fromReceiver || (m_satellite->text().trimmed().isEmpty() && m_receiverSatellite));

    // The move from the received satellite, at the place as typed now.
    SatelliteVerdict verdict = m_verdict;
    // The copy takes the place as typed now, so the move text follows the fields while m_verdict
    // stays as it was received.
    verdict.Place = input.Place;
    const bool wrong = verdict.Kind == SatelliteVerdictKind::Wrong;
    m_move->setText(wrong ? SatelliteVerdictText(verdict, CurrentLanguage()) : QString());
    m_move->setVisible(wrong);

    const PointingSummary summary
        = SummarizePointingAt(input, m_now.value_or(QDateTime::currentDateTime()), m_zone);
    const QList<PointingLine> lines = PointingLines(summary);
    // Without a dish result, the first line's value is shown as words, the figures are cleared and
    // the window does not grow.
    const bool figures = summary.Dish.has_value();
    m_figures->setVisible(figures);
    m_words->setVisible(!figures);
    m_skewPicture->SetSkew(figures ? std::optional(summary.Dish->Skew) : std::nullopt);
    if (!figures) {
        m_words->setText(lines.value(0).Value);
        for (const auto& [key, labels] : m_results)
            labels.second->clear();
        return;
    }
    for (const PointingLine& line : lines) {
        if (QLabel* value = ResultValue(line.Label))
            value->setText(line.Value);
    }
    GrowToFit();
}

void PointingWindow::ShowSatelliteVerdict(const SatelliteVerdict& verdict)
{
    m_verdict = verdict;
    Recompute();
}

void PointingWindow::GrowToFit()
{
    // The form of figures gives a wrapped line the height it needs at some
    // other width, and a window does not follow the height its lines need:
    // a longer line (the skew's words, a time by this computer's clock) would
    // be cut. Each value asks for its height at the width it has, and the
    // window grows with them.
    QLayout* layout = this->layout();
    // Nothing is measured while the window is hidden.
    if (!layout || !isVisible())
        return;
    // Minimum heights from an earlier, narrower layout are dropped first so that they cannot hold
    // the window up.
    for (const auto& [key, labels] : m_results)
        labels.second->setMinimumHeight(0);
    layout->activate(); // the values' widths at this window's width
    for (const auto& [key, labels] : m_results)
        labels.second->setMinimumHeight(labels.second->heightForWidth(labels.second->width()));
    layout->activate();
    // The window only grows and never shrinks here, so a second pass after the resize finds the
    // height enough and stops.
    const int needed = layout->hasHeightForWidth() ? layout->totalHeightForWidth(width()) : 0;
    if (needed > height())
        resize(width(), needed);
}

void PointingWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Once the layout has given the values their new width.
    QMetaObject::invokeMethod(
        this, [this] { GrowToFit(); }, Qt::QueuedConnection);
}

void PointingWindow::UserChanged()
{
    // Recomputes before emitting, so that a handler of fieldsChanged that calls StoreFields sees
    // the same fields as the shown results.
    Recompute();
    emit fieldsChanged();
}

void PointingWindow::showEvent(QShowEvent* event)
{
    Recompute(); // the day may have changed since
    QWidget::showEvent(event);
}

} // namespace vantora
