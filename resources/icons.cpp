#include "resources/icons.h"

#include "resources/pngdecoder.h"

#include <array>

namespace vantora {

namespace {

using IconImages = std::array<QImage, LastIconNumber - FirstIconNumber + 1>;

const IconImages& DecodedIcons()
{
    static const IconImages images = [] {
        IconImages decoded;
        for (int i = 0; i < EmbeddedIconCount; ++i) {
            const EmbeddedIcon& icon = EmbeddedIcons[i];
            if (icon.number >= FirstIconNumber && icon.number <= LastIconNumber)
                decoded[std::size_t(icon.number - FirstIconNumber)] = DecodePng(icon.data, icon.size);
        }
        return decoded;
    }();
    return images;
}

} // namespace

void DecodeIcons()
{
    DecodedIcons();
}

QImage IconImage(int number)
{
    if (number < FirstIconNumber || number > LastIconNumber)
        return QImage();
    return DecodedIcons()[std::size_t(number - FirstIconNumber)];
}

} // namespace vantora
