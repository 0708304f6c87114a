#pragma once

#include <QString>

#include <cstdint>

namespace vantora {

// The text without the blanks (spaces only) at its ends; a tab or a line
// break stays, so a value that carries one is not mistaken for a clean one.
QString TrimBlanks(const QString& text);

// The whole number at the start of `text`: leading blanks and tabs skipped, an
// optional sign, then decimal digits up to the first other character (so
// "12.9" and "12,9" give 12). No digits give 0; numbers beyond the 64-bit range
// stay at its nearest end. The one reader for numbers a receiver or a settings
// file writes, so that none of them can overflow.
std::int64_t ReadWholeNumber(const QString& text);

} // namespace vantora
