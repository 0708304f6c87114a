#include "measure/signalreading.h"

#include "receiver/receiverreply.h"
#include "receiver/textextract.h"

#include <algorithm>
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

double ReadDecimal(const QString& text)
{
    const double whole = double(ReadWholeNumber(text));
    qsizetype i = 0;
    const qsizetype size = text.size();
    while (i < size && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    const bool negative = i < size && text[i] == u'-';
    if (i < size && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    while (i < size && text[i] >= u'0' && text[i] <= u'9')
        ++i;
    if (i >= size || (text[i] != u'.' && text[i] != u','))
        return whole;
    double fraction = 0;
    double scale = 0.1;
    // Digits beyond a double's precision change nothing.
    for (++i; i < size && text[i] >= u'0' && text[i] <= u'9' && scale > 1e-17; ++i, scale /= 10)
        fraction += (text[i].unicode() - u'0') * scale;
    return negative ? whole - fraction : whole + fraction;
}

SignalReading ReadSignalReply(const ReceiverReply& reply, std::chrono::steady_clock::time_point time)
{
    SignalReading reading;
    if (reply.IsOk())
        reading = ParseSignalAnswer(reply.Text());
    else
        reading.Form = AnswerForm::Failed;
    reading.Time = time;
    return reading;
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
    reading.SnrDecibels = ReadDecimal(reading.SnrDbText);

    const auto hasDigit = [](const QString& value) {
        return std::any_of(value.cbegin(), value.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (answer.isEmpty())
        reading.Form = AnswerForm::EmptyBody;
    else if (hasDigit(reading.SnrDbText) || hasDigit(reading.SnrText) || hasDigit(reading.BerText)
        || hasDigit(reading.AgcText))
        reading.Form = AnswerForm::Numbers;
    else
        reading.Form = AnswerForm::NoService;
    return reading;
}

} // namespace vantora
