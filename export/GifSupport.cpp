/*
 * Passes giflib's output to a QIODevice and turns palettes into giflib colour tables.
 */
#include "export/GifSupport.h"

namespace ramelo::gif {

int writeToDevice(GifFileType* gif, const GifByteType* data, int length) {
    auto* device = static_cast<QIODevice*>(gif->UserData);
    // giflib compares this count with length, so a short write or -1 becomes its write error.
    return int(device->write(reinterpret_cast<const char*>(data), length));
}

ColourMap colourMap(const std::vector<uint32_t>& palette) {
    int bits = 1;
    // Five entries give 3 bits and a table of 8; a single entry still gives 2.
    while ((size_t(1) << bits) < palette.size()) {
        ++bits;
    }
    std::vector<GifColorType> colours(size_t(1) << bits, GifColorType{0, 0, 0});
    for (size_t i = 0; i < palette.size() && i < colours.size(); ++i) {
        const uint32_t c = palette[i];
        colours[i] = GifColorType{GifByteType(c >> 16), GifByteType(c >> 8), GifByteType(c)};
    }
    return ColourMap(GifMakeMapObject(int(colours.size()), colours.data()));
}

}  // namespace ramelo::gif
