#pragma once
// The program's translations: its own (embedded, one per language) and Qt's (the dialog
// buttons), chosen from the desktop's UI languages.

#include <QLocale>
#include <QString>

namespace ramelo {

// Installs the translations that match `locale`'s UI languages, in their order of preference,
// replacing those installed before. Under the C locale, or where no language of the program's
// own matches, the program shows its texts as written (Qt's own may still follow the locale).
// Returns the language of the program's translation in force ("en", "ja"), or an empty text.
// Widgets made before the call keep their texts.
QString installTranslations(const QLocale& locale = QLocale());

}  // namespace ramelo
