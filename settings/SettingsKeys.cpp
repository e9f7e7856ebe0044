/*
 * Ties the keys of the settings file to the fields of TreeParams through constant tables, so that
 * reading, writing and setting from text share one description of each key. A ParamKey holds a
 * member pointer in a variant, and std::visit on that pointer's type picks how a value is
 * converted. The tables list keys per section; keysOf hands them out and readParamSection walks
 * them one by one through readParamKey. Values are stored as read: the limits come last, from
 * applyBranchCeiling, which readTreeParams calls itself and which users of the other readers and
 * of setParamFromText must call.
 */
#include "settings/SettingsKeys.h"

#include <algorithm>
#include <array>
#include <type_traits>

#include "settings/IniFile.h"
#include "settings/ValueText.h"

namespace ramelo {

namespace {

using P = TreeParams;

// Every parameter key, once.
constexpr ParamKey kTreeWidth{"TreeWidth", &P::TW, 20, 20, nullptr};
constexpr ParamKey kTreeLength{"TreeLength", &P::TL, 135, 135, nullptr};
constexpr ParamKey kBranchLength{"BranchLength", &P::BL, 75, 75, nullptr};
constexpr ParamKey kBranchWidth{"BranchWidth", &P::BW, 36, 36, nullptr};
constexpr ParamKey kGRate{"GRate", &P::GR, 0.87, 0.87, nullptr};
constexpr ParamKey kCenterBranchLength{"CenterBranchLength", &P::CBL, 100, 100, nullptr};
// The one key whose two defaults differ: when it is absent, the file's own section gives 5 levels,
// while a slot gives 0.
constexpr ParamKey kNumOfBranch{"NumOfBranch", &P::NB, 5, 0, nullptr};
constexpr ParamKey kLeaf{"Leaf", &P::LFOn, 0, 0, nullptr};
constexpr ParamKey kTypeOfLeaf{"TypeOfLeaf", &P::LT, 1, 1, nullptr};
constexpr ParamKey kBranchLengthVar{"BranchLengthVar", &P::BLVar, 1, 1, nullptr};
constexpr ParamKey kBranchWidthVar{"BranchWidthVar", &P::BWVar, 1, 1, nullptr};
constexpr ParamKey kRandomTree{"RandomTree", &P::RandDiv, 0, 0, nullptr};
constexpr ParamKey kNumberOfDivision{"NumberOfDivision", &P::ND, 2, 2, nullptr};
constexpr ParamKey kBranchDirection{"BranchDirection", &P::BDir, 0, 0, nullptr};
constexpr ParamKey kWindingBranch{"WindingBranch", &P::WB, 0, 0, nullptr};

constexpr ParamKey kMaxNumOfBranch{"MaxNumOfBranch", &P::MaxNB, 12, 12, nullptr};
constexpr ParamKey kLeafSize{"LeafSize", &P::LeafSize, 3, 3, nullptr};
// In this and the other colour keys the two zeros have no effect: readParamKey takes the default
// from the text instead. That text must be one StringToColor accepts.
constexpr ParamKey kTreeColor{"TreeColor", &P::TrColor, 0, 0, "$FF54300E"};
constexpr ParamKey kTreeColorParam{"TreeColorParam", &P::ChgColor, 0, 0, "$00060404"};
constexpr ParamKey kLeafColor{"LeafColor", &P::LfColor, 0, 0, "$EE00DD44"};
constexpr ParamKey kCenterLeafColor{"CenterLeafColor", &P::CLfColor, 0, 0, "$EE00BB33"};
constexpr ParamKey kFlowerColor{"FlowerColor", &P::FlColor, 0, 0, "$EEFFAAAA"};
constexpr ParamKey kCenterFlowerColor{"CenterFlowerColor", &P::CFlColor, 0, 0, "$EEFFCCCC"};
constexpr ParamKey kLeafColor2a{"LeafColor2a", &P::Lf2aColor, 0, 0, "$EEF7E726"};
constexpr ParamKey kCenterLeafColor2a{"CenterLeafColor2a", &P::CLf2aColor, 0, 0, "$55F7E726"};
constexpr ParamKey kLeafColor2b{"LeafColor2b", &P::Lf2bColor, 0, 0, "$EEFFDD33"};
constexpr ParamKey kCenterLeafColor2b{"CenterLeafColor2b", &P::CLf2bColor, 0, 0, "$55FFDD33"};
constexpr ParamKey kLeafColor2c{"LeafColor2c", &P::Lf2cColor, 0, 0, "$EEFB4816"};
constexpr ParamKey kCenterLeafColor2c{"CenterLeafColor2c", &P::CLf2cColor, 0, 0, "$55FB4816"};
constexpr ParamKey kLeafColor2d{"LeafColor2d", &P::Lf2dColor, 0, 0, "$EEF01A02"};
constexpr ParamKey kCenterLeafColor2d{"CenterLeafColor2d", &P::CLf2dColor, 0, 0, "$55F01A02"};
constexpr ParamKey kDrawRange{"DrawRange", &P::DrawRange, 5, 5, nullptr};

// The tables hold pointers, so a key listed both here and in kSlot is the same object and a
// changed default reaches both. Each array size must equal its number of entries: a larger one
// would leave null pointers at the end, which the loops over keysOf dereference.
constexpr std::array<const ParamKey*, 7> kRamelo{
    &kTreeWidth, &kTreeLength,         &kBranchLength, &kBranchWidth,
    &kGRate,     &kCenterBranchLength, &kNumOfBranch,
};
constexpr std::array<const ParamKey*, 8> kOption{
    &kLeaf,       &kTypeOfLeaf,       &kBranchLengthVar, &kBranchWidthVar,
    &kRandomTree, &kNumberOfDivision, &kBranchDirection, &kWindingBranch,
};
constexpr std::array<const ParamKey*, 17> kApplication{
    &kMaxNumOfBranch, &kLeafSize,          &kTreeColor,   &kTreeColorParam,
    &kLeafColor,      &kCenterLeafColor,   &kFlowerColor, &kCenterFlowerColor,
    &kLeafColor2a,    &kCenterLeafColor2a, &kLeafColor2b, &kCenterLeafColor2b,
    &kLeafColor2c,    &kCenterLeafColor2c, &kLeafColor2d, &kCenterLeafColor2d,
    &kDrawRange,
};
// A slot keeps WindingBranch after RandomTree, and NumOfBranch last.
constexpr std::array<const ParamKey*, 15> kSlot{
    &kTreeWidth,          &kTreeLength,    &kBranchLength,     &kBranchWidth,     &kGRate,
    &kCenterBranchLength, &kLeaf,          &kTypeOfLeaf,       &kBranchLengthVar, &kBranchWidthVar,
    &kRandomTree,         &kWindingBranch, &kNumberOfDivision, &kBranchDirection, &kNumOfBranch,
};

// These fields belong to WindowPlacement, not TreeParams, so the keys cannot be ParamKey entries
// and findParamKey does not find them.
constexpr std::array<PlacementKey, 4> kPlacement{{
    {"Left", &WindowPlacement::Left, 5},
    {"Top", &WindowPlacement::Top, 5},
    {"Width", &WindowPlacement::Width, 800},
    {"Height", &WindowPlacement::Height, 600},
}};

// Joins several lambdas into one visitor with an overload per field type. Adding a type to
// ParamField stops each std::visit here from compiling until it has a lambda for it.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

}  // namespace

// KeyKind::Text is never returned, as ParamField has no text alternative.
KeyKind ParamKey::kind() const {
    return std::visit(Overloaded{
                          [](int32_t P::*) { return KeyKind::Integer; },
                          [](bool P::*) { return KeyKind::Boolean; },
                          [](long double P::*) { return KeyKind::Real; },
                          [](int64_t P::*) { return KeyKind::Colour; },
                      },
                      field);
}

// Seed and Memo feed no TreeParams field and are not in kSlot, so readParamSection does not read
// them with the rest of a slot.
const char kSlotSeedKey[] = "Seed";
const char kSlotNameKey[] = "Memo";

std::span<const ParamKey* const> keysOf(ParamSection section) {
    switch (section) {
        case ParamSection::Ramelo:
            return kRamelo;
        case ParamSection::Option:
            return kOption;
        case ParamSection::Application:
            return kApplication;
        case ParamSection::Slot:
            return kSlot;
    }
    // Reached only with a value outside the enumeration; the empty span makes a loop over it do
    // nothing.
    return {};
}

std::span<const PlacementKey> placementKeys() {
    return kPlacement;
}

// Slot is not searched because its fifteen keys are the seven of Ramelo and the eight of Option
// again. The result points to a constant that lives as long as the program, so it is not to be
// freed.
const ParamKey* findParamKey(QStringView name) {
    for (ParamSection s : {ParamSection::Ramelo, ParamSection::Option, ParamSection::Application}) {
        for (const ParamKey* key : keysOf(s)) {
            if (asciiEqualsIgnoreCase(name, QString::fromLatin1(key->name))) return key;
        }
    }
    return nullptr;
}

void readParamKey(const TIniFile& ini, const QString& section, const ParamKey& key,
                  bool slotDefaults, TreeParams& params) {
    const QString name = QString::fromLatin1(key.name);
    const double def = slotDefaults ? key.slotDefault : key.fileDefault;
    std::visit(Overloaded{
                   [&](int32_t P::*f) {
                       // Defaults are kept as double for all numeric kinds; a double holds every
                       // int32 exactly, so whole-number defaults survive the cast.
                       params.*f = ini.ReadInteger(section, name, static_cast<int32_t>(def));
                   },
                   [&](bool P::*f) { params.*f = ini.ReadBool(section, name, def != 0); },
                   [&](long double P::*f) { params.*f = ini.ReadFloat(section, name, def); },
                   [&](int64_t P::*f) {
                       // A colour that is neither a name nor a number takes the key's default.
                       const QString fallback = QString::fromLatin1(key.colourDefault);
                       const QString text = ini.ReadString(section, name, fallback);
                       const auto colour = StringToColor(text);
                       // The fallback is dereferenced without a test, which relies on each colour
                       // key having a default that parses.
                       params.*f = colour ? *colour : *StringToColor(fallback);
                   },
               },
               key.field);
}

// The empty colour lambda is still required, since std::visit needs an overload for each
// alternative.
void writeParamKey(IniWriteBatch& ini, const QString& section, const ParamKey& key,
                   const TreeParams& params) {
    const QString name = QString::fromLatin1(key.name);
    std::visit(Overloaded{
                   [&](int32_t P::*f) { ini.WriteInteger(section, name, params.*f); },
                   [&](bool P::*f) { ini.WriteBool(section, name, params.*f); },
                   [&](long double P::*f) {
                       // Only double precision reaches the file, even where long double is wider.
                       ini.WriteFloat(section, name, static_cast<double>(params.*f));
                   },
                   [](int64_t P::*) {},
               },
               key.field);
}

// Fields whose keys are not in the group keep their values: reading a slot leaves MaxNB, LeafSize
// and the colours as they were.
void readParamSection(const TIniFile& ini, const QString& section, ParamSection group,
                      TreeParams& params) {
    for (const ParamKey* key : keysOf(group)) {
        readParamKey(ini, section, *key, group == ParamSection::Slot, params);
    }
}

void readTreeParams(const TIniFile& ini, TreeParams& params) {
    readParamSection(ini, QStringLiteral("Ramelo"), ParamSection::Ramelo, params);
    readParamSection(ini, QStringLiteral("Option"), ParamSection::Option, params);
    readParamSection(ini, QStringLiteral("Application"), ParamSection::Application, params);
    // Has to follow both sections, because NB comes from Ramelo and its limit depends on ND from
    // Option. With NumOfBranch=12 and NumberOfDivision=3, NB ends as 9; clamped before Option was
    // read, it would be held to the limit of the previous ND.
    applyBranchCeiling(params);
}

// Each branch parses first and assigns only on success, which is what keeps the old value on a
// refusal. Unlike readParamKey, a bad colour text is reported and not replaced by the key's
// default.
bool setParamFromText(TreeParams& params, const ParamKey& key, QStringView text,
                      const QLocale& locale) {
    return std::visit(Overloaded{
                          [&](int32_t P::*f) {
                              const auto v = parseIniInteger(text);
                              if (v) params.*f = *v;
                              return v.has_value();
                          },
                          [&](bool P::*f) {
                              const auto v = parseIniInteger(text);
                              // Any non-zero integer counts as true, so "2" sets the field just as
                              // "1" does.
                              if (v) params.*f = *v != 0;
                              return v.has_value();
                          },
                          [&](long double P::*f) {
                              const auto v = parseIniReal(text, locale.decimalPoint());
                              if (v) params.*f = *v;
                              return v.has_value();
                          },
                          [&](int64_t P::*f) {
                              const auto v = StringToColor(text);
                              if (v) params.*f = *v;
                              return v.has_value();
                          },
                      },
                      key.field);
}

// Only exactly 3 gets the lower limit; any other value, zero and negatives included, gets
// kMaxBranchLevels.
int32_t branchLevelCeiling(int32_t nd) {
    return nd == 3 ? kMaxBranchLevelsThreeWay : kMaxBranchLevels;
}

// Repeating the call changes nothing, but a lowered NB is not remembered: 12 levels cut to 9 under
// ND 3 stay 9 when ND goes back to 2. ND itself is not limited here.
void applyBranchCeiling(TreeParams& params) {
    params.NB = std::clamp(params.NB, 0, branchLevelCeiling(params.ND));
    // MaxNB uses the general limit even when ND is 3, and NB is not held to MaxNB: NB 12 with
    // MaxNB 5 and ND 2 passes unchanged.
    params.MaxNB = std::clamp(params.MaxNB, 0, kMaxBranchLevels);
    params.LeafSize = std::clamp(params.LeafSize, -kMaxLeafSize, kMaxLeafSize);
}

}  // namespace ramelo
