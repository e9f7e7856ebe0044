// The window, its dialogs and their message boxes in each UI language: English and Japanese
// translations where they exist, the texts as written under the C locale and wherever none
// matches (German), and Qt's own texts following the language.
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionButton>

#include "app/Translations.h"
#include "dialogs/About.h"
#include "dialogs/Option1.h"
#include "dialogs/SaveData.h"
#include "tests/app/AppFixture.h"

namespace ramelo::test {
namespace {

using namespace Qt::StringLiterals;

struct Language {
    QLocale locale;
    QString loaded;         // the program's translation in force
    QString trunkWidth;     // Label1
    QString favourites;     // CornerButtonOption
    QString leaves;         // RadioButtonLF
    QString tooltip;        // TrackBarTW's tooltip
    QString dialogCaption;  // the favourites dialog
    QString clear;          // a slot row's clear button
    QString saveCaption;    // the save-name dialog
    QString noName;         // the save-name dialog's message box
    QString cancel;         // Qt's own Cancel button
};

class Languages : public AppTest {
  protected:
    void TearDown() override { installTranslations(QLocale::c()); }
};

TEST_F(Languages, CaptionsAndMessagesFollowTheUiLanguage) {
    const QString tipEn = u"Trunk width, 1 to 60 pixels"_s;
    const Language table[] = {
        {QLocale::c(), u""_s, u"幹の太さ"_s, u"保存／読み込み"_s, u"緑葉"_s, tipEn,
         u"Save your favorite trees"_s, u"Clear"_s, u"Ramelo - Save data"_s,
         u"木に名前をつけてください。"_s, u"Cancel"_s},
        {QLocale(u"en_US"_s), u"en"_s, u"Trunk width"_s, u"Save / Load"_s, u"Green"_s, tipEn,
         u"Save your favorite trees"_s, u"Clear"_s, u"Ramelo - Save data"_s,
         u"Please give the tree a name."_s, u"Cancel"_s},
        {QLocale(u"ja_JP"_s), u"ja"_s, u"幹の太さ"_s, u"保存／読み込み"_s, u"緑葉"_s,
         u"幹の太さ、1〜60 ピクセル"_s, u"お気に入りの木を保存"_s, u"消去"_s,
         u"Ramelo - データの保存"_s, u"木に名前をつけてください。"_s, u"キャンセル"_s},
        {QLocale(u"de_DE"_s), u""_s, u"幹の太さ"_s, u"保存／読み込み"_s, u"緑葉"_s, tipEn,
         u"Save your favorite trees"_s, u"Clear"_s, u"Ramelo - Save data"_s,
         u"木に名前をつけてください。"_s, u"Abbrechen"_s},
    };
    for (const Language& l : table) {
        SCOPED_TRACE(l.locale.name().toStdString());
        EXPECT_EQ(installTranslations(l.locale), l.loaded);
        ui_.infos.clear();
        TForm1 w(iniPath());
        EXPECT_EQ(w.windowTitle(), u"Ramelo for Windows"_s);
        EXPECT_EQ(w.Label1->text(), l.trunkWidth);
        EXPECT_EQ(w.CornerButtonOption->text(), l.favourites);
        EXPECT_EQ(w.RadioButtonLF->text(), l.leaves);
        EXPECT_EQ(w.TrackBarTW->toolTip(), l.tooltip);
        EXPECT_EQ(w.Button1->text(), u"A"_s);

        TOptionFrm favourites(w);
        EXPECT_EQ(favourites.windowTitle(), l.dialogCaption);
        EXPECT_EQ(favourites.ButtonClear[2]->text(), l.clear);
        TSaveDataFrm save(w, &favourites);
        EXPECT_EQ(save.windowTitle(), l.saveCaption);
        save.SaveTreeNameEdit->clear();
        save.SaveDataButton->click();
        ASSERT_EQ(ui_.infos.size(), 1u);
        EXPECT_EQ(ui_.infos[0], l.noName);

        QDialogButtonBox buttons(QDialogButtonBox::Cancel);
        EXPECT_EQ(buttons.button(QDialogButtonBox::Cancel)->text(), l.cancel);
    }
}

TEST_F(Languages, EveryTextOfTheWindowHasItsEnglishTranslation) {
    // Under English no Japanese is left anywhere on the panel, its tooltips included.
    ASSERT_EQ(installTranslations(QLocale(u"en_GB"_s)), u"en"_s);
    TForm1 w(iniPath());
    const QRegularExpression japanese(
        u"[\\x{3000}-\\x{30ff}\\x{4e00}-\\x{9fff}\\x{ff00}-\\x{ffef}]"_s);
    for (QWidget* c : w.findChildren<QWidget*>()) {
        SCOPED_TRACE(c->objectName().toStdString());
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(c)) text = b->text();
        if (auto* l = qobject_cast<QLabel*>(c)) text = l->text();
        EXPECT_FALSE(japanese.match(text + c->toolTip() + c->accessibleName()).hasMatch())
            << text.toStdString();
    }
    EXPECT_FALSE(japanese.match(aboutText()).hasMatch()) << aboutText().toStdString();
}

// Nothing is clipped: every caption fits its control, and every control its parent, in each
// language, the window at its smallest (800 x 600) and the dialogs at their fixed sizes.
// The width a control gives its caption: a check box's or radio button's beside its indicator,
// a push button's inside its frame, a label's all of it.
int room(QWidget* c, const QString& text) {
    QStyleOptionButton option;
    option.initFrom(c);
    option.text = text;
    if (qobject_cast<QCheckBox*>(c)) {
        return c->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, c).width();
    }
    if (qobject_cast<QRadioButton*>(c)) {
        return c->style()->subElementRect(QStyle::SE_RadioButtonContents, &option, c).width();
    }
    if (qobject_cast<QPushButton*>(c)) {
        return c->width() - 2 * c->style()->pixelMetric(QStyle::PM_ButtonMargin, &option, c);
    }
    return c->width();
}

void expectFits(QWidget& top) {
    for (QWidget* c : top.findChildren<QWidget*>()) {
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            text = b->text();
        } else if (auto* l = qobject_cast<QLabel*>(c)) {
            text = l->text();
        }
        if (text.isEmpty() || c->isWindow()) {
            continue;
        }
        SCOPED_TRACE(c->objectName().toStdString());
        for (const QString& line : text.split(QLatin1Char('\n'))) {
            EXPECT_LE(c->fontMetrics().horizontalAdvance(line), room(c, line))
                << line.toStdString();
        }
        EXPECT_TRUE(c->parentWidget()->rect().contains(c->geometry()));
    }
}

TEST_F(Languages, CaptionsFitTheirControls) {
    for (const char* name : {"C", "en_US", "ja_JP"}) {
        SCOPED_TRACE(name);
        installTranslations(QLocale(QString::fromLatin1(name)));
        TForm1 w(iniPath());
        expectFits(w);
        TOptionFrm favourites(w);
        expectFits(favourites);
        TSaveDataFrm save(w, &favourites);
        expectFits(save);
    }
}

}  // namespace
}  // namespace ramelo::test
