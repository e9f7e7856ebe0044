/*
 * Draws a batch of items into the rows from top_ to bottom_ - 1 of a larger picture, in the
 * picture's own coordinates. draw() takes the items in order, passes over those outside the rows,
 * and sends the others either to coverage routines, whose results are blended straight into the
 * premultiplied pixels, or to a QPainter clipped to the band. The painter, its current pen and the
 * coverage buffers are kept from item to item to save setting them up again. Where extents_ is
 * set, it is told which columns an item may touch before the pixels are written.
 */
#include "raster/Band.h"

#include <algorithm>
#include <bit>
#include <cstring>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "raster/Blend.h"
#include "raster/CapsuleCoverage.h"
#include "raster/CurveFlattening.h"
#include "raster/Geometry.h"
#include "raster/PlainPainter.h"
#include "raster/PolyCapsuleCoverage.h"
#include "raster/SimdLevel.h"
#include "raster/Stamp.h"
#include "raster/ThinLineCoverage.h"

namespace ramelo::raster {

namespace {

// Which of the sixteen bytes at p are not 0, a bit each.
inline uint32_t nonzero(const uint8_t* p) {
#ifdef __SSE2__
    if (simdLevel() >= SimdLevel::Sse2) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // The comparison sets a bit for a byte that is 0, hence the inversion. Bytes 0, 0, 5, 9
        // and twelve zeros give 0xFFF3, inverted and cut to sixteen bits 0x000C.
        return ~static_cast<uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128()))) &
               0xFFFFu;
    }
#endif
    uint32_t bits = 0;
    for (int i = 0; i < 16; ++i) bits |= (p[i] != 0 ? 1u : 0u) << i;
    return bits;
}

}  // namespace

// base is the first row of the whole picture, not of the band. The images made here are views of
// that memory, which must outlive the band. An empty band leaves view_ null, and draw() then does
// nothing.
Band::Band(uchar* base, qsizetype bpl, const QSize& pic, int top, int bottom)
    : pic_(pic), top_(top), bottom_(bottom) {
    if (bottom > top) {
        view_ = QImage(base + bpl * top, pic.width(), bottom - top, bpl,
                       QImage::Format_ARGB32_Premultiplied);
        bits_ = view_.bits();
        bpl_ = bpl;
        // QPainter works on the whole picture, clipped to the band: its stroker cuts curves at
        // the edges of the device, so on a device of the band's rows alone a curve crossing
        // where the bands meet would be flattened differently there, and a row would depend
        // on where the bands meet. Only the band's own rows are read or written.
        whole_ = QImage(base, pic.width(), pic.height(), bpl, QImage::Format_ARGB32_Premultiplied);
    }
}

Band::~Band() {
    // A QPainter has to end before the image it paints on is destroyed.
    if (painter_.isActive()) painter_.end();
}

QPainter& Band::paint() {
    // Begun at the first item that needs it, so a band without such items never pays for a
    // painter. It then stays active, and draw() must leave its brush and pen_ as the next item
    // expects them.
    if (!painter_.isActive()) {
        painter_.begin(&whole_);
        painter_.setRenderHint(QPainter::Antialiasing, true);
        painter_.setClipRect(QRect(0, top_, pic_.width(), bottom_ - top_));
        painter_.setBrush(Qt::NoBrush);
    }
    return painter_;
}

