#pragma once

#include <QImage>

#include <cstddef>

namespace vantora {

// Decodes a PNG file held in memory into a 32-bit image with alpha. A null
// image when the bytes are not a PNG file libpng can read.
QImage DecodePng(const unsigned char* data, std::size_t size);

} // namespace vantora
