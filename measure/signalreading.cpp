#include "measure/signalreading.h"

#include "receiver/textextract.h"

#include <limits>

namespace vantora {

std::int64_t ReadWholeNumber(const QString& text)
{
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < size && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Accumulated as a negative number, whose range reaches one further.
    constexpr std::int64_t Lowest = std::numeric_limits<std::int64_t>::min();
    std::int64_t value = 0;
    bool saturated = false;
    for (; i < size && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        const int digit = text[i].unicode() - u'0';
        if (value < (Lowest + digit) / 10) {
            saturated = true;
            value = Lowest;
        } else if (!saturated) {
            value = value * 10 - digit;
        }
    }
    if (negative)
        return value;
    return value == Lowest ? std::numeric_limits<std::int64_t>::max() : -value;
}

SignalReading ParseSignalAnswer(const QString& answer)
{
    QString text = answer;
    text.remove(u'\r');
    text.remove(u'\n');
    text.remove(u'\t');

    SignalReading reading;
    reading.SnrDbText = ExtractTag(text, QStringLiteral("<e2snrdb>"));
    reading.SnrText = ExtractTag(text, QStringLiteral("<e2snr>"));
    reading.BerText = ExtractTag(text, QStringLiteral("<e2ber>"));
    reading.AgcText = ExtractTag(text, QStringLiteral("<e2acg>"));

    reading.SnrDbText.remove(QStringLiteral(" db"), Qt::CaseInsensitive);
    reading.SnrText.remove(u' ');
    reading.BerText.remove(u' ');
    reading.AgcText.remove(u' ');

    reading.SnrDb = ReadWholeNumber(reading.SnrDbText);
    reading.SnrPercent = ReadWholeNumber(reading.SnrText);
    reading.Ber = ReadWholeNumber(reading.BerText);
    reading.Agc = ReadWholeNumber(reading.AgcText);
    return reading;
}

} // namespace vantora