void Band::capsule(const Item::Segment& s) {
    const CapsuleCoverage c(s.x1, s.y1, s.x2, s.y2, s.r, pic_);
    // Both ends are inclusive, while bottom_ is one past the last row. A stroke wholly outside the
    // band gives y0 > y1.
    const int y0 = std::max(top_, c.firstRow());
    const int y1 = std::min(bottom_ - 1, c.lastRow());
    if (y0 > y1) return;
    if (c.inBlock()) {
        // A small stroke: all its rows at once, then each row from its first covered pixel
        // to its last.
        constexpr int kColumns = CapsuleCoverage::kBlockColumns;
        const size_t need = static_cast<size_t>(y1 - y0 + 2) * kColumns;
        // The buffer only grows, so later strokes reuse it.
        if (cover_.size() < need) cover_.resize(need);
        const int stride = c.block(y0, y1, cover_.data());
        const int x0 = c.blockLeft();
        // nonzero() reads sixteen bytes whatever the block's width, and this mask drops those
        // right of the block. A block from column 20 to 26 has 7 columns, so the mask is 0x7F.
        const uint32_t columns = (1u << (c.blockRight() - x0 + 1)) - 1;
        for (int y = y0; y <= y1; ++y) {
            const uint8_t* cov = cover_.data() + static_cast<size_t>(y - y0) * stride;
            const uint32_t covered = nonzero(cov) & columns;
            // With no bit set the counts below would give no valid span.
            if (covered == 0) continue;
            // The lowest and highest set bits are the ends of the span. For x0 = 20 and covered =
            // 0x1C, bits 2 to 4, xs is 22 and xe is 31 - 27 + 20 = 24.
            const int xs = x0 + std::countr_zero(covered);
            const int xe = x0 + 31 - std::countl_zero(covered);
            if (extents_) extents_->mark(y, xs, xe);
            // The block's coverage starts at x0, so it is moved on to xs. The last argument tells
            // whether three more pixels of the row lie right of the span: in a picture 100 wide,
            // true for xe = 96 and false for 97.
            blendSpan(row(y) + xs, cov + (xs - x0), xe - xs + 1, s.premul, xe + 3 < pic_.width());
        }
        return;
    }
    cover_.resize(std::max(cover_.size(), static_cast<size_t>(pic_.width()) + 3));
    for (int y = y0; y <= y1; ++y) {
        int xs, xe;
        // Here the coverage starts at xs itself, not at a fixed left column, so it is blended
        // without an offset.
        if (c.row(y, xs, xe, cover_.data())) {
            if (extents_) extents_->mark(y, xs, xe);
            blendSpan(row(y) + xs, cover_.data(), xe - xs + 1, s.premul);
        }
    }
}

void Band::thinLine(const Item::Segment& s, int ya, int yb) {
    // Its pixels lie within a pixel and a half of the segment's box.
    if (extents_)
        extents_->markBox(ifloor(std::min(s.x1, s.x2)) - 3, iceil(std::max(s.x1, s.x2)) + 3, ya, yb,
                          top_, bottom_);
    // The pixels are gathered and then blended four at a time (a line touches each of its
    // pixels once, so in any groups).
    constexpr int kHeld = 32;
    // Pointers and coverages are held in step. A full set is blended at once, which keeps n below
    // kHeld whenever a new pixel arrives.
    uint32_t* held[kHeld];
    uint32_t cover[kHeld];
    int n = 0;
    thinLineCoverage(pic_, top_, bottom_, s.x1, s.y1, s.x2, s.y2, [&](int x, int y, uint32_t a) {
        held[n] = row(y) + x;
        cover[n] = a;
        if (++n == kHeld) {
            blendPixels(held, cover, n, s.premul);
            n = 0;
        }
    });
    // The rest, fewer than 32 and possibly none.
    blendPixels(held, cover, n, s.premul);
}

void Band::blendPixels(uint32_t* const* p, const uint32_t* cover, int n, uint32_t premul) {
    int i = 0;
    // Fours first, then a pair, then a single one: 7 pixels go as 4 + 2 + 1.
    for (; i + 4 <= n; i += 4) blendFourAt(p + i, premul, cover + i);
    if (i + 2 <= n) {
        blendTwo(p[i], p[i + 1], premul, cover[i], cover[i + 1]);
        i += 2;
    }
    if (i < n) blendPixel(*p[i], premul, cover[i]);
}

void Band::curve(const QPointF* cubic, double r, uint32_t premul) {
    // Drops the points of the curve before and starts the list with this one's first point.
    curvePoints_.assign(1, cubic[0]);
    flattenCubic(cubic[0], cubic[1], cubic[2], cubic[3], kCurveTolerance, kCurvePieces,
                 curvePoints_);
    // The pieces are covered together as one shape, so a row is blended once. Drawn as separate
    // capsules, a translucent colour would come out denser where they overlap at the joints.
    const PolyCapsuleCoverage c(curvePoints_.data(), static_cast<int>(curvePoints_.size()), r,
                                pic_.width(), top_, bottom_, curveCover_, curveSpans_);
    for (int y = c.firstRow(); y <= c.lastRow(); ++y) {
        int xs, xe;
        const uint8_t* cov;
        if (!c.row(y, xs, xe, cov)) continue;
        if (extents_) extents_->mark(y, xs, xe);
        blendSpan(row(y) + xs, cov, xe - xs + 1, premul, xe + 3 < pic_.width());
    }
}

