#include "i18n/texts.h"

#include <QReadWriteLock>

#include <atomic>

namespace vantora {

namespace {
// Placeholder until the wording table lands: the current language only.
std::atomic<int> g_language{0};
} // namespace

QString Text(TextKey)
{
    return QString();
}

bool IsKnownLanguage(const QString& language)
{
    for (const char* name : LanguageNames)
        if (language == QLatin1String(name))
            return true;
    return false;
}

void LoadTexts(const QString& language)
{
    for (int i = 0; i < 4; ++i)
        if (language == QLatin1String(LanguageNames[i]))
            g_language.store(i);
}

QString CurrentLanguage()
{
    return QLatin1String(LanguageNames[g_language.load()]);
}

} // namespace vantora
