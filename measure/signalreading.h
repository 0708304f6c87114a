#pragma once

#include <QString>

#include <cstdint>

namespace vantora {

// The values of one measuring pass, cut out of a "web/signal" answer.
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

    friend bool operator==(const SignalReading&, const SignalReading&) = default;
};

// Reads the signal values from a receiver's answer: CR, LF and tabs removed,
// the four elements cut out, units and blanks dropped, each text read as a
// whole number. A missing element gives an empty text and 0.
SignalReading ParseSignalAnswer(const QString& answer);

// The whole number at the start of `text`: leading blanks and tabs skipped, an
// optional sign, then decimal digits up to the first other character (so
// "12.9" and "12,9" give 12). No digits give 0; numbers beyond the 64-bit range
// stay at its nearest end.
std::int64_t ReadWholeNumber(const QString& text);

} // namespace vantora
