// The text forms of Integer, Real and Colour values.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "settings/ValueText.h"

namespace ramelo {
namespace {

// Checks how text becomes a value and back, through tables that pair an input with its expected
// result. An optional without a value means that the text must be refused, and a text is taken
// whole or not at all: 26px gives nothing, not 26. Integers and reals are also formatted and
// parsed again, while colours, which share the integer table type, are only read.
struct IntegerCase {
    const char* text;
    std::optional<int32_t> expected;
};

TEST(IniInteger, ReadsDecimalAndHexFormsAndRejectsTheRest) {
    // Hex gives the 32-bit pattern, decimal the signed value. So $FF54300E is accepted and becomes
    // -11259890, while 4283707406, the same bits as an unsigned decimal, is out of range. A sign
    // may precede a hex prefix but not follow it.
    const IntegerCase cases[] = {
        {"26", 26},
        {"0x1A", 26},
        {"0X1a", 26},
        {"$1A", 26},
        {"x1A", 26},
        {"X1A", 26},
        {"+26", 26},
        {"-26", -26},
        {"00026", 26},
        {"-$1A", -26},
        {"$FFFFFFFF", -1},
        {"$FF54300E", -11259890},
        {"$0000000001", 1},  // leading zeros are not significant
        {"$80000000", INT32_MIN},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"4283707406", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$123456789", std::nullopt},  // nine significant hex digits
        {"26px", std::nullopt},
        {"", std::nullopt},
        {"+", std::nullopt},
        {"-", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"0x-1", std::nullopt},
        {"--1", std::nullopt},
        {"1 2", std::nullopt},
        {"1.0", std::nullopt},
        {"$G", std::nullopt},
        {"\xd9\xa3", std::nullopt},      // ARABIC-INDIC DIGIT THREE: not an ASCII digit
        {"\xef\xbc\x91", std::nullopt},  // FULLWIDTH DIGIT ONE
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseIniInteger(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

TEST(IniInteger, WritesPlainDecimalThatReadsBack) {
    // INT32_MIN is the edge case: its magnitude is one more than INT32_MAX, so code that negates
    // it before writing would overflow.
    for (int32_t v : {0, 7, -7, 135, INT32_MAX, INT32_MIN}) {
        const QString text = formatIniInteger(v);
        EXPECT_FALSE(text.startsWith(u'+'));
        EXPECT_EQ(parseIniInteger(text), v) << text.toStdString();
    }
    EXPECT_EQ(formatIniInteger(-11259890), QStringLiteral("-11259890"));
}

struct RealCase {
    const char* text;
    // The user's decimal separator, handed to the parser along with the text.
    const char* separator;
    std::optional<double> expected;
};

TEST(IniReal, ReadsAPointOrACommaWhateverTheUsersSeparator) {
    // A point and a comma are both read under either setting; another sign counts only when it is
    // the user's own. A number may hold one separator, and none in the exponent, so 1,2.3 is
    // refused instead of being read with a thousands separator. 1e400 is refused rather than
    // turned into infinity.
    const RealCase cases[] = {
        {"0.87", ".", 0.87},
        {"1", ".", 1.0},
        {"+1.5", ".", 1.5},
        {"-2.5e3", ".", -2500.0},
        {"1E-2", ".", 0.01},
        {"1e+2", ".", 100.0},
        {".5", ".", 0.5},
        {"5.", ".", 5.0},
        {"0,87", ".", 0.87},  // written under a comma, read under a point
        {"0,87", ",", 0.87},
        {"0.87", ",", 0.87},
        {"-1,5e2", ".", -150.0},
        {"0٫5", "٫", 0.5},  // a separator of another kind, the user's
        {"1.2.3", ".", std::nullopt},
        {"1,2.3", ",", std::nullopt},
        {"1.2,3", ".", std::nullopt},
        {",", ",", std::nullopt},
        {".", ".", std::nullopt},
        {"1e", ".", std::nullopt},
        {"e5", ".", std::nullopt},
        {"1e5.0", ".", std::nullopt},
        {"inf", ".", std::nullopt},
        {"nan", ".", std::nullopt},
        {"0x1p3", ".", std::nullopt},
        {"1e400", ".", std::nullopt},  // beyond a double
        {"1 000", ".", std::nullopt},
        {"", ".", std::nullopt},
        {"0.87x", ".", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseIniReal(QString::fromUtf8(c.text), QString::fromUtf8(c.separator)),
                  c.expected)
            << c.text << " with " << c.separator;
    }
}

struct FormatCase {
    double value;
    const char* expected;
};

TEST(IniReal, WritesFifteenSignificantDigitsWithoutTrailingZeros) {
    // Rounding to fifteen digits hides binary noise: 0.1 + 0.2 is 0.30000000000000004 and is
    // written as 0.3. 123456789012345 just fits in fifteen digits, while 1e15 would need sixteen
    // and gets an exponent. Minus zero loses its sign.
    const FormatCase cases[] = {
        {0.87, "0.87"},
        {0.92, "0.92"},
        {1.0, "1"},
        {100.0, "100"},
        {-0.5, "-0.5"},
        {0.0, "0"},
        {-0.0, "0"},
        {0.1 + 0.2, "0.3"},
        {2.0 / 3.0, "0.666666666666667"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {-1.25e20, "-1.25E20"},
        {0.00001, "0.00001"},
        {1.5e-7, "1.5E-7"},
        {static_cast<double>(0.87L), "0.87"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatIniReal(c.value, u"."), QString::fromLatin1(c.expected)) << c.expected;
    }
    EXPECT_EQ(formatIniReal(0.87, u","), QStringLiteral("0,87"));
    EXPECT_EQ(formatIniReal(1e-7, u","), QStringLiteral("1E-7"));
}

TEST(IniReal, WrittenTextReadsBackToTheSameText) {
    // 1.4999999999999998 needs more than fifteen digits and is written as 1.5. The value changes
    // slightly, but the text must stay the same from then on, or repeated saves would keep
    // altering the file.
    for (double v : {0.87, 1.0 / 3.0, 1.4999999999999998, 6.02214076e23, -3e-9, 0.5, 1e-5}) {
        for (const char16_t* sep : {u".", u","}) {
            const QString text = formatIniReal(v, sep);
            const auto back = parseIniReal(text, sep);
            ASSERT_TRUE(back.has_value()) << text.toStdString();
            EXPECT_EQ(formatIniReal(*back, sep), text);
            // The tolerance grows with the value. Rounding to fifteen digits shifts a number by at
            // most about 5e-15 of its size, which is within 1e-14.
            EXPECT_NEAR(*back, v, std::fabs(v) * 1e-14);
        }
    }
}

TEST(ColourText, NamesInAnyLetterCaseAndIntegers) {
    // Names from clScrollBar to clMenuBar have FF in the top byte and an index below it, so they
    // come out negative as int32_t: 0xFF000018 is -16777192. Text that is no known name falls
    // under the integer rules, so 4283707406 is refused here too.
    const IntegerCase cases[] = {
        {"clRed", 0xFF},  // a fully transparent blue as ARGB
        {"CLRED", 0xFF},
        {"clblack", 0},
        {"clMedGray", 0xA4A0A0},
        {"clSkyBlue", 0xF0CAA6},
        {"clScrollBar", static_cast<int32_t>(0xFF000000)},
        {"clInfoBk", static_cast<int32_t>(0xFF000018)},
        {"clHotLight", static_cast<int32_t>(0xFF00001A)},  // index 25 has no name
        {"clMenuBar", static_cast<int32_t>(0xFF00001E)},
        {"clNone", 0x1FFFFFFF},
        {"cldefault", 0x20000000},
        {"-1", -1},  // opaque white
        {"$FF54300E", -11259890},
        {"-11259890", -11259890},
        {"4283707406", std::nullopt},
        {"clPink", std::nullopt},
        {"cl", std::nullopt},
        {"", std::nullopt},
        {"\xc3\xa7lRed", std::nullopt},  // only ASCII letters fold
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringToColor(QString::fromUtf8(c.text)), c.expected) << c.text;
    }
}

}  // namespace
}  // namespace ramelo
