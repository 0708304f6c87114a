#pragma once

#include <QString>

namespace vantora {

// The message text of the box information built from a "web/about" answer: one
// line per value the answer has (model, distribution, image, Enigma, OE,
// driver date, web interface, tuner driver, tuner count, current service, and
// after an empty line the IP address), each a 15-character label, a tab, the
// value and a line feed. The tuner count line is always there.
QString BoxInfoText(const QString& answer);

// The message box title for the receiver called `name`.
QString BoxInfoTitle(const QString& name);

} // namespace vantora
