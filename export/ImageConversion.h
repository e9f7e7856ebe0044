#pragma once
// Converting a picture between pixel formats on the calling thread only.

#include <QImage>

namespace ramelo {

// `image` in `format`, as QImage::convertToFormat gives it, or a null picture when the copy
// cannot be allocated. QImage::convertToFormat shares a large picture out to a pool of threads
// and waits for the pieces; where a pool thread cannot be started (too little address space
// left) it waits for ever. Here the copy is allocated first and then filled strip by strip,
// each strip small enough for Qt to convert it on the calling thread.
QImage convertedOnThisThread(const QImage& image, QImage::Format format);

}  // namespace ramelo
