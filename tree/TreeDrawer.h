#pragma once

#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "tree/Canvas.h"
#include "tree/PassBudget.h"
#include "tree/RandomSource.h"
#include "tree/TreeParams.h"

namespace ramelo {

// What one drawing pass needs to know of the window around it.
struct PassFrame {
    // The picture bitmap is the window's outer size less these: 4 pixels of width and 198 of
    // height (the control panel below the picture).
    static constexpr int kWidthLess = 4;
    static constexpr int kHeightLess = 198;

    int formWidth = 800;     // the main window's outer Width
    int formHeight = 600;    // the main window's outer Height
    float areaWidth = 800;   // the picture area's current width (the culling bounds)
    float areaHeight = 402;  // the picture area's current height

    // The frame whose pass makes a picture of exactly width x height pixels and culls against it.
    static PassFrame forPicture(int width, int height);
    int pictureWidth() const { return formWidth - kWidthLess; }
    int pictureHeight() const { return formHeight - kHeightLess; }
};

// To nearest, ties to even, into 64 bits. A value that has no 64-bit integer (NaN, infinite,
// out of range) gives INT64_MIN, as the hardware's "integer indefinite" does.
namespace detail {
int64_t roundFar(long double x);  // Round() for |x| >= 2^61, infinities and NaN
}
inline int64_t Round(long double x) {
#if defined(__x86_64__) || defined(__i386__)
    if (__builtin_fabsl(x) < 0x1p61L) {
        // The rounded sum x + 3 x 2^62 has exponent 63, so its 64-bit significand (the low
        // eight bytes of the x87 format) is that sum as an integer.
        static_assert(sizeof(long double) >= 10 && std::numeric_limits<long double>::digits == 64);
        const long double sum = x + 13835058055282163712.0L;
        uint64_t significand = 0;
        std::memcpy(&significand, &sum, sizeof significand);
        return static_cast<int64_t>(significand - 0xC000000000000000ull);
    }
#else
    // Only for the sources above the tree that include this header: the tree itself is built
    // for the x87 format alone (tree/CMakeLists.txt), where the lines above run.
    if (__builtin_fabsl(x) < 0x1p61L) return __builtin_llrintl(x);  // to nearest, ties to even
#endif
    return detail::roundFar(x);
}

// Base raised to a whole power by repeated squaring; a negative exponent gives the reciprocal.
long double IntPower(long double base, int32_t exponent);

// Stroke width of a level: max(1, low 32 bits of Round(0.74^(Level-1) x (TW x 0.85))).
int32_t BranchThickness(int32_t TW, int32_t Level);
// Stroke colour of a level: low32(TrColor) + Level x low32(ChgColor), wrapping modulo 2^32.
uint32_t BranchColor(int64_t TrColor, int64_t ChgColor, int32_t Level);

// One drawing pass over a canvas with a random source: the trunk, then the branch recursion.
class TreeDrawer {
  public:
    TreeDrawer(const TreeParams& params, Canvas& canvas, RandomSource& random);

    // The whole pass: a new white picture of pictureWidth() x pictureHeight(), trunk, branches.
    void Ramelo1(const PassFrame& frame);

    void DrawBranch(SegmentF R, int32_t Num, bool DirLeft, int32_t Level);
    void DrawWindingBranch(SegmentF R, int32_t Level);
    // Whether a segment's start lies within the picture area widened by DrawRange on every side.
    // In the header, so that the recursion takes it inline.
    [[gnu::always_inline]] bool WithinForm(SegmentF R) const {
        const long double range = p_.DrawRange;
        const long double W = frame_.areaWidth;
        const long double H = frame_.areaHeight;
        if (R.Left < -range) return false;
        if (R.Left > W + range) return false;
        if (R.Top < -range) return false;
        if (R.Top > H + range) return false;
        return true;
    }
    long double GoUpAngle(long double A, int32_t Cnt) const;
    long double GoDownAngle(long double A, int32_t Cnt) const;

