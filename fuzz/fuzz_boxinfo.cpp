// About answers turned into the box information text: the tuner count line is
// always there with the count of "<type>" in the answer, and no value carries
// a "<" into the message.
#include "receiver/boxinfo.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace vantora;
    const QString answer = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = BoxInfoText(answer);
    const QString countLine = QStringLiteral("Tuner Count:   \t")
        + QString::number(answer.count(QStringLiteral("<type>"))) + u'\n';
    if (!text.contains(countLine) || !text.endsWith(u'\n') || text.contains(u'<'))
        std::abort();
    return 0;
}
