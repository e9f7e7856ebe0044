/*
 * Turns the text of settings values into numbers and colours, and numbers back into text. Reading
 * starts at iniValueAsRead, which takes off the outer blanks and one pair of quotation marks. The
 * parsers expect text in that state and give no value when a character is left over, so a stray
 * blank makes them fail. StringToColor looks in the colour table first and then hands the text to
 * parseIniInteger. Nothing here keeps state between calls, and the user's decimal separator comes
 * in as an argument.
 */
#include "settings/ValueText.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>

namespace ramelo {

namespace {

// QChar::isDigit would also accept digits of other scripts, for which subtracting '0' gives no
// digit value.
bool isAsciiDigit(QChar c) {
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Gives -1 for anything that is not a hexadecimal digit; the caller must test for it before
// shifting the result into a number.
int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// Moves A to Z alone; accented and full-width letters keep their code and so must match exactly.
char16_t asciiLower(char16_t u) {
    return (u >= 'A' && u <= 'Z') ? char16_t(u + 32) : u;
}

// The value is unsigned because the system colours do not fit a positive int32_t; StringToColor
// reinterprets the bits, so clWindow (0xFF000005) comes out as -16777211.
struct ColourName {
    const char* name;
    uint32_t value;
};

// The colour names a colour key may hold. The first twenty keep blue in the high byte and red
// in the low one (so as ARGB they are transparent, red and blue swapped); the system colours
// are $FF000000 plus their index; then clNone and clDefault.
constexpr std::array<ColourName, 52> kColourNames{{
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clGray", 0x808080},
    {"clSilver", 0xC0C0C0},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", 0xFF000000u + 0},
    {"clBackground", 0xFF000000u + 1},
    {"clActiveCaption", 0xFF000000u + 2},
    {"clInactiveCaption", 0xFF000000u + 3},
    {"clMenu", 0xFF000000u + 4},
    {"clWindow", 0xFF000000u + 5},
    {"clWindowFrame", 0xFF000000u + 6},
    {"clMenuText", 0xFF000000u + 7},
    {"clWindowText", 0xFF000000u + 8},
    {"clCaptionText", 0xFF000000u + 9},
    {"clActiveBorder", 0xFF000000u + 10},
    {"clInactiveBorder", 0xFF000000u + 11},
    {"clAppWorkSpace", 0xFF000000u + 12},
    {"clHighlight", 0xFF000000u + 13},
    {"clHighlightText", 0xFF000000u + 14},
    {"clBtnFace", 0xFF000000u + 15},
    {"clBtnShadow", 0xFF000000u + 16},
    {"clGrayText", 0xFF000000u + 17},
    {"clBtnText", 0xFF000000u + 18},
    {"clInactiveCaptionText", 0xFF000000u + 19},
    {"clBtnHighlight", 0xFF000000u + 20},
    {"cl3DDkShadow", 0xFF000000u + 21},
    {"cl3DLight", 0xFF000000u + 22},
    {"clInfoText", 0xFF000000u + 23},
    {"clInfoBk", 0xFF000000u + 24},
    {"clHotLight", 0xFF000000u + 26},
    {"clGradientActiveCaption", 0xFF000000u + 27},
    {"clGradientInactiveCaption", 0xFF000000u + 28},
    {"clMenuHighlight", 0xFF000000u + 29},
    {"clMenuBar", 0xFF000000u + 30},
    {"clNone", 0x1FFFFFFF},
    {"clDefault", 0x20000000},
}};

}  // namespace

bool isIniBlank(QChar c) {
    const char16_t u = c.unicode();
    return u == ' ' || u == '\t' || u == '\v' || u == '\f' || u == '\r';
}

QStringView trimIniBlanks(QStringView text) {
    qsizetype b = 0;
    qsizetype e = text.size();
    while (b < e && isIniBlank(text[b])) ++b;
    while (e > b && isIniBlank(text[e - 1])) --e;
    // The second loop stops at b, so a text of blanks alone gives an empty view and never a
    // negative length. The result points into the caller's text and must not outlive it.
    return text.sliced(b, e - b);
}

// Blanks go first and are not trimmed again afterwards, so quotation marks protect the blanks
// inside them: '" a "' reads as " a ".
QStringView iniValueAsRead(QStringView text) {
    const QStringView s = trimIniBlanks(text);
    // A lone quotation mark is both front and back of the text; without the size test the slice
    // length would be -1.
    if (s.size() >= 2 && s.front() == s.back() && (s.front() == u'"' || s.front() == u'\'')) {
        return s.sliced(1, s.size() - 2);
    }
    return s;
}

bool asciiEqualsIgnoreCase(QStringView a, QStringView b) {
    // Lower-casing maps one code unit to one code unit, so texts of different length can never
    // match.
    if (a.size() != b.size()) return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (asciiLower(a[i].unicode()) != asciiLower(b[i].unicode())) return false;
    }
    return true;
}

std::optional<uint64_t> parseIniSeed(QStringView text) {
    if (text.isEmpty()) return std::nullopt;
    uint64_t value = 0;
    for (QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        // Either step can overflow. For 18446744073709551616 the multiplication still fits
        // (18446744073709551610) and adding the last 6 is what fails; with a last digit of 5 it is
        // the largest seed.
        if (__builtin_mul_overflow(value, uint64_t{10}, &value) ||
            __builtin_add_overflow(value, uint64_t(c.unicode() - u'0'), &value)) {
            return std::nullopt;
        }
    }
    return value;
}

std::optional<int32_t> parseIniInteger(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    const QStringView rest = text.mid(i);
    qsizetype hexStart = -1;
    if (rest.startsWith(u'$') || rest.startsWith(u'x') || rest.startsWith(u'X')) {
        hexStart = 1;
    } else if (rest.startsWith(u"0x") || rest.startsWith(u"0X")) {
        hexStart = 2;
    }
    if (hexStart >= 0) {
        const QStringView digits = rest.mid(hexStart);
        // A prefix with no digits after it, such as "$" or "0x", is no value.
        if (digits.isEmpty()) return std::nullopt;
        uint32_t value = 0;
        int significant = 0;
        for (QChar c : digits) {
            const int d = hexDigit(c);
            if (d < 0) return std::nullopt;
            // Leading zeros do not use up the eight digits: "$00000000FF" is 255. The limit on the
            // rest keeps the shift from pushing bits out of the 32.
            if (significant == 0 && d == 0) continue;
            if (++significant > 8) return std::nullopt;
            value = (value << 4) | uint32_t(d);
        }
        // Negating as unsigned wraps without undefined behaviour: "-$FFFFFFFF" gives 1, and
        // "-$80000000" stays -2147483648.
        if (negative) value = 0u - value;
        return static_cast<int32_t>(value);
    }
    if (rest.isEmpty()) return std::nullopt;
    int64_t value = 0;
    for (QChar c : rest) {
        if (!isAsciiDigit(c)) return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
        // Testing after each digit keeps the int64_t far from overflow however long the text is.
        // The bound is one above the largest int32_t so that "-2147483648" gets through; the same
        // digits without the minus are refused below.
        if (value > 2147483648LL) return std::nullopt;
    }
    if (negative) return static_cast<int32_t>(-value);
    if (value > 2147483647LL) return std::nullopt;
    return static_cast<int32_t>(value);
}

QString formatIniInteger(int32_t value) {
    return QString::number(value);
}

std::optional<double> parseIniReal(QStringView text, QStringView decimalSeparator) {
    // Check the form first, building the same number in C form for std::from_chars (which
    // would also take "inf", "nan" and hexadecimal floats, none of them a Real here).
    std::string c;
    c.reserve(size_t(text.size()));
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        // A leading "+" is checked but not copied, since std::from_chars does not accept one
        // there.
        if (text[i] == u'-') c += '-';
        ++i;
    }
    // Counts the digits on both sides of the separator, so ".5" and "5." are numbers but "." alone
    // is not.
    int mantissaDigits = 0;
    bool separatorSeen = false;
    while (i < text.size()) {
        if (isAsciiDigit(text[i])) {
            c += char(text[i].unicode());
            ++mantissaDigits;
            ++i;
        } else if (!separatorSeen && (text[i] == u'.' || text[i] == u',')) {
            // Whatever separator the text has becomes a point. There is no thousands grouping:
            // "1,234" is 1.234, and in "1.234,5" the comma ends the loop and the text is refused
            // as not fully used.
            c += '.';
            separatorSeen = true;
            ++i;
        } else if (!separatorSeen && !decimalSeparator.isEmpty() &&
                   text.mid(i).startsWith(decimalSeparator)) {
            c += '.';
            separatorSeen = true;
            i += decimalSeparator.size();
        } else {
            break;
        }
    }
    if (mantissaDigits == 0) return std::nullopt;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        c += 'e';
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
            c += char(text[i].unicode());
            ++i;
        }
        int exponentDigits = 0;
        while (i < text.size() && isAsciiDigit(text[i])) {
            c += char(text[i].unicode());
            ++exponentDigits;
            ++i;
        }
        if (exponentDigits == 0) return std::nullopt;
    }
    if (i != text.size()) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(c.data(), c.data() + c.size(), value);
    // A well-formed number can still be too large, as "1E999" is, and then gives no value.
    if (ec != std::errc() || end != c.data() + c.size() || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

QString formatIniReal(double value, QStringView decimalSeparator) {
    // The texts for NaN and the infinities are not read back: parseIniReal finds no digit in them.
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    // Catches negative zero too, which would otherwise be written with a minus sign.
    if (value == 0) return QStringLiteral("0");
    // "-d.dddddddddddddde-XXX": the 15 significant digits and the decimal exponent.
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.14e", value);
    const std::string s(buf);
    const bool negative = s[0] == '-';
    const size_t first = negative ? 1 : 0;
    const size_t ePos = s.find('e');
    std::string digits;
    for (size_t k = first; k < ePos; ++k) {
        if (s[k] != '.') digits += s[k];
    }
    // The digits now stand without a point and the exponent belongs to the first of them: 0.87025
    // gives "87025" and -1. Dropping the trailing zeros leaves the exponent right.
    const int exponent = std::stoi(s.substr(ePos + 1));
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    QString out;
    if (negative) out += u'-';
    const QString sep = decimalSeparator.toString();
    // Plain notation covers exponents -5 to 14: 0.00001 is written out, while 0.000001 becomes
    // 1E-6 and 10 to the 15th becomes 1E15.
    if (exponent >= 15 || exponent < -5) {
        out += QLatin1Char(digits[0]);
        if (digits.size() > 1) {
            out += sep;
            out += QLatin1StringView(digits.data() + 1, qsizetype(digits.size() - 1));
        }
        out += u'E';
        out += QString::number(exponent);
    } else if (exponent >= 0) {
        // The number of digits before the separator. For 1200 the digits are "12" and whole is 4,
        // so two zeros are added; for 12.5 they are "125" and whole is 2, so the separator goes
        // after "12".
        const size_t whole = size_t(exponent) + 1;
        if (digits.size() <= whole) {
            out += QLatin1StringView(digits.data(), qsizetype(digits.size()));
            out += QString(qsizetype(whole - digits.size()), u'0');
        } else {
            out += QLatin1StringView(digits.data(), qsizetype(whole));
            out += sep;
            out += QLatin1StringView(digits.data() + whole, qsizetype(digits.size() - whole));
        }
    } else {
        out += u'0';
        out += sep;
        // The zeros between the separator and the first digit: 0.0012 has exponent -3 and needs
        // two.
        out += QString(qsizetype(-exponent - 1), u'0');
        out += QLatin1StringView(digits.data(), qsizetype(digits.size()));
    }
    return out;
}

// The names cannot hide a number, since each begins with "cl", which parseIniInteger refuses.
std::optional<int32_t> StringToColor(QStringView text) {
    for (const ColourName& c : kColourNames) {
        if (asciiEqualsIgnoreCase(text, QString::fromLatin1(c.name))) {
            return static_cast<int32_t>(c.value);
        }
    }
    return parseIniInteger(text);
}

}  // namespace ramelo