    // For tests that call the recursion directly: the frame, and a new work ceiling for it.
    void setFrame(const PassFrame& frame) {
        frame_ = frame;
        budget_.start(frame.pictureWidth(), frame.pictureHeight());
    }
    // The work ceiling of the pass, and how much of it the pass has taken.
    const PassBudget& budget() const { return budget_; }

    // With `exact` set every sine and cosine is taken in extended precision, as the plain
    // computation does; by default a double-precision value is used wherever it provably
    // rounds to the same whole-pixel offset. The end points are the same either way.
    void setExactGeometry(bool exact) { exact_ = exact; }

  private:
    // What is the same for every call of one level (the parameters do not change in a pass).
    struct LevelValues {
        bool known = false;
        long double spread = 0;  // GR^Level x (BW x pi / 180)
        int32_t thickness = 1;   // BranchThickness
        uint32_t colour = 0;     // BranchColor
    };
    const LevelValues& level(int32_t Level);
    struct Offsets {
        int64_t x, y;
    };
    // Round(cos(a) x length) and Round(sin(a) x length); for a centre child the products are
    // further scaled by CBL / 100 before rounding.
    Offsets offsets(long double a, long double length, bool centre) const;
    // The same from double-precision sines, when they provably round alike even with the
    // angle itself off by up to angleErr; false otherwise (and always in exact mode).
    bool fastOffsets(long double a, long double angleErr, long double length, bool centre,
                     Offsets& out) const;
    Offsets exactOffsets(long double a, long double length, bool centre) const;
    void straightStroke(PointF S, PointF E, int32_t Level);
    void branchStroke(SegmentF R, int32_t Level);
    // A winding branch's segment: its direction as a unit vector and its length, in double
    // precision.
    struct WindingDirection {
        double c, s, length;
    };
    // A coordinate of a winding branch's control point, Round(cos(a) x L) (or the sine's for y)
    // with a = theta + turnHundredths / 100 and L = share x the length / 100, when the double
    // values provably round as the extended ones; false otherwise.
    [[gnu::always_inline]] static bool windingOffset(const WindingDirection& d,
                                                     int32_t turnHundredths, int32_t share, bool y,
                                                     int64_t& out);
    // Round(f x L / 1000) for L = |(dx, dy)| x BL / 100, the length a varied branch is given.
    // h is the length in double precision.
    long double variedLength(long double dx, long double dy, double h, int32_t f) const;

    // The spread of a side child in double precision (the level's, or with BWVar
    // (960 + draw) x it / 1000) with its cosine and sine, kept per level and draw (-1: none).
    struct SpreadTrig {
        bool known = false;
        double s = 0, c = 1, sn = 0;
    };
    const SpreadTrig& spreadTrig(int32_t Level, int32_t draw);
    // The offsets of a child turned by `side` x the spread from the direction (cT, sT), a unit
    // vector in double precision, when they provably round as the extended computation does.
    // `len` is the extended length rounded to double precision.
    bool rotatedOffsets(double cT, double sT, int side, const SpreadTrig& t, double len,
                        bool centre, Offsets& out) const;

    // Random(n) of the pass's source; the real generator's without a call through its interface.
    [[gnu::always_inline]] int32_t random(int32_t n) {
        return seeded_ ? seeded_->Random(n) : random_.Random(n);
    }

    const TreeParams& p_;
    Canvas& canvas_;
    RandomSource& random_;
    SeededRandom* const seeded_;
    PassFrame frame_;
    bool exact_ = false;
    static constexpr int kCachedLevels = 64;
    LevelValues levels_[kCachedLevels];
    LevelValues uncached_;
    static constexpr int kDraws = 81;  // no draw, and the 80 values of BWVar
    std::vector<SpreadTrig> trig_;     // kDraws per level below trigLevels_
    int32_t trigLevels_ = 0;
    SpreadTrig uncachedTrig_;
    PassBudget budget_;
};

// One pass, as the window, the export and the benchmarks run it.
void drawTree(const TreeParams& params, const PassFrame& frame, Canvas& canvas,
              RandomSource& random);

}  // namespace ramelo
