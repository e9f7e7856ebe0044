#pragma once
// What the still and the animated GIF writers share: giflib writing to a QIODevice and the
// colour table made from a palette. Internal to export/.

#include <gif_lib.h>

#include <QIODevice>
#include <cstdint>
#include <memory>
#include <vector>

namespace ramelo::gif {

// giflib's output function for EGifOpen with the device as its user data.
int writeToDevice(GifFileType* gif, const GifByteType* data, int length);

struct MapDeleter {
    void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColourMap = std::unique_ptr<ColorMapObject, MapDeleter>;

// A colour table of the palette's entries (0xRRGGBB), padded with black to the power of two of
// at least two entries that GIF wants; null when giflib cannot make it.
ColourMap colourMap(const std::vector<uint32_t>& palette);

}  // namespace ramelo::gif
