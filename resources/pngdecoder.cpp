#include "resources/pngdecoder.h"

#include <png.h>

#include <vector>

namespace vantora {

namespace {

// Owns a libpng simplified-API read: whatever libpng allocated is released
// on every path out, also after an error half way through.
class PngImage
{
public:
    PngImage() { m_image.version = PNG_IMAGE_VERSION; }
    ~PngImage() { png_image_free(&m_image); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    bool Begin(const unsigned char* data, std::size_t size)
    {
        return png_image_begin_read_from_memory(&m_image, data, size) != 0;
    }

    QImage Finish()
    {
        m_image.format = PNG_FORMAT_RGBA;
        const int width = int(m_image.width);
        const int height = int(m_image.height);
        QImage image(width, height, QImage::Format_RGBA8888);
        if (image.isNull())
            return QImage();
        const auto stride = static_cast<png_int_32>(image.bytesPerLine());
        if (png_image_finish_read(&m_image, nullptr, image.bits(), stride, nullptr) == 0)
            return QImage();
        return image;
    }

private:
    png_image m_image {};
};

} // namespace

QImage DecodePng(const unsigned char* data, std::size_t size)
{
    if (!data || size == 0)
        return QImage();
    PngImage png;
    if (!png.Begin(data, size))
        return QImage();
    return png.Finish();
}

} // namespace vantora
