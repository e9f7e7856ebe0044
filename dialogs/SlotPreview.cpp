#include "dialogs/SlotPreview.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <algorithm>
#include <exception>

#include "raster/PainterCanvas.h"
#include "tree/RandomSource.h"
#include "tree/ScaledCanvas.h"
#include "tree/TreeDrawer.h"

namespace ramelo {

QImage drawTreePreview(const TreeParams& params, uint64_t seed, QSize picture, int maxSide) {
    if (picture.isEmpty() || maxSide <= 0) return {};
    const double scale =
        std::min(1.0, double(maxSide) / double(std::max(picture.width(), picture.height())));
    try {
        PainterCanvas canvas;
        ScaledCanvas scaled(canvas, scale);
        SeededRandom random(seed);
        // The geometry is the window's own at scale 1: the same tree, only smaller.
        drawTree(params, PassFrame::forPicture(picture.width(), picture.height()), scaled, random);
        return canvas.image().copy();
    } catch (const std::exception&) {
        // A picture that cannot be drawn (no memory for it) is simply not shown.
        return {};
    }
}

SlotPreview::SlotPreview(QWidget* owner) : QLabel(owner, Qt::ToolTip | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("SlotPreview"));
    setFrameShape(QFrame::Box);
    setLineWidth(1);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
}

void SlotPreview::showAt(const QImage& image, QPoint globalPos) {
    if (image.cacheKey() != image_.cacheKey()) {
        image_ = image;
        setPixmap(QPixmap::fromImage(image_));
        adjustSize();
    }
    // Below and to the right of the pointer, as a tooltip stands, and within the screen.
    QPoint at = globalPos + QPoint(16, 16);
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect room = screen->availableGeometry();
        if (at.x() + width() > room.right()) at.setX(globalPos.x() - 16 - width());
        if (at.y() + height() > room.bottom()) at.setY(globalPos.y() - 16 - height());
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() - height())));
    }
    move(at);
    if (!isVisible()) show();
    raise();
}

}  // namespace ramelo
