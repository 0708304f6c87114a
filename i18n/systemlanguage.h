#pragma once

#include <QString>
#include <QStringList>

namespace vantora {

// The language of a first start, from the user's preferred languages as the
// system lists them ("es-ES", "tr", "de-AT", "C", ...): the first of them that
// is German, English, Spanish or Turkish, named as the settings file names it;
// English when none is.
QString LanguageForLocales(const QStringList& preferred);

// LanguageForLocales of the system's preferred languages.
QString SystemLanguage();

} // namespace vantora
