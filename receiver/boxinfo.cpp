#include "receiver/boxinfo.h"

#include "core/plaintext.h"
#include "receiver/textextract.h"

namespace vantora {

namespace {

// Counted in the whole answer: one element per tuner of the receiver.
constexpr QLatin1StringView TunerTypeTag("<type>");

struct BoxInfoLine
{
    QLatin1StringView Label;
    QLatin1StringView Tag; // empty: the tuner count
};

// The labels stay English in every language; the tab after them lines the
// values up.
constexpr BoxInfoLine BoxInfoLines[] = {
    { QLatin1StringView("Model Name:    "), QLatin1StringView("<e2model>") },
    { QLatin1StringView("Distro Name:   "), QLatin1StringView("<e2distroversion>") },
    { QLatin1StringView("Image Version: "), QLatin1StringView("<e2imageversion>") },
    { QLatin1StringView("Enigma Version:"), QLatin1StringView("<e2enigmaversion>") },
    { QLatin1StringView("OE Version:    "), QLatin1StringView("<e2oeversion>") },
    { QLatin1StringView("Driver Date:   "), QLatin1StringView("<e2driverdate>") },
    { QLatin1StringView("WebIF Version: "), QLatin1StringView("<e2webifversion>") },
    { QLatin1StringView("Tuner Driver:  "), TunerTypeTag },
    { QLatin1StringView("Tuner Count:   "), QLatin1StringView() },
    { QLatin1StringView("Service Name:  "), QLatin1StringView("<e2servicename>") },
    { QLatin1StringView("\nIP Address:    "), QLatin1StringView("<e2lanip>") },
};

QString TunerCount(const QString& answer)
{
    qsizetype count = 0;
    for (qsizetype at = answer.indexOf(TunerTypeTag); at >= 0;
         at = answer.indexOf(TunerTypeTag, at + TunerTypeTag.size()))
        ++count;
    return QString::number(count);
}

} // namespace

QString BoxInfoText(const QString& answer)
{
    QString text;
    for (const BoxInfoLine& line : BoxInfoLines) {
        QString value;
        if (line.Tag.isEmpty())
            value = TunerCount(answer);
        else if (line.Tag == TunerTypeTag)
            // Some answers write the driver name between blanks.
            value = TrimBlanks(ExtractTag(answer, line.Tag));
        else
            value = ExtractTag(answer, line.Tag);
        if (value.isEmpty())
            continue;
        text += line.Label;
        text += u'\t';
        text += value;
        text += u'\n';
    }
    return text;
}

QString BoxInfoTitle(const QString& name)
{
    return QStringLiteral("Vantora > Boxinfo: ") + name;
}

} // namespace vantora
