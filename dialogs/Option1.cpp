#include "dialogs/Option1.h"

#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "dialogs/About.h"
#include "dialogs/CornerButton.h"
#include "dialogs/DialogFrame.h"
#include "dialogs/ExportErrors.h"
#include "dialogs/MainWindowLink.h"
#include "dialogs/PictureExport.h"
#include "export/PictureFile.h"
#include "export/SvgWriter.h"
#include "dialogs/SaveData.h"
#include "settings/Settings.h"
#include "dialogs/UiSeam.h"

namespace ramelo {

namespace {

// The extension each entry of ComboBox1 proposes, by index.
constexpr std::array<const char*, 5> kExtensions = {"jpg", "tif", "gif", "png", "bmp"};

QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

QString TOptionFrm::memoryName(int n) {
    return QStringLiteral("Memory%1").arg(n);
}

TOptionFrm::TOptionFrm(MainWindowLink& Form1) : QDialog(Form1.widget()), Form1_(Form1) {
    setObjectName(QStringLiteral("OptionFrm"));
    setUpDialogFrame(*this, QStringLiteral("Save your favorite trees"), QSize(548, 377));

    Image1 = new EmblemImage(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(16, 8, 33, 33);

    Label12 = new QLabel(this);
    Label12->setObjectName(QStringLiteral("Label12"));
    Label12->move(64, 16);

    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setGeometry(8, 48, 529, 281);

    Label11 = new QLabel(QStringLiteral("Tree Name"), Panel1);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->move(228, 3);
    Label11->adjustSize();

    for (int n = 1; n <= SlotCount; ++n) {
        const size_t i = size_t(n - 1);
        const int y = 24 * n;
        const QString nn = twoDigits(n);

        Label[i] = new QLabel(QString::number(n), Panel1);
        Label[i]->setObjectName(QStringLiteral("Label%1").arg(n));
        Label[i]->move(n == 10 ? 8 : 11, y + 3);
        Label[i]->adjustSize();

        ButtonW[i] = new QPushButton(QStringLiteral("Save ") + nn, Panel1);
        ButtonW[i]->setObjectName(QStringLiteral("ButtonW") + nn);
        ButtonW[i]->setGeometry(32, y, 80, 22);

        ButtonR[i] = new QPushButton(QStringLiteral("Read ") + nn, Panel1);
        ButtonR[i]->setObjectName(QStringLiteral("ButtonR") + nn);
        ButtonR[i]->setGeometry(128, y, 80, 22);

        // The names change only through the row's store and clear buttons.
        Edit[i] = new QLineEdit(Panel1);
        Edit[i]->setObjectName(QStringLiteral("Edit") + nn);
        Edit[i]->setGeometry(224, y, 230, 22);
        Edit[i]->setReadOnly(true);
        Edit[i]->setFocusPolicy(Qt::NoFocus);

        ButtonClear[i] = new QPushButton(QStringLiteral("Clear"), Panel1);
        ButtonClear[i]->setObjectName(QStringLiteral("ButtonClear") + nn);
        ButtonClear[i]->setGeometry(467, y, 45, 22);

        connect(ButtonW[i], &QPushButton::clicked, this,
                [this, n] { guarded(this, [this, n] { ButtonWClick(n); }); });
        connect(ButtonR[i], &QPushButton::clicked, this,
                [this, n] { guarded(this, [this, n] { ButtonRClick(n); }); });
        connect(ButtonClear[i], &QPushButton::clicked, this,
                [this, n] { guarded(this, [this, n] { ButtonClearClick(n); }); });
    }

    CornerButtonSaveBmp = new CornerButton(QStringLiteral("Save to Image File..."), 11, this);
    CornerButtonSaveBmp->setObjectName(QStringLiteral("CornerButtonSaveBmp"));
    CornerButtonSaveBmp->setGeometry(8, 336, 161, 22);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(176, 336, 65, 24);
    ComboBox1->addItems({QStringLiteral("jpeg"), QStringLiteral("tiff"), QStringLiteral("gif"),
                         QStringLiteral("png"), QStringLiteral("bmp")});
    ComboBox1->setCurrentIndex(0);

    CornerButtonClose = new CornerButton(QStringLiteral("Close"), 11, this);
    CornerButtonClose->setObjectName(QStringLiteral("CornerButtonClose"));
    CornerButtonClose->setGeometry(408, 336, 129, 22);

    SaveDialog1.DefaultExt = QStringLiteral("jpg");
    SaveDialog1.FileName = QStringLiteral("MyTree01.jpg");

    connect(Image1, &EmblemImage::clicked, this,
            [this] { guarded(this, [this] { Image1Click(); }); });
    connect(CornerButtonSaveBmp, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { CornerButtonSaveBmpClick(); }); });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { guarded(this, [this] { ComboBox1Change(); }); });
    connect(CornerButtonClose, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { CornerButtonCloseClick(); }); });

    FormCreate();
}

