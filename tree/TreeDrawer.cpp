// The drawing pass: the frame, the colours of the levels, the branch recursion and the leaves.
// The recursion and its helpers share the pass's state and its exact order of random draws and
// floating-point steps, which the stored trees rely on, so they stay in one file.

#include "tree/TreeDrawer.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <numbers>

namespace ramelo {

namespace {

constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kHalfPi = kPi / 2;

// A 32-bit sum or difference that wraps instead of overflowing.
int32_t wrapAdd(int32_t a, int32_t b) {
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Whether a coordinate is zero or lies between 2^-5 and 2^24 in magnitude: the difference of two
// such values needs at most 53 bits, so it is exact in double precision (and in extended).
[[gnu::always_inline]] inline bool plainCoordinate(float v) {
    const float a = std::fabs(v);
    return v == 0 || (a >= 0x1p-5f && a < 0x1p24f);
}

// A single-precision coordinate from a start coordinate and a whole-pixel offset. The sum is
// bounded (|start| <= FLT_MAX, |offset| <= 2^63), so the conversion never leaves float's range.
float addOffset(float start, int64_t offset) {
    // In double precision where the sum is exact there (and so in extended precision too): a
    // start between 2^-5 and 2^24 (or zero) and an offset below 2^24 need at most 53 bits.
    if (plainCoordinate(start) && offset > -(1 << 24) && offset < (1 << 24))
        return static_cast<float>(static_cast<double>(start) + static_cast<double>(offset));
    return static_cast<float>(static_cast<long double>(start) + static_cast<long double>(offset));
}

// The product chain of an offset: v, or v x CBL / 100 for a centre child.
long double scaled(long double v, bool centre, int32_t cbl) {
    return centre ? v * cbl / 100 : v;
}

// To the nearest whole number, ties to even, for |x| < 2^62: adding 3 x 2^62 leaves no
// fraction bits in the 64-bit significand, so the sum is rounded in the default mode.
long double roundSmall(long double x) {
    constexpr long double kMagic = 13835058055282163712.0L;  // 3 x 2^62
    const long double r = (x + kMagic) - kMagic;
    return r;
}

// True when moving v by up to `err` cannot change Round(v) (no .5 boundary within reach).
bool roundingSettled(long double v, long double err) {
    if (!(std::fabs(v) < 0x1p61L) || !(err < 0.25L)) return false;
    return 0.5L - std::fabs(v - roundSmall(v)) > err;
}

// The same in double precision, for |x| < 2^51: 1.5 x 2^52 leaves no fraction bits.
double roundSmall(double x) {
    constexpr double kMagic = 6755399441055744.0;  // 1.5 x 2^52
    return (x + kMagic) - kMagic;
}

bool roundingSettled(double v, double err) {
    if (!(std::fabs(v) < 0x1p50) || !(err < 0.25)) return false;
    return 0.5 - std::fabs(v - roundSmall(v)) > err;
}

}  // namespace

namespace detail {

int64_t roundFar(long double x) {
    if (!std::isfinite(x)) return INT64_MIN;
    const long double r = std::nearbyint(x);  // the default mode: to nearest, ties to even
    if (r < -9223372036854775808.0L || r >= 9223372036854775808.0L) return INT64_MIN;
    return static_cast<int64_t>(r);
}

}  // namespace detail

long double IntPower(long double base, int32_t exponent) {
    // Right-to-left binary powering; the magnitude of INT32_MIN fits in the unsigned count.
    uint32_t n =
        exponent < 0 ? 0u - static_cast<uint32_t>(exponent) : static_cast<uint32_t>(exponent);
    long double result = 1.0L;
    long double x = base;
    while (n != 0) {
        if (n & 1u) result = result * x;
        n >>= 1;
        if (n != 0) x = x * x;
    }
    return exponent < 0 ? 1.0L / result : result;
}

int32_t BranchThickness(int32_t TW, int32_t Level) {
    const long double a = static_cast<long double>(TW) * 0.85L;
    const long double f = IntPower(0.74L, wrapAdd(Level, -1));
    const int32_t t = static_cast<int32_t>(Round(f * a));  // only the low 32 bits count
    return t < 1 ? 1 : t;
}

uint32_t BranchColor(int64_t TrColor, int64_t ChgColor, int32_t Level) {
    return argbOf(TrColor) + static_cast<uint32_t>(Level) * argbOf(ChgColor);
}

PassFrame PassFrame::forPicture(int width, int height) {
    PassFrame f;
    f.formWidth = width + kWidthLess;
    f.formHeight = height + kHeightLess;
    f.areaWidth = static_cast<float>(width);
    f.areaHeight = static_cast<float>(height);
    return f;
}

TreeDrawer::TreeDrawer(const TreeParams& params, Canvas& canvas, RandomSource& random)
    : p_(params), canvas_(canvas), random_(random), seeded_(dynamic_cast<SeededRandom*>(&random)) {}

// The helpers the recursion calls for every branch are taken inline (as is WithinForm, in the
// header): called, each passed its values through memory, the extended ones on the x87 stack
// too, and together they took a sixth of the geometry.
[[gnu::always_inline]] inline const TreeDrawer::LevelValues& TreeDrawer::level(int32_t Level) {
    LevelValues& v = (Level >= 0 && Level < kCachedLevels) ? levels_[Level] : uncached_;
    if (!v.known) {
        v.spread = IntPower(p_.GR, Level) * (p_.BW * kPi / 180);
        v.thickness = BranchThickness(p_.TW, Level);
        v.colour = BranchColor(p_.TrColor, p_.ChgColor, Level);
        v.known = &v != &uncached_;
    }
    return v;
}

[[gnu::always_inline]] inline bool TreeDrawer::fastOffsets(long double a, long double angleErr,
                                                           long double length, bool centre,
                                                           Offsets& out) const {
    if (exact_ || !(std::fabs(a) < 1.0e15L)) return false;
    // sin and cos in double differ from the extended values by at most (|a| + 1) x 2^-53
    // (the argument's own rounding plus one unit), plus what the angle may be off; the
    // products add a few units of 2^-64. Four times that bound is kept clear of every .5
    // boundary.
    double s = 0;
    double c = 0;
    ::sincos(static_cast<double>(a), &s, &c);
    const long double vx = scaled(c * length, centre, p_.CBL);
    const long double vy = scaled(s * length, centre, p_.CBL);
    const long double mag = std::fabs(scaled(length, centre, p_.CBL));
    const long double err = 4 * (((std::fabs(a) + 2) * 0x1p-52L + angleErr) * mag +
                                 (std::fabs(vx) + std::fabs(vy) + 1) * 0x1p-60L);
    if (!roundingSettled(vx, err) || !roundingSettled(vy, err)) return false;
    out = {Round(vx), Round(vy)};
    return true;
}

[[gnu::always_inline]] inline const TreeDrawer::SpreadTrig& TreeDrawer::spreadTrig(int32_t Level,
                                                                                   int32_t draw) {
    SpreadTrig& t = Level >= 0 && Level < trigLevels_
                        ? trig_[static_cast<size_t>(Level) * kDraws + static_cast<size_t>(draw + 1)]
                        : uncachedTrig_;
    if (!t.known) {
        const double base = static_cast<double>(level(Level).spread);
        t.s = draw < 0 ? base : (960 + draw) * base / 1000;
        ::sincos(t.s, &t.sn, &t.c);
        t.known = &t != &uncachedTrig_;
    }
    return t;
}

[[gnu::always_inline]] inline bool TreeDrawer::rotatedOffsets(double cT, double sT, int side,
                                                              const SpreadTrig& t, double len,
                                                              bool centre, Offsets& out) const {
    // cos(theta +- s) = cT cos s -+ sT sin s, sin(theta +- s) = sT cos s +- cT sin s. The unit
    // vector is off by a few units of 2^-53, the spread by at most 4 |s| units (its own
    // rounding, then what that does to its sine and cosine), the products and sums by a few
    // more; the extended values by units of 2^-64 only. Four times that bound is kept clear of
    // every .5 boundary.
    double c = cT, sn = sT, sAbs = 0;
    if (side != 0) {
        c = cT * t.c - side * sT * t.sn;
        sn = sT * t.c + side * cT * t.sn;
        sAbs = std::fabs(t.s);
    }
    // The products in double precision too (the length is the extended one rounded to double):
    // a few more units of 2^-53 of their size, well within the second term of the bound.
    double vx = c * len, vy = sn * len, mag = std::fabs(len);
    if (centre) {
        const double k = static_cast<double>(p_.CBL) / 100;
        vx *= k;
        vy *= k;
        mag *= std::fabs(k);
    }
    const double err =
        4 * ((24 + 4 * sAbs) * 0x1p-52 * mag + (std::fabs(vx) + std::fabs(vy) + 1) * 0x1p-50);
    if (!roundingSettled(vx, err) || !roundingSettled(vy, err)) return false;
    out = {static_cast<int64_t>(roundSmall(vx)), static_cast<int64_t>(roundSmall(vy))};
    return true;
}

namespace {

// cos and sin of k / 100 for the turns k = -59 .. 59 of a winding branch's control points.
struct TurnTrig {
    double c[119], s[119];
    TurnTrig() {
        for (int k = -59; k <= 59; ++k) {
            c[k + 59] = std::cos(k / 100.0);
            s[k + 59] = std::sin(k / 100.0);
        }
    }
};

// Made once at start-up rather than on first use, so that the recursion reads it without a guard.
const TurnTrig kTurnTrig;

}  // namespace

[[gnu::always_inline]] inline bool TreeDrawer::windingOffset(const WindingDirection& d,
                                                             int32_t turnHundredths, int32_t share,
                                                             bool y, int64_t& out) {
    const TurnTrig& trig = kTurnTrig;
    if (turnHundredths < -59 || turnHundredths > 59) return false;
    // cos(theta + t) = cT cos t - sT sin t, sin(theta + t) = sT cos t + cT sin t. The unit
    // vector is off by a few units of 2^-53 (the differences, the length and the quotient), cos t
    // and sin t by one or two, the products and the sum by three more: 2^-48 bounds the factor.
    // The length is off by a few units of 2^-53 of its size, the product by one more; the
    // extended values by units of 2^-62 of the length only. Four times that bound is kept clear
    // of every .5 boundary.
    const double ct = trig.c[turnHundredths + 59], st = trig.s[turnHundredths + 59];
    const double f = y ? d.s * ct + d.c * st : d.c * ct - d.s * st;
    const double len = share * d.length / 100;
    const double v = f * len;
    const double err = 4 * (std::fabs(len) * 0x1p-47 + (std::fabs(v) + 1) * 0x1p-49);
    if (!roundingSettled(v, err)) return false;
    out = static_cast<int64_t>(roundSmall(v));
    return true;
}

[[gnu::always_inline]] inline long double TreeDrawer::variedLength(long double dx, long double dy,
                                                                   double h, int32_t f) const {
    if (!exact_) {
        // Each double step is off by at most 2^-53 of its value (h, the length in double
        // precision, by two units; BL x f is a whole number well below 2^53, then one rounding
        // each for 10^-5 and the products), the extended ones by 2^-64: the two results lie
        // well within |v| x 2^-48 of each other.
        const double v = h * (static_cast<double>(p_.BL) * f * 1e-5);
        if (roundingSettled(v, std::fabs(v) * 0x1p-48 + 0x1p-60))
            return static_cast<long double>(static_cast<int64_t>(roundSmall(v)));
    }
    const long double L = std::sqrt(dx * dx + dy * dy) * p_.BL / 100;
    return static_cast<long double>(Round(f * L / 1000));
}

TreeDrawer::Offsets TreeDrawer::exactOffsets(long double a, long double length, bool centre) const {
    return {Round(scaled(std::cos(a) * length, centre, p_.CBL)),
            Round(scaled(std::sin(a) * length, centre, p_.CBL))};
}

TreeDrawer::Offsets TreeDrawer::offsets(long double a, long double length, bool centre) const {
    Offsets o;
    if (fastOffsets(a, 0.0L, length, centre, o)) return o;
    return exactOffsets(a, length, centre);
}

void TreeDrawer::Ramelo1(const PassFrame& frame) {
    frame_ = frame;
    for (LevelValues& v : levels_) v.known = false;
    // Levels 1 .. NB are drawn (the last one's ends carry the leaves).
    trigLevels_ = p_.NB < 1 ? 0 : (p_.NB < kCachedLevels ? p_.NB + 1 : kCachedLevels);
    trig_.assign(static_cast<size_t>(trigLevels_) * kDraws, SpreadTrig{});
    const int64_t W = frame.formWidth;
    const int64_t H = frame.formHeight;
    const int64_t bw = W - PassFrame::kWidthLess;
    const int64_t bh = H - PassFrame::kHeightLess;
    canvas_.reset(static_cast<int>(bw > 0 ? bw : 0), static_cast<int>(bh > 0 ? bh : 0));
    budget_.start(static_cast<int>(bw > 0 ? bw : 0), static_cast<int>(bh > 0 ? bh : 0));
    if (p_.NB < 1) {
        canvas_.finish();
        return;
    }

    SegmentF trunk;
    trunk.Left = static_cast<float>(static_cast<long double>(W) / 2);
    trunk.Top = static_cast<float>(bh);
    trunk.Right = trunk.Left;
    trunk.Bottom = static_cast<float>(bh - static_cast<int64_t>(p_.TL));
    canvas_.setLevel(0);
    DrawWindingBranch(trunk, 0);

    // The branches grow from the upper four fifths of the trunk.
    const long double rise = (static_cast<long double>(trunk.Top) - trunk.Bottom) * 0.2L;
    trunk.Top = static_cast<float>(static_cast<long double>(trunk.Top) -
                                   static_cast<long double>(Round(rise)));

    bool dirLeft = true;
    if (p_.BWVar || p_.BLVar) dirLeft = random(100) % 2 == 0;
    DrawBranch(trunk, p_.NB - 1, dirLeft, 1);
    canvas_.finish();
}

// A straight branch: one stroke in its level's pen.
[[gnu::always_inline]] inline void TreeDrawer::straightStroke(PointF S, PointF E, int32_t Level) {
    const LevelValues& lv = level(Level);
    if (!budget_.line(S, E, static_cast<float>(lv.thickness))) return;
    canvas_.setStroke(lv.colour, static_cast<float>(lv.thickness));
    canvas_.strokeLine(S, E);
}

// DrawWindingBranch as the recursion calls it: a straight branch inline, a winding one (a
// curve and six random draws) out of line.
[[gnu::always_inline]] inline void TreeDrawer::branchStroke(SegmentF R, int32_t Level) {
    if (p_.WB)
        DrawWindingBranch(R, Level);
    else
        straightStroke(PointF{R.Left, R.Top}, PointF{R.Right, R.Bottom}, Level);
}

void TreeDrawer::DrawWindingBranch(SegmentF R, int32_t Level) {
    const PointF S{R.Left, R.Top};
    const PointF E{R.Right, R.Bottom};
    if (!p_.WB) {
        straightStroke(S, E, Level);
        return;
    }
    const int32_t sShare = random(50) + 20;  // hundredths of the segment's length
    const int32_t pShare = random(50) + 30;
    // The segment's direction as a unit vector in double precision serves wherever an offset
    // provably rounds as from the extended direction; the extended values are worked out only
    // when an offset lies too near a .5 boundary (and always in exact mode).
    const double dx = static_cast<double>(E.x) - static_cast<double>(S.x);
    const double dy = static_cast<double>(E.y) - static_cast<double>(S.y);
    const double dLen = std::sqrt(dx * dx + dy * dy);
    const WindingDirection fast{dx / dLen, dy / dLen, dLen};
    struct Extended {
        long double theta, D;
    } ext{};
    bool extKnown = false;
    // One coordinate of a control point: Round(cos(theta + turn) x length) or the sine's, the
    // length `share` hundredths of the segment's.
    auto offset = [&](int32_t turnHundredths, int32_t share, bool y) -> int64_t {
        int64_t o = 0;
        if (!exact_ && windingOffset(fast, turnHundredths, share, y, o)) return o;
        if (!extKnown) {
            const long double ex = static_cast<long double>(E.x) - S.x;
            const long double ey = static_cast<long double>(E.y) - S.y;
            ext = {std::atan2(ey, ex), std::sqrt(ex * ex + ey * ey)};
            extKnown = true;
        }
        const Offsets v = offsets(ext.theta + static_cast<long double>(turnHundredths) / 100,
                                  share * ext.D / 100, false);
        return y ? v.y : v.x;
    };

    // A control point off the segment's direction, x and y each with a turn of its own.
    auto turn = [this](int sign) { return sign * (random(45) + 15); };
    const int sign1 = random(100) % 2 == 0 ? 1 : -1;
    PointF Cs;
    Cs.x = addOffset(S.x, offset(turn(sign1), sShare, false));
    Cs.y = addOffset(S.y, offset(turn(sign1), sShare, true));
    const int sign2 = random(100) % 2 == 0 ? 1 : -1;
    PointF Cp;
    Cp.x = addOffset(S.x, offset(turn(sign2), pShare, false));
    Cp.y = addOffset(S.y, offset(turn(sign2), pShare, true));

    const LevelValues& lv = level(Level);
    if (!budget_.cubic(S, Cp, Cs, E, static_cast<float>(lv.thickness))) return;
    canvas_.setStroke(lv.colour, static_cast<float>(lv.thickness));
    canvas_.strokeCubic(S, Cp, Cs, E);
}

long double TreeDrawer::GoUpAngle(long double A, int32_t Cnt) const {
    const long double d = std::atan2(std::sin(A + kHalfPi), std::cos(A + kHalfPi));
    const long double k1 = static_cast<long double>(static_cast<int64_t>(Cnt) + 10);
    const long double k2 = static_cast<long double>(static_cast<int64_t>(p_.NB) + 9);
    return d * k1 / k2 - kHalfPi;
}

long double TreeDrawer::GoDownAngle(long double A, int32_t Cnt) const {
    const long double d = std::atan2(std::sin(A - kHalfPi), std::cos(A - kHalfPi));
    const long double k1 = static_cast<long double>(static_cast<int64_t>(Cnt) + 10);
    const long double k2 = static_cast<long double>(static_cast<int64_t>(p_.NB) + 9);
    return d * k1 / k2 + kHalfPi;
}

void TreeDrawer::DrawBranch(SegmentF R, int32_t Num, bool DirLeft, int32_t Level) {
    if (budget_.spent() || !WithinForm(R)) return;

    const long double dx = static_cast<long double>(R.Right) - R.Left;
    const long double dy = static_cast<long double>(R.Bottom) - R.Top;
    long double L = 0;
    // The direction in extended precision is needed for the bias (and whenever an offset lies
    // too near a rounding boundary); otherwise the double-precision atan2, which is off by
    // less than 2^-49, serves as long as the offsets provably round alike.
    const bool bias = p_.BDir == 1 || p_.BDir == 2;
    bool thetaExact = exact_ || bias;
    bool thetaKnown = false;
    long double direct = 0;
    auto direction = [&]() {
        if (!thetaKnown) {
            direct = thetaExact ? std::atan2(dy, dx)
                                : static_cast<long double>(
                                      std::atan2(static_cast<double>(dy), static_cast<double>(dx)));
            thetaKnown = true;
        }
        return direct;
    };
    const long double thetaErr = thetaExact ? 0.0L : 0x1p-49L;
    auto extendedTheta = [&]() {
        if (!thetaExact) {
            direct = std::atan2(dy, dx);
            thetaExact = thetaKnown = true;
        }
        return direction();
    };
    // The direction's length in double precision, for the varied length and the unit vector.
    const double dxd = static_cast<double>(dx);
    const double dyd = static_cast<double>(dy);
    const double h = std::sqrt(dxd * dxd + dyd * dyd);
    if (p_.BLVar) {
        const int32_t f = 970 + random(60);
        L = variedLength(dx, dy, h, f);
    } else {
        L = std::sqrt(dx * dx + dy * dy) * p_.BL / 100;
    }

    const bool hasLeft = p_.ND == 1 ? DirLeft : true;
    const bool hasRight = p_.ND == 1 ? !DirLeft : true;
    const bool hasCentre = p_.ND == 1 || p_.ND == 3;

    auto bend = [this, Num](long double a) {
        if (p_.BDir == 1) return GoUpAngle(a, Num);
        if (p_.BDir == 2) return GoDownAngle(a, Num);
        return a;
    };
    // A child segment from the incoming end; a centre child's offsets are cos(a) x L x CBL / 100.
    auto child = [this, &R, L](long double a, bool isCentre) {
        const Offsets o = offsets(a, L, isCentre);
        SegmentF c;
        c.Left = R.Right;
        c.Top = R.Bottom;
        c.Right = addOffset(R.Right, o.x);
        c.Bottom = addOffset(R.Bottom, o.y);
        return c;
    };
    const LevelValues lv = level(Level);
    auto spread = [this, &lv]() {
        long double s = lv.spread;
        if (p_.BWVar) s = (960 + random(80)) * s / 1000;
        return s;
    };

    // Without the bias: a child at theta - s (side -1), theta + s (side 1) or theta (side 0),
    // where s is the level's spread, with BWVar (960 + draw) x spread / 1000. Turned from the
    // direction's unit vector in double precision, or from the double-precision direction,
    // where that provably rounds alike; in extended precision otherwise.
    double cT = 0, sT = 0;
    bool unit = false;
    if (!exact_ && !bias) {
        if (h > 0x1p-500 && h < 0x1p500) {
            const double inv = 1 / h;
            cT = dxd * inv;
            sT = dyd * inv;
            unit = true;
        }
    }
    const double lengthD = static_cast<double>(L);
    // Taken inline like the helpers above: called, it passed the branch's values through memory.
    auto unbent = [&](int side, bool isCentre) __attribute__((always_inline)) {
        const int32_t draw = side != 0 && p_.BWVar ? random(80) : -1;
        Offsets o;
        if (!unit || !rotatedOffsets(cT, sT, side, spreadTrig(Level, draw), lengthD, isCentre, o)) {
            long double s = side == 0 ? 0.0L : lv.spread;
            if (draw >= 0) s = (960 + draw) * s / 1000;
            const long double a = side < 0 ? direction() - s : direction() + s;
            if (!fastOffsets(a, thetaErr, L, isCentre, o)) {
                const long double t = extendedTheta();
                o = exactOffsets(side < 0 ? t - s : (side > 0 ? t + s : t), L, isCentre);
            }
        }
        SegmentF c;
        c.Left = R.Right;
        c.Top = R.Bottom;
        c.Right = addOffset(R.Right, o.x);
        c.Bottom = addOffset(R.Bottom, o.y);
        return c;
    };

    SegmentF left, right, centre;
    if (bias) {
        const long double theta = direction();  // in extended precision
        if (hasLeft) left = child(bend(theta - spread()), false);
        if (hasRight) right = child(bend(theta + spread()), false);
        if (hasCentre) {
            long double thc = theta;
            if (p_.BWVar) thc = (960 + random(80)) * theta / 1000;
            centre = child(bend(thc), true);
        }
    } else {
        if (hasLeft) left = unbent(-1, false);
        if (hasRight) right = unbent(1, false);
        if (hasCentre) centre = unbent(0, true);
    }

    const int32_t T = lv.thickness;
    canvas_.setLevel(Level);
    canvas_.setStroke(lv.colour, static_cast<float>(T));
    if (hasLeft) branchStroke(left, Level);
    if (hasRight) branchStroke(right, Level);
    if (hasCentre) branchStroke(centre, Level);

    if (Num == 0 && p_.LFOn) {
        const int64_t S = Round(static_cast<long double>(T) / 3);
        auto colours = [this, T](int64_t stroke, int64_t fill) {
            canvas_.setStroke(argbOf(stroke), static_cast<float>(T));
            canvas_.setFill(argbOf(fill));
        };
        if (p_.LT == 1) {
            colours(p_.LfColor, p_.CLfColor);
        } else if (p_.LT == 2) {
            colours(p_.FlColor, p_.CFlColor);
        } else if (p_.LT == 3) {
            const int32_t r = random(100);
            if (r <= 34) {
                colours(p_.Lf2aColor, p_.CLf2aColor);
            } else if (r <= 61) {
                colours(p_.Lf2bColor, p_.CLf2bColor);
            } else if (r <= 84) {
                colours(p_.Lf2cColor, p_.CLf2cColor);
            } else {
                colours(p_.Lf2dColor, p_.CLf2dColor);
            }
        }
        auto corners = [this, T](auto x, auto y, auto size, auto rim) {
            const RectF disc{static_cast<float>(x - size - rim), static_cast<float>(y - size - rim),
                             static_cast<float>(x + size + rim),
                             static_cast<float>(y + size + rim)};
            if (!budget_.disc(disc)) return;
            canvas_.fillEllipse(disc);
            const RectF ring{static_cast<float>(x - size), static_cast<float>(y - size),
                             static_cast<float>(x + size), static_cast<float>(y + size)};
            if (!budget_.ring(ring, static_cast<float>(T))) return;
            canvas_.drawEllipse(ring);
        };
        // The corners in double precision where every sum is exact there (and so in extended
        // precision too): whole numbers below 2^24 and coordinates between 2^-5 and 2^24 (or
        // zero) need at most 53 bits.
        const bool small = std::abs(static_cast<int64_t>(p_.LeafSize)) + std::abs(S) < (1 << 24);
        auto leaf = [&](const SegmentF& c) {
            if (small && plainCoordinate(c.Right) && plainCoordinate(c.Bottom)) {
                const double x = c.Right, y = c.Bottom;
                const double size = p_.LeafSize, rim = static_cast<double>(S);
                corners(x, y, size, rim);
            } else {
                const long double x = c.Right, y = c.Bottom;
                const long double size = p_.LeafSize, rim = static_cast<long double>(S);
                corners(x, y, size, rim);
            }
        };
        if (hasCentre && p_.ND == 3) leaf(centre);
        if (hasLeft) leaf(left);
        if (hasRight) leaf(right);
    }

    if (Num <= 0) return;
    const int32_t next = Num - 1;
    const int32_t nextLevel = wrapAdd(Level, 1);
    if (hasCentre) DrawBranch(centre, next, !DirLeft, nextLevel);
    if (hasLeft) {
        int32_t n = next;
        if (p_.RandDiv && random(200) == 41 - next) n = 0;
        DrawBranch(left, n, !DirLeft, nextLevel);
    }
    if (hasRight) {
        int32_t n = next;
        if (p_.RandDiv && random(200) == 150 - next) n = 0;
        DrawBranch(right, n, !DirLeft, nextLevel);
    }
}

void drawTree(const TreeParams& params, const PassFrame& frame, Canvas& canvas,
              RandomSource& random) {
    TreeDrawer drawer(params, canvas, random);
    drawer.Ramelo1(frame);
}

}  // namespace ramelo