void Band::draw(const Batch& batch, const std::vector<QPen>& pens) {
    if (view_.isNull()) return;
    const bool hooked = hook_ && *hook_;
    for (const Item& it : batch.items) {
        // yb is the item's last row, bottom_ is one past the band's. In a band from 64 to 128 an
        // item on rows 60 to 64 is drawn, one on rows 128 to 130 is not.
        if (it.yb < top_ || it.ya >= bottom_) continue;
        if (hooked) (*hook_)(top_);
        // QPainter's items: every column of their rows.
        if (extents_ && (it.type == Item::Line || it.type == Item::Plain))
            extents_->markBox(0, pic_.width() - 1, it.ya, it.yb, top_, bottom_);
        switch (it.type) {
            case Item::Line: {
                const Item::Segment& s = it.seg;
                // For a Line item premul holds no colour but an index into pens. Neighbouring
                // lines with the same pen skip setPen().
                const int pen = static_cast<int>(s.premul);
                if (pen != pen_) {
                    paint().setPen(pens[pen]);
                    pen_ = pen;
                }
                paint().drawLine(QLineF(s.x1, s.y1, s.x2, s.y2));
                break;
            }
            case Item::Capsule:
                // A radius of up to half a pixel, a stroke at most one pixel wide, has its own
                // coverage routine.
                if (it.seg.r <= 0.5f) {
                    thinLine(it.seg, it.ya, it.yb);
                } else {
                    capsule(it.seg);
                }
                break;
            case Item::PolyLine:
                curve(batch.points.data() + it.poly.first, it.poly.r, it.poly.premul);
                break;
            case Item::Blit: {
                const QImage& sprite = it.blit.image->image;
                if (extents_)
                    extents_->markBox(it.blit.ix, it.blit.ix + sprite.width() - 1, it.blit.iy,
                                      it.blit.iy + sprite.height() - 1, top_, bottom_);
                // ix and iy count from the picture's corner while view_ starts at the band's first
                // row, so top_ is passed along.
                blit(view_, top_, *it.blit.image, it.blit.ix, it.blit.iy);
                break;
            }
            case Item::Cover:
                if (extents_)
                    extents_->markBox(0, pic_.width() - 1, top_, bottom_ - 1, top_, bottom_);
                // Overwrites all of the band's rows without blending, whatever was drawn there
                // before.
                fillRows(bits_, bpl_, pic_.width(), bottom_ - top_, it.seg.premul);
                break;
            case Item::Plain: {
                const DrawOp& op = batch.ops[it.plain.index];
                const PenState st{it.plain.stroke, it.plain.width, it.plain.fill};
                QPainter& painter = paint();
                Ellipse e;
                if (op.kind == DrawOp::Kind::Line) {
                    plainLine(painter, op, st, pic_);
                } else if (op.kind == DrawOp::Kind::Cubic) {
                    plainCubic(painter, op, st, pic_);
                } else if (op.kind == DrawOp::Kind::FillEllipse && ellipseOf(op.rect, e)) {
                    // An ellipse is drawn only if ellipseOf() accepts the rectangle, as e is
                    // filled in by that call.
                    plainFillEllipse(painter, e, st.fill, pic_);
                } else if (op.kind == DrawOp::Kind::DrawEllipse && ellipseOf(op.rect, e)) {
                    plainDrawEllipse(painter, e, st, pic_);
                }
                // The helpers are given the shared painter, so the brush goes back to what paint()
                // set, and pen_ = -1 makes the next Line set its pen anew.
                painter.setBrush(Qt::NoBrush);
                pen_ = -1;
                break;
            }
        }
    }
}

// A colour whose four bytes are alike (white, transparent) goes through memset over the whole
// block.
void fillRows(uchar* first, qsizetype bytesPerLine, int width, int rows, uint32_t colour) {
    // Without this, rows - 1 for no rows would turn into a huge size in the memset below.
    if (rows <= 0 || width <= 0) return;
    const uint32_t b = colour & 0xFFu;
    if (colour == b * 0x01010101u) {
        // Padding between the rows is overwritten too, but nothing after the last row's pixels: 3
        // rows of width 100 at 416 bytes per line take 2 x 416 + 400 = 1232 bytes.
        std::memset(first, static_cast<int>(b),
                    static_cast<size_t>(bytesPerLine) * (rows - 1) + 4u * width);
        return;
    }
    for (int y = 0; y < rows; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(first + bytesPerLine * y);
        std::fill(row, row + width, colour);
    }
}

}  // namespace ramelo::raster
