#include "ui/qrcodeimage.h"

#include <qrencode.h>

#include <memory>

namespace vantora {

namespace {

constexpr int QuietZone = 4;

struct QrCodeFree
{
    void operator()(QRcode* code) const { QRcode_free(code); }
};

} // namespace

QImage QrCodeImage(const QString& text, int scale)
{
    const QByteArray bytes = text.toUtf8();
    // Medium error correction: a phone camera reads it off a screen at an angle.
    const std::unique_ptr<QRcode, QrCodeFree> code(
        QRcode_encodeString8bit(bytes.constData(), 0, QR_ECLEVEL_M));
    if (!code || scale < 1)
        return {};
    const int side = (code->width + 2 * QuietZone) * scale;
    QImage image(side, side, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (!(code->data[y * code->width + x] & 1))
                continue;
            for (int dy = 0; dy < scale; ++dy) {
                uchar* line = image.scanLine((y + QuietZone) * scale + dy);
                std::fill_n(line + (x + QuietZone) * scale, scale, uchar(0));
            }
        }
    }
    return image;
}

} // namespace vantora
