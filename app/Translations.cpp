#include "app/Translations.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace ramelo {

namespace {

std::unique_ptr<QTranslator>& own() {
    static std::unique_ptr<QTranslator> t;
    return t;
}

std::unique_ptr<QTranslator>& qtOwn() {
    static std::unique_ptr<QTranslator> t;
    return t;
}

void remove(std::unique_ptr<QTranslator>& t) {
    if (t) {
        QCoreApplication::removeTranslator(t.get());
        t.reset();
    }
}

// The translation of `name` for the first of the locale's UI languages that has one.
std::unique_ptr<QTranslator> load(const QLocale& locale, const QString& name, const QString& dir) {
    auto t = std::make_unique<QTranslator>();
    if (!t->load(locale, name, QStringLiteral("_"), dir) ||
        !QCoreApplication::installTranslator(t.get())) {
        return nullptr;
    }
    return t;
}

}  // namespace

QString installTranslations(const QLocale& locale) {
    remove(own());
    remove(qtOwn());
    // The C locale asks for no translation at all: the texts as written, Qt's included.
    if (locale.language() == QLocale::C) {
        return {};
    }
    own() = load(locale, QStringLiteral("ramelo"), QStringLiteral(":/i18n"));
    // Qt's catalogue for the same languages (Debian's qt6-translations-l10n).
    qtOwn() =
        load(locale, QStringLiteral("qt"), QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    if (!own()) {
        return {};
    }
    // ":/i18n/ramelo_ja.qm" -> "ja"
    return QFileInfo(own()->filePath()).completeBaseName().mid(int(sizeof "ramelo_") - 1);
}

}  // namespace ramelo
