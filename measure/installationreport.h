#pragma once

#include "core/orbitalposition.h"
#include "measure/installationverdict.h"
#include "measure/qefthreshold.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace vantora {

// The transponder the installation check tuned for one quarter, as the
// receiver's channel list describes it.
struct CheckedTransponder
{
    QString Channel; // the service's name, as the receiver sent it
    QString Reference; // the service reference it was zapped to
    int FrequencyKHz = 0;
    Polarisation Pol = Polarisation::Horizontal;
    int SymbolRate = 0; // symbols per second
    std::optional<TransmissionMode> Mode; // none when the list leaves it automatic
};

struct QuarterResult
{
    QuarterMeasurement Measured;
    std::optional<CheckedTransponder> Transponder; // none: not available on this satellite
};

// Everything a finished (or cancelled) installation check hands over: what
// the report window shows and the PDF and CSV carry. Never the receiver's
// address or credentials.
struct InstallationReport
{
    QDateTime When;
    QString ReceiverName;
    std::optional<OrbitalPosition> Satellite;
    std::optional<double> Latitude; // the place, when one is set
    std::optional<double> Longitude;
    std::optional<double> SkewDegrees; // the pointing window's skew for the place, when set
    QString SoftwareVersion;
    std::vector<QuarterResult> Quarters; // in the order of AllQuarters
    std::vector<Diagnosis> Findings;
    bool Cancelled = false; // stopped before every quarter was measured
    // Zapping back to the service watched before failed: the receiver still
    // shows this test channel (its name as the receiver sent it).
    std::optional<QString> StillOn;
};

} // namespace vantora
