#pragma once

#include <QLocale>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <span>
#include <variant>

#include "settings/Settings.h"
#include "tree/TreeParams.h"

namespace ramelo {

class IniWriteBatch;
class TIniFile;

// The kinds of value a key of the settings file holds.
enum class KeyKind { Integer, Boolean, Real, Text, Colour };

// The field of TreeParams a key feeds; its type gives the key's kind (int32 Integer, bool
// Boolean, long double Real, int64 Colour).
using ParamField = std::variant<int32_t TreeParams::*, bool TreeParams::*,
                                long double TreeParams::*, int64_t TreeParams::*>;

// One key of the settings file that feeds a tree parameter: declared once, used by the start-up
// load, the exit save, the slot store and the slot load alike.
struct ParamKey {
    const char* name;           // the key's name in the file
    ParamField field;           // the field it feeds and is written from
    double fileDefault;         // Integer, Boolean (0 or 1) and Real keys
    double slotDefault;         // the same in a favourite slot (differs only for NumOfBranch)
    const char* colourDefault;  // Colour keys: the default colour text; otherwise nullptr

    KeyKind kind() const;
};

// The key groups, each in the order its operations handle the keys.
enum class ParamSection {
    Ramelo,       // section "Ramelo": the seven numbers of the tree's shape
    Option,       // section "Option": switches and choices
    Application,  // section "Application": read-only application settings
    Slot,         // sections "Memory1" .. "Memory10": the fifteen shape keys of a slot
};
std::span<const ParamKey* const> keysOf(ParamSection section);

// Any of the parameter keys by name (ASCII letter case ignored), or nullptr.
const ParamKey* findParamKey(QStringView name);

// Reads one key into its field, with the file's or the slot's default.
void readParamKey(const TIniFile& ini, const QString& section, const ParamKey& key,
                  bool slotDefaults, TreeParams& params);
// Writes one key from its field (Colour keys are never written and are skipped).
void writeParamKey(IniWriteBatch& ini, const QString& section, const ParamKey& key,
                   const TreeParams& params);
// Reads every key of a group from `section`, in order (slot defaults for ParamSection::Slot).
// No ceiling is applied: call applyBranchCeiling once the division is known.
void readParamSection(const TIniFile& ini, const QString& section, ParamSection group,
                      TreeParams& params);
// The tree part of the start-up load: sections Ramelo, Option and Application, then the
// ceiling of the level counts.
void readTreeParams(const TIniFile& ini, TreeParams& params);

// Sets the key's field from a value text read by the key's kind (a Real with `locale`'s
// decimal separator). Returns false, leaving the field as it was, when the text does not fit.
// No ceiling is applied: call applyBranchCeiling afterwards.
bool setParamFromText(TreeParams& params, const ParamKey& key, QStringView text,
                      const QLocale& locale = QLocale());

// The deepest tree that still draws quickly: NumOfBranch is held at most at this many levels
// (fewer for three-way division), and MaxNumOfBranch at most at kMaxBranchLevels.
constexpr int32_t kMaxBranchLevels = 14;
constexpr int32_t kMaxBranchLevelsThreeWay = 9;
int32_t branchLevelCeiling(int32_t nd);
// The largest leaf radius (either sign): every tip of the deepest tree gets a leaf, so the
// work grows with its square.
constexpr int32_t kMaxLeafSize = 20;
// Brings NB within 0 .. the ceiling of its ND and MaxNB within 0 .. kMaxBranchLevels (a
// negative level count or growth limit acts as 0), and LeafSize within -kMaxLeafSize ..
// kMaxLeafSize.
void applyBranchCeiling(TreeParams& params);

// The key after a favourite slot's name that keeps the seed of its tree (unknown to older
// versions of the program, which ignore it).
extern const char kSlotSeedKey[];
// The key of a slot's name.
extern const char kSlotNameKey[];

// The keys of section "Window".
struct PlacementKey {
    const char* name;
    int WindowPlacement::*field;
    int32_t fileDefault;
};
std::span<const PlacementKey> placementKeys();

}  // namespace ramelo
