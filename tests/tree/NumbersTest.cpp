/*
 * Pins down the arithmetic under the tree drawing: rounding, integer powers, branch widths and
 * colours, the presets and shape comparison, and the random numbers. Fixed tables and exact
 * comparisons serve for the arithmetic, since a result that is off by one unit would change the
 * drawn tree. The random tests instead run the project's generator and the standard library's side
 * by side from the same seed or words. Both sides must take the same number of words, because one
 * word too many would shift all later draws.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "tree/Mt64.h"
#include "tree/RandomSource.h"
#include "tree/TreeDrawer.h"
#include "tree/TreeParams.h"

namespace ramelo {
namespace {

// INT64_MIN stands for everything without an int64 value, but it is also the proper result for
// exactly -2^63, so a caller can't tell the two apart by the result.
TEST(RoundTest, NearestWithTiesToEvenAndIndefiniteOutside) {
    const long double inf = std::numeric_limits<long double>::infinity();
    struct Case {
        long double x;
        int64_t expected;
    } cases[] = {
        {0.5L, 0},
        {1.5L, 2},
        {2.5L, 2},
        {-0.5L, 0},
        {-1.5L, -2},
        {-2.5L, -2},
        {2.4999999L, 2},
        {8.5L, 8},
        {-0.6L, -1},
        {9223372036854775807.0L, INT64_MAX},   // 2^63 - 1 is exact in extended precision
        {9223372036854775808.0L, INT64_MIN},   // 2^63 has no int64
        {-9223372036854775808.0L, INT64_MIN},  // exactly -2^63: a valid value
        {4611686018427387904.5L, 4611686018427387904LL},
        {1e30L, INT64_MIN},
        {-1e30L, INT64_MIN},
        {inf, INT64_MIN},
        {-inf, INT64_MIN},
        {std::numeric_limits<long double>::quiet_NaN(), INT64_MIN},
    };
    // The cast serves only the failure message and loses digits: 2^63 - 1 prints as 2^63.
    for (const Case& c : cases) EXPECT_EQ(Round(c.x), c.expected) << static_cast<double>(c.x);
}

TEST(IntPowerTest, RepeatedSquaringAndReciprocal) {
    EXPECT_EQ(IntPower(2.0L, 10), 1024.0L);
    EXPECT_EQ(IntPower(2.0L, -2), 0.25L);
    EXPECT_EQ(IntPower(0.74L, 0), 1.0L);
    EXPECT_EQ(IntPower(0.0L, 0), 1.0L);
    EXPECT_EQ(IntPower(0.87L, 1), 0.87L);
    // The products must be formed in this order, because each one is rounded and another grouping
    // could differ in the last bit.
    EXPECT_EQ(IntPower(0.87L, 3), (0.87L * 0.87L) * 0.87L);
    // Extremes stay finite or go to 0 / infinity without trouble.
    EXPECT_EQ(IntPower(0.74L, INT32_MAX), 0.0L);
    // The magnitude of INT32_MIN is 2^31, which has no int32, so negating the exponent in 32 bits
    // would overflow. The power itself goes to 0 and its reciprocal to infinity. In the next check
    // the same exponent is even, so -1 gives 1.
    EXPECT_TRUE(std::isinf(IntPower(0.74L, INT32_MIN)));
    EXPECT_EQ(IntPower(-1.0L, INT32_MIN), 1.0L);
}

// The column is the level, from 0 to 12. The rows fit 0.85 x TW x 0.74^(level - 1), rounded and
// held at 1 or more: TW 20 at level 3 gives 17 x 0.5476 = 9.3, so 9.
TEST(BranchThicknessTest, TableOfLevels) {
    struct Row {
        int32_t TW;
        int32_t widths[13];
    } rows[] = {
        {1, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {10, {11, 8, 6, 5, 3, 3, 2, 1, 1, 1, 1, 1, 1}},
        {20, {23, 17, 13, 9, 7, 5, 4, 3, 2, 2, 1, 1, 1}},
        {60, {69, 51, 38, 28, 21, 15, 11, 8, 6, 5, 3, 3, 2}},
    };
    for (const Row& r : rows)
        for (int level = 0; level <= 12; ++level)
            EXPECT_EQ(BranchThickness(r.TW, level), r.widths[level])
                << "TW " << r.TW << " level " << level;
}

TEST(BranchThicknessTest, HostileValuesStayAtLeastOne) {
    for (int32_t tw : {INT32_MIN, -100, -1, 0, INT32_MAX}) {
        // Negative levels make the width grow instead of shrink, so this grid covers results that
        // are too large as well as those that vanish.
        for (int32_t level : {INT32_MIN, -1000, -1, 0, 1, 1000, INT32_MAX}) {
            EXPECT_GE(BranchThickness(tw, level), 1) << tw << " " << level;
        }
    }
    EXPECT_EQ(BranchThickness(100000, 0), 114865);
    // Past 2^31 the low 32 bits are negative, which is below 1.
    EXPECT_EQ(BranchThickness(INT32_MAX, 0), 1);
}

// A colour is treated as one 32-bit number, tr + level x chg, and not channel by channel. At level
// 5 the step is 5 x 0x060404 = 0x1E1414, and 0x54300E + 0x1E1414 = 0x724422. Carries run into the
// next channel, and what passes bit 31 is dropped.
TEST(BranchColorTest, PackedWordArithmetic) {
    const int64_t tr = colourField(0xFF54300E);
    const int64_t chg = colourField(0x00060404);
    struct Case {
        int64_t tr, chg;
        int32_t level;
        uint32_t expected;
    } cases[] = {
        {tr, chg, 0, 0xFF54300Eu},
        {tr, chg, 1, 0xFF5A3412u},
        {tr, chg, 5, 0xFF724422u},
        {tr, chg, 12, 0xFF9C603Eu},
        {colourField(0xFF0000FF), colourField(0x00000001), 1, 0xFF000100u},  // blue carries
        {colourField(0xFFFFFFFF), colourField(0x00000001), 1, 0x00000000u},  // alpha carry lost
        {tr, chg, -1, 0xFF4E2C0Au},
        {static_cast<int64_t>(0x12345678FF54300Eull), chg, 1, 0xFF5A3412u},  // high bits ignored
        {tr, chg, INT32_MAX, 0xFF54300Eu + 0x7FFFFFFFu * 0x00060404u},
    };
    for (const Case& c : cases) EXPECT_EQ(BranchColor(c.tr, c.chg, c.level), c.expected) << c.level;
}

TEST(TreeParamsTest, PresetsSetTheFifteenShapeFieldsOnly) {
    // Twelve of the fifteen fields differ between presets and stand in the table. BLVar, BWVar and
    // RandDiv are the same in all four, so they are checked as constants below.
    struct Expected {
        int32_t TW, TL, BL, BW;
        long double GR;
        int32_t CBL;
        bool LFOn;
        int32_t LT;
        bool WB;
        int32_t ND, BDir, NB;
    } table[] = {
        {20, 135, 75, 36, 0.87L, 100, false, 1, false, 2, 0, 11},
        {10, 109, 71, 41, 0.851L, 125, true, 1, false, 3, 0, 7},
        {20, 45, 50, 56, 0.919L, 206, true, 2, false, 1, 0, 12},
        {11, 109, 59, 69, 0.813L, 152, true, 3, true, 3, 1, 7},
    };
    for (int i = 0; i < 4; ++i) {
        TreeParams p;
        // The three switches start opposite to what the presets give, so a missing write is
        // noticed. The four fields after them don't belong to the shape and must keep these
        // unusual values.
        p.BLVar = p.BWVar = false;
        p.RandDiv = true;
        p.MaxNB = 3;
        p.LeafSize = 9;
        p.DrawRange = 1;
        p.TrColor = 7;
        applyPreset(p, i);
        const Expected& e = table[i];
        EXPECT_EQ(p.TW, e.TW);
        EXPECT_EQ(p.TL, e.TL);
        EXPECT_EQ(p.BL, e.BL);
        EXPECT_EQ(p.BW, e.BW);
        // Exact equality works because the table holds long double literals. A preset written as a
        // double, without the L, would differ in the low bits.
        EXPECT_EQ(p.GR, e.GR);
        EXPECT_EQ(p.CBL, e.CBL);
        EXPECT_EQ(p.LFOn, e.LFOn);
        EXPECT_EQ(p.LT, e.LT);
        EXPECT_TRUE(p.BLVar);
        EXPECT_TRUE(p.BWVar);
        EXPECT_FALSE(p.RandDiv);
        EXPECT_EQ(p.WB, e.WB);
        EXPECT_EQ(p.ND, e.ND);
        EXPECT_EQ(p.BDir, e.BDir);
        EXPECT_EQ(p.NB, e.NB);
        EXPECT_EQ(p.MaxNB, 3);
        EXPECT_EQ(p.LeafSize, 9);
        EXPECT_EQ(p.DrawRange, 1);
        EXPECT_EQ(p.TrColor, 7);
    }
    TreeParams p;
    const TreeParams before = p;
    // The presets are numbered 0 to 3, and an index on either side of that range must change
    // nothing.
    applyPreset(p, 4);
    applyPreset(p, -1);
    EXPECT_EQ(p, before);
}

TEST(TreeParamsTest, ShapeComparisonAndCopyLeaveApplicationSettings) {
    TreeParams a;
    TreeParams b;
    b.LeafSize = 10;
    b.TrColor = 0;
    EXPECT_TRUE(a.sameShape(b));
    b.GR = 0.8700001L;
    EXPECT_FALSE(a.sameShape(b));
    applyPreset(b, 3);
    // b still has LeafSize 10 and TrColor 0 at this point, and the checks below show that neither
    // comes along with the shape.
    a.copyShapeFrom(b);
    EXPECT_TRUE(a.sameShape(b));
    EXPECT_EQ(a.LeafSize, 3);
    EXPECT_EQ(a.TrColor, colourField(0xFF54300E));
    // Each of the fifteen fields takes part in the comparison.
    for (int field = 0; field < 15; ++field) {
        // A fresh copy for each round makes one field the only difference. A new shape field needs
        // its own case and a higher loop bound; a number without a case would leave c equal to a
        // and fail.
        TreeParams c = a;
        switch (field) {
            case 0:
                c.TW++;
                break;
            case 1:
                c.TL++;
                break;
            case 2:
                c.BL++;
                break;
            case 3:
                c.BW++;
                break;
            case 4:
                c.GR += 0.001L;
                break;
            case 5:
                c.CBL++;
                break;
            case 6:
                c.NB++;
                break;
            case 7:
                c.LFOn = !c.LFOn;
                break;
            case 8:
                c.LT++;
                break;
            case 9:
                c.BLVar = !c.BLVar;
                break;
            case 10:
                c.BWVar = !c.BWVar;
                break;
            case 11:
                c.RandDiv = !c.RandDiv;
                break;
            case 12:
                c.WB = !c.WB;
                break;
            case 13:
                c.ND++;
                break;
            case 14:
                c.BDir++;
                break;
        }
        EXPECT_FALSE(a.sameShape(c)) << field;
    }
}

// The drawing's generator gives the standard 64-bit Mersenne Twister's numbers, over several
// refills of its state, and Random(n) what the standard distribution makes of them: a saved
// seed draws the same tree.
TEST(RandomSourceTest, SameSequenceAsTheStandardTwister) {
    // The seeds include no bits, only the top bit and all bits. The twister holds 312 words of
    // state, so 2000 draws refill it six times.
    for (const uint64_t seed : {uint64_t{0}, uint64_t{1}, uint64_t{20240601},
                                uint64_t{0x8000000000000000}, ~uint64_t{0}}) {
        std::mt19937_64 standard(seed);
        Mt64 own(seed);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(own(), standard()) << seed << " #" << i;

        std::mt19937_64 reference(seed);
        SeededRandom random(seed);
        for (int i = 0; i < 2000; ++i) {
            // n runs through 2 to 98 again and again, so powers of two and other ranges alternate
            // on one stream.
            const int32_t n = 2 + i % 97;
            // The standard fixes the engine's numbers but leaves the distribution's method to the
            // library, so this check depends on the standard library in use.
            ASSERT_EQ(random.Random(n), std::uniform_int_distribution<int32_t>(0, n - 1)(reference))
                << seed << " #" << i;
        }
        // NextSeed takes one raw word. It matches only if both sides used equally many words in
        // the 2000 draws before it.
        EXPECT_EQ(random.NextSeed(), reference());
    }
}

// A 64-bit generator that gives the words it was made with.
struct Scripted {
    using result_type = uint64_t;
    // The range is the full 64 bits, as with mt19937_64, so the distribution treats both
    // generators alike.
    static constexpr uint64_t min() { return 0; }
    static constexpr uint64_t max() { return ~uint64_t{0}; }
    std::vector<uint64_t> words;
    // Also the count of words taken so far, which the test compares between the two sides.
    size_t next = 0;
    // at() throws when the script runs out, so a sampler that draws too often fails the test
    // instead of reading past the end.
    uint64_t operator()() { return words.at(next++); }
};

// The words that the rare second draw takes: a low half of the product below 2^64 mod n (which
// a word of 0 gives unless n is a power of two) is drawn again, as the standard distribution
// does, and both take the same number of words.
TEST(RandomSourceTest, RareRedrawsTakeTheSameWordsAsTheStandardDistribution) {
    const std::vector<uint64_t> words = {0,
                                         0,
                                         1,
                                         0,
                                         ~uint64_t{0},
                                         0x5555555555555555,
                                         0,
                                         6148914691236517205u,
                                         3,
                                         0x8000000000000000,
                                         0,
                                         12345};
    for (const uint32_t n : {2u, 3u, 7u, 45u, 1000000000u, 0x7FFFFFFFu}) {
        // Each side has its own copy of the words and its own position.
        Scripted own{words}, standard{words};
        bool first = true;
        // The last round starts at word 8 at the latest, which leaves four of the twelve words for
        // its redraws.
        while (own.next < words.size() - 3) {
            // For n = 3, 2^64 mod 3 is 1. The first two words, 0, give a low half of 0 and are
            // rejected; the third word, 1, gives 3 and is accepted, so the first call takes three
            // words and returns 0.
            const int32_t ours = detail::drawBelow(own, n);
            const int32_t theirs =
                std::uniform_int_distribution<int32_t>(0, static_cast<int32_t>(n - 1))(standard);
            ASSERT_EQ(ours, theirs) << n << " at word " << own.next;
            ASSERT_EQ(own.next, standard.next) << n;
            // The first word, 0, is drawn again unless n is a power of two (2^64 mod n = 0).
            if (first) {
                // n & (n - 1) clears the lowest set bit, so it is 0 just for powers of two, here
                // only n = 2.
                EXPECT_EQ(own.next > 1, (n & (n - 1)) != 0) << n;
            }
            first = false;
        }
    }
}

}  // namespace
}  // namespace ramelo
