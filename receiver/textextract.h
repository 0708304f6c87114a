#pragma once

#include <QString>

namespace vantora {

// `text` with the five XML character entities (&quot; &apos; &lt; &gt; &amp;)
// replaced in one pass from left to right; every other entity stays.
QString ReplaceXmlEntities(const QString& text);

// The characters after the first occurrence of the opening tag `tag` (for
// example "<e2snr>") in `text`, an answer as the receiver sent it, with the
// XML entities replaced (once) and up to the first "<" after that; the empty
// text when the tag is missing or nothing ends the value. Nothing is trimmed.
// Letter case counts.
QString ExtractTag(const QString& text, const QString& tag);

// True when `text` reads as a non-zero number (decimal comma allowed,
// floating point including hexadecimal and "inf", or an integer written plain,
// as "$" hexadecimal or "%" binary) or is exactly "0".
bool IsNumeric(const QString& text);

} // namespace vantora
