#include "dialogs/SaveData.h"

#include <QLabel>
#include <QLineEdit>

#include "dialogs/DialogFrame.h"
#include "dialogs/MainWindowLink.h"
#include "dialogs/UiSeam.h"
#include "settings/Settings.h"
#include "widgets/CornerButton.h"

namespace ramelo {

TSaveDataFrm::TSaveDataFrm(MainWindowLink& Form1, QWidget* owner) : QDialog(owner), Form1_(Form1) {
    setObjectName(QStringLiteral("SaveDataFrm"));
    setUpDialogFrame(*this, tr("Ramelo - Save data"), QSize(486, 108));

    Label1 = new QLabel(tr("Tree Name :"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->move(8, 18);
    Label1->adjustSize();

    SaveTreeNameEdit = new QLineEdit(this);
    SaveTreeNameEdit->setObjectName(QStringLiteral("SaveTreeNameEdit"));
    SaveTreeNameEdit->setGeometry(96, 16, 369, 22);

    SaveDataButton = new CornerButton(tr("Save"), 11, this);
    SaveDataButton->setObjectName(QStringLiteral("SaveDataButton"));
    SaveDataButton->setGeometry(104, 64, 137, 22);

    CancelButton = new CornerButton(tr("Cancel"), 11, this);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    CancelButton->setGeometry(272, 64, 137, 22);

    SaveTreeNameEdit->setToolTip(tr("The name of the tree to store"));
    SaveTreeNameEdit->setAccessibleName(tr("Tree name"));
    SaveDataButton->setToolTip(tr("Store the tree under this name"));
    CancelButton->setToolTip(tr("Close without storing"));

    connect(SaveDataButton, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { SaveDataButtonClick(); }); });
    connect(CancelButton, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { CancelButtonClick(); }); });

    FormCreate();
}

void TSaveDataFrm::FormCreate() {
    SaveTreeNameEdit->setText(Form1_.TreeName());
    SaveTreeNameEdit->setFocus();
}

void TSaveDataFrm::WriteIniFile(const QString& MemoryName) {
    // With the seed of the tree on screen, so that reading the slot back shows that very tree.
    const uint64_t seed = Form1_.shownSeed();
    storeSlot(Form1_.settingsPath(), MemoryName, Form1_.params(), SaveTreeNameEdit->text(), seed);
    // The file keeps a decimal number to fifteen digits, so a spread factor held more finely (a
    // preset's) reads back a hair different, and with it a few branch ends. The window takes
    // the values as the slot gives them back and draws the same seed with them: what is on
    // screen once stored is what reading the slot shows.
    TreeParams back = Form1_.params();
    loadSlot(Form1_.settingsPath(), MemoryName, back);
    if (!back.sameShape(Form1_.params())) {
        Form1_.runAsStep([&] {
            Form1_.params().copyShapeFrom(back);
            Form1_.holdSeed(seed);
            Form1_.SetController();
            Form1_.Ramelo1();
        });
    }
}

void TSaveDataFrm::SaveDataButtonClick() {
    // Only the empty text is no name: blanks are a name.
    if (SaveTreeNameEdit->text().isEmpty()) {
        ui().information(this, tr("木に名前をつけてください。"));
        return;
    }
    WriteIniFile(Form1_.SaveTreeMemNum());
    Form1_.TreeName() = SaveTreeNameEdit->text();
    accept();
}

void TSaveDataFrm::CancelButtonClick() {
    reject();
}

}  // namespace ramelo
