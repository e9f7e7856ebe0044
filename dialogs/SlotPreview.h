#pragma once
// A favourite's tree as a small picture, shown beside its row while the pointer rests on it.

#include <QImage>
#include <QLabel>
#include <QSize>
#include <cstdint>

#include "tree/TreeParams.h"

namespace ramelo {

// The tree that `params` and `seed` make on a picture of `picture` pixels, drawn by the one
// drawing pass, scaled so that its longer side is at most `maxSide` pixels (never enlarged).
// A null image when nothing can be drawn (an empty size, no memory for the picture).
QImage drawTreePreview(const TreeParams& params, uint64_t seed, QSize picture, int maxSide);

// The floating picture: a tooltip-like window of its own, showing one image until hidden.
class SlotPreview : public QLabel {
    Q_OBJECT
  public:
    // The longer side of the picture shown.
    static constexpr int kMaxSide = 240;

    explicit SlotPreview(QWidget* owner);

    // Shows `image` with its top left corner near `globalPos`, kept on that screen.
    void showAt(const QImage& image, QPoint globalPos);
    // The image shown (null when none has been).
    const QImage& image() const { return image_; }

  private:
    QImage image_;
};

}  // namespace ramelo