void TOptionFrm::FormCreate() {
    Label12->setText(productLine() + QStringLiteral(" - ") + makerLine());
    Label12->adjustSize();
    const std::array<QString, SlotCount> names = loadSlotNames(Form1_.settingsPath());
    for (size_t i = 0; i < names.size(); ++i) {
        Edit[i]->setText(names[i]);
    }
}

void TOptionFrm::FormClose() {
    std::array<QString, SlotCount> names;
    for (size_t i = 0; i < names.size(); ++i) {
        names[i] = Edit[i]->text();
    }
    saveSlotNames(Form1_.settingsPath(), names);
}

void TOptionFrm::done(int result) {
    if (!formClosed_) {
        // A refused write is shown, and the dialog closes all the same: keeping it open would
        // leave the user no way out but to clear every name.
        formClosed_ = true;
        guarded(this, [this] { FormClose(); });
    }
    QDialog::done(result);
}

void TOptionFrm::ReadUserParam(const QString& MemoryName) {
    // Only the fifteen shape parameters come from the slot.
    TreeParams loaded = Form1_.params();
    const std::optional<uint64_t> seed = loadSlot(Form1_.settingsPath(), MemoryName, loaded);
    Form1_.params().copyShapeFrom(loaded);
    // A slot that keeps its seed shows the very tree that was stored; one without draws a new
    // tree of its kind at every pass, as before.
    Form1_.holdSeed(seed);
}

void TOptionFrm::ButtonWClick(int n) {
    QLineEdit* edit = Edit[size_t(n - 1)];
    Form1_.TreeName() = edit->text();
    Form1_.SaveTreeMemNum() = memoryName(n);
    {
        TSaveDataFrm dialog(Form1_, this);
        ui().execModal(dialog);
    }
    edit->setText(Form1_.TreeName());
}

void TOptionFrm::ButtonRClick(int n) {
    if (Edit[size_t(n - 1)]->text().isEmpty()) {
        return;
    }
    Form1_.runAsStep([this, n] {
        ReadUserParam(memoryName(n));
        Form1_.SetController();
        Form1_.Ramelo1();
    });
}

void TOptionFrm::ButtonClearClick(int n) {
    Edit[size_t(n - 1)]->clear();
}

void TOptionFrm::CornerButtonCloseClick() {
    reject();
}

void TOptionFrm::Image1Click() {
    showAboutBox(this);
}

void TOptionFrm::ComboBox1Change() {
    const int index = ComboBox1->currentIndex();
    if (index < 0 || index >= int(kExtensions.size())) {
        return;
    }
    const QString ext = QString::fromLatin1(kExtensions[size_t(index)]);
    SaveDialog1.DefaultExt = ext;
    SaveDialog1.FileName = QStringLiteral("MyTree01.") + ext;
}

void TOptionFrm::CornerButtonSaveBmpClick() {
    if (!SaveDialog1.Execute(this)) {
        return;
    }
    exportShownPicture(Form1_, SaveDialog1.FileName, this);
}

}  // namespace ramelo
