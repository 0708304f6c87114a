// Signal answers as the measuring loop reads them.
#include "measure/signalreading.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vantora;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const SignalReading reading = ParseSignalAnswer(text);
    for (const QString* value :
        { &reading.SnrDbText, &reading.SnrText, &reading.BerText, &reading.AgcText }) {
        // Line breaks and tabs are gone before the cut, and a value ends before the next tag.
        if (value->contains(QLatin1Char('<')) || value->contains(QLatin1Char('\n'))
            || value->contains(QLatin1Char('\t')))
            std::abort();
    }
    for (const QString* value : { &reading.SnrText, &reading.BerText, &reading.AgcText }) {
        if (value->contains(QLatin1Char(' ')))
            std::abort();
    }
    // A number comes from its text.
    if (reading.SnrPercent != 0 && reading.SnrText.isEmpty())
        std::abort();
    (void)ReadWholeNumber(text);
    return 0;
}
