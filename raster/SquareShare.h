#pragma once
// The share of a unit square on the near side of a line at signed distance s from its centre,
// for a line whose normal has the components p >= q >= 0 (p^2 + q^2 = 1): the square's
// projection onto the normal is spread as a trapezoid, flat over |s| <= (p - q) / 2, falling
// off as a parabola to (p + q) / 2.
//
// Written once for every width: `L` gives a lane type V (float, or a vector of floats) and the
// operations on it, each as the vector instruction does it (min and max keep the second operand
// where the first is not a number), so one pixel in plain C++ gets the bytes that any vector
// width gives it. The functions have internal linkage: each file, built with its own
// instruction set, keeps its own copy.

namespace ramelo::raster {

namespace {

// The share's constants for one direction, in single precision.
struct SquareShareK {
    float flat, reach, invP, invTwoPQ;

    // Written without library calls: the files of the wider instruction sets use it too.
    explicit SquareShareK(double ux, double uy) {
        double p = __builtin_fabs(ux), q = __builtin_fabs(uy);
        if (p < q) {
            const double t = p;
            p = q;
            q = t;
        }
        if (q < 1e-3) q = 1e-3;  // an axis-parallel line: the ramp alone, nearly
        flat = static_cast<float>((p - q) / 2);
        reach = static_cast<float>((p + q) / 2);
        const double inv = 1 / (2 * p * q);  // one division for both
        invP = static_cast<float>(2 * q * inv);
        invTwoPQ = static_cast<float>(inv);
    }
};

// The same constants over the lanes of V.
template <class V>
struct ShareLanes {
    V flat, negFlat, reach, negReach, invP, invTwoPQ;
};

template <class L>
[[gnu::always_inline]] inline ShareLanes<typename L::V> shareLanes(float flat, float reach,
                                                                   float invP, float invTwoPQ) {
    return {L::set1(flat),   L::set1(-flat), L::set1(reach),
            L::set1(-reach), L::set1(invP),  L::set1(invTwoPQ)};
}

template <class L>
[[gnu::always_inline]] inline typename L::V squareShare(typename L::V s,
                                                        const ShareLanes<typename L::V>& k) {
    using V = typename L::V;
    const V t = L::min(L::max(s, k.negReach), k.reach);
    const V up = L::sub(k.reach, t);
    const V down = L::add(k.reach, t);
    const V high = L::sub(L::set1(1.0f), L::mul(L::mul(up, up), k.invTwoPQ));
    const V low = L::mul(L::mul(down, down), k.invTwoPQ);
    const V mid = L::add(L::set1(0.5f), L::mul(s, k.invP));
    return L::select(L::greater(s, k.flat), high, L::select(L::less(s, k.negFlat), low, mid));
}

}  // namespace

}  // namespace ramelo::raster
