#pragma once

#include <QImage>

#include <cstddef>

namespace vantora {

// The icons are known only by their numbers, 103 to 119.
inline constexpr int FirstIconNumber = 103;
inline constexpr int LastIconNumber = 119;

// One PNG file as embedded in the program.
struct EmbeddedIcon
{
    int number;
    const unsigned char* data;
    std::size_t size;
};

extern const EmbeddedIcon EmbeddedIcons[];
extern const int EmbeddedIconCount;

// Decodes every embedded icon once, in increasing order. Later calls do nothing.
void DecodeIcons();

// The decoded 16 x 16 image with alpha of icon `number`; a null image for a
// number that has no icon. Decodes the icons first if that has not happened.
QImage IconImage(int number);

} // namespace vantora
