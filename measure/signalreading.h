#pragma once

#include "core/plaintext.h"

#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>

namespace vantora {

struct ReceiverReply;

// What a measuring pass's answer looked like.
enum class AnswerForm {
    Numbers, // at least one of the four values has a digit
    NoService, // the values are there but empty (" dB"): no service is running
    EmptyBody, // the receiver answered with nothing at all
    Failed, // the request failed: no answer to read
};

// The values of one measuring pass, cut out of a "web/signal" answer. A value
// that any thread may keep and compare.
struct SignalReading
{
    QString SnrDbText; // "<e2snrdb>" without " dB" (any case), for example 12.34
    QString SnrText; // "<e2snr>" without blanks, for example 73%
    QString BerText; // "<e2ber>" without blanks
    QString AgcText; // "<e2acg>" without blanks
    std::int64_t SnrDb = 0;
    std::int64_t SnrPercent = 0;
    std::int64_t Ber = 0;
    std::int64_t Agc = 0;
    double SnrDecibels = 0; // the dB value with its fraction: 12.34
    AnswerForm Form = AnswerForm::NoService;
    // When the answer came (monotonic); the epoch for a reading not taken
    // from a receiver.
    std::chrono::steady_clock::time_point Time {};

    friend bool operator==(const SignalReading&, const SignalReading&) = default;
};

// Reads the signal values from a receiver's answer: CR, LF and tabs removed,
// the four elements cut out, units and blanks dropped, each text read as a
// whole number. A missing element gives an empty text and 0.
// Form tells NoService from Numbers, and EmptyBody for an empty answer.
SignalReading ParseSignalAnswer(const QString& answer);

// The reading of a pass's reply that came at `time`: the answer's values, or
// nothing with the Failed form when the request failed.
SignalReading ReadSignalReply(const ReceiverReply& reply, std::chrono::steady_clock::time_point time);

// The range in which each value of a tuner can really lie. A receiver sends
// whatever its driver or a fault makes of it; a value outside its range is
// shown as sent, but the alignment never reckons with it: it would be a best
// nobody can reach, a graph of millions of grid lines, an overflow.
inline constexpr double LowestSnrDecibels = -20.0;
inline constexpr double HighestSnrDecibels = 60.0;
inline constexpr std::int64_t HighestPercent = 100; // SNR % and AGC, from 0
// The driver counts bit errors in 32 bits.
inline constexpr std::int64_t HighestBer = 0xFFFF'FFFFLL;

bool PercentInRange(std::int64_t percent);
bool DecibelsInRange(double decibels);
bool BerInRange(std::int64_t ber);

// A driver without a dB value repeats the percentage as a whole number in the
// dB field ("76 dB" beside "76 %"); a dB field without digits is no dB value
// either.
bool GivesNoDecibels(const SignalReading& reading);

// The reading's dB value, when the receiver gave one inside its range.
std::optional<double> UsableDecibels(const SignalReading& reading);
// The SNR percentage, when inside 0 … 100.
std::optional<std::int64_t> UsablePercent(const SignalReading& reading);
// True when one of the values the receiver gave lies outside its range: the
// main window shows that value, nothing else uses it (the others still count).
bool HasValueOutOfRange(const SignalReading& reading);
// The percentage the speech says: 0 without one inside its range.
int SpokenPercent(const SignalReading& reading);

// The number at the start of `text` with its fraction after "." or ","
// ("12.34" and "12,34" give 12.34); the whole part read as by ReadWholeNumber
// (core/plaintext.h).
double ReadDecimal(const QString& text);

} // namespace vantora
