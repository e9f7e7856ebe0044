#pragma once
// The texts of the picture export's error box.

#include <QString>

#include "export/ReplacingFile.h"

namespace ramelo {

// The error box's text for a failed save:
//  - a file that cannot be created or replaced: "ファイル "<full path>" を作成できません。<cause>";
//  - a write that failed on the way (a full disk):
//    "ビットマップの保存に失敗しました (<name>)。<cause>";
//  - any other failure (no encoder for the extension, an encoder failure, too little memory,
//    too large for the format): "ビットマップの保存に失敗しました (<name>)。",
// with the name as chosen.
QString exportErrorText(const SaveFailure& failure);

}  // namespace ramelo
