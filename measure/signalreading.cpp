#include "measure/signalreading.h"

#include "receiver/receiverreply.h"
#include "receiver/textextract.h"

#include <algorithm>

namespace vantora {

namespace {

bool HasDigit(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

bool PercentInRange(std::int64_t percent)
{
    return percent >= 0 && percent <= HighestPercent;
}

bool DecibelsInRange(double decibels)
{
    // Also false for NaN.
    return decibels >= LowestSnrDecibels && decibels <= HighestSnrDecibels;
}

bool BerInRange(std::int64_t ber)
{
    return ber >= 0 && ber <= HighestBer;
}

bool GivesNoDecibels(const SignalReading& reading)
{
    if (!HasDigit(reading.SnrDbText))
        return true;
    const bool fraction = reading.SnrDbText.contains(u'.') || reading.SnrDbText.contains(u',');
    return !fraction && reading.SnrDb == reading.SnrPercent;
}

std::optional<double> UsableDecibels(const SignalReading& reading)
{
    if (reading.Form != AnswerForm::Numbers || GivesNoDecibels(reading)
        || !DecibelsInRange(reading.SnrDecibels))
        return std::nullopt;
    return reading.SnrDecibels;
}

std::optional<std::int64_t> UsablePercent(const SignalReading& reading)
{
    if (!PercentInRange(reading.SnrPercent))
        return std::nullopt;
    return reading.SnrPercent;
}

bool HasValueOutOfRange(const SignalReading& reading)
{
    if (reading.Form != AnswerForm::Numbers)
        return false;
    // Without dB, the dB field is the percentage again.
    const bool decibels = GivesNoDecibels(reading) || DecibelsInRange(reading.SnrDecibels);
    return !decibels || !PercentInRange(reading.SnrPercent) || !BerInRange(reading.Ber)
        || !PercentInRange(reading.Agc);
}

int SpokenPercent(const SignalReading& reading)
{
    return int(UsablePercent(reading).value_or(0));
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

    if (answer.isEmpty())
        reading.Form = AnswerForm::EmptyBody;
    else if (HasDigit(reading.SnrDbText) || HasDigit(reading.SnrText) || HasDigit(reading.BerText)
        || HasDigit(reading.AgcText))
        reading.Form = AnswerForm::Numbers;
    else
        reading.Form = AnswerForm::NoService;
    return reading;
}

} // namespace vantora
