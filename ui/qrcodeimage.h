#pragma once

#include <QImage>
#include <QString>

namespace vantora {

// `text` as a QR code: black modules on white with the quiet zone of four
// modules around them, each module `scale` pixels wide. A null image when the
// text does not fit into a QR code.
QImage QrCodeImage(const QString& text, int scale);

} // namespace vantora
