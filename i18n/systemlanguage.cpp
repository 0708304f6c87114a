#include "i18n/systemlanguage.h"

#include <QLocale>
#include <QRegularExpression>

namespace vantora {

QString LanguageForLocales(const QStringList& preferred)
{
    static constexpr struct
    {
        const char* code;
        const char* name;
    } Known[] = { { "de", "Deutsch" }, { "en", "English" }, { "es", "Spanish" }, { "tr", "Turkish" } };
    for (const QString& locale : preferred) {
        // "de", "de-AT", "de_AT.UTF-8", "de_DE@euro": the language is what
        // stands before the first separator.
        const QString code = locale.section(QRegularExpression(QStringLiteral("[-_.@]")), 0, 0).toLower();
        for (const auto& known : Known)
            if (code == QLatin1String(known.code))
                return QLatin1String(known.name);
    }
    return QStringLiteral("English");
}

QString SystemLanguage()
{
    return LanguageForLocales(QLocale::system().uiLanguages());
}

} // namespace vantora
