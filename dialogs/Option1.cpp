/*
 * Keeps favourite trees in ten rows, brings them back, and saves the shown picture as an image
 * file. Each row stands for one section of the settings file, and trees and names pass between it
 * and the window through the shared MainWindowLink. A store writes at once from the save-name
 * dialog, while a clear only empties the field until done() writes the changed names back. Pointer
 * moves reach eventFilter(), which finds the row, and hoverRow() then loads, draws and shows that
 * slot, keeping the last drawing for reuse.
 */
#include "dialogs/Option1.h"

#include <QComboBox>
#include <QEnterEvent>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

#include "dialogs/About.h"
#include "dialogs/DialogFrame.h"
#include "dialogs/ExportErrors.h"
#include "dialogs/MainWindowLink.h"
#include "dialogs/NameField.h"
#include "dialogs/PictureExport.h"
#include "dialogs/SaveData.h"
#include "dialogs/SlotPreview.h"
#include "dialogs/UiSeam.h"
#include "export/PictureFile.h"
#include "export/SvgWriter.h"
#include "settings/Settings.h"
#include "tree/RandomSource.h"
#include "widgets/CornerButton.h"

namespace ramelo {

namespace {

// The extension each entry of ComboBox1 proposes, by index.
constexpr std::array<const char*, 5> kExtensions = {"jpg", "tif", "gif", "png", "bmp"};

// Pads with a zero to two places: 3 gives "03" and 10 stays "10". Captions and object names use
// it, section names do not.
QString twoDigits(int n) {
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Storing, reading and previewing all take the section name from here, so they meet in the same
// section. The number is not padded: slot 3 is "Memory3", not "Memory03".
QString TOptionFrm::memoryName(int n) {
    return QStringLiteral("Memory%1").arg(n);
}

TOptionFrm::TOptionFrm(MainWindowLink& Form1) : QDialog(Form1.widget()), Form1_(Form1) {
    setObjectName(QStringLiteral("OptionFrm"));
    setUpDialogFrame(*this, tr("Save your favorite trees"), QSize(548, 377));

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

    Label11 = new QLabel(tr("Tree Name"), Panel1);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->move(228, 3);
    Label11->adjustSize();

    for (int n = 1; n <= SlotCount; ++n) {
        const size_t i = size_t(n - 1);
        // Rows stand 24 pixels apart, from y = 24 for row 1 to y = 240 for row 10. rowAt() divides
        // by the same 24, so the two must change together.
        const int y = 24 * n;
        const QString nn = twoDigits(n);

        Label[i] = new QLabel(QString::number(n), Panel1);
        Label[i]->setObjectName(QStringLiteral("Label%1").arg(n));
        // The two-digit "10" starts three pixels further left than the single digits.
        Label[i]->move(n == 10 ? 8 : 11, y + 3);
        Label[i]->adjustSize();

        ButtonW[i] = new QPushButton(tr("Save %1").arg(nn), Panel1);
        ButtonW[i]->setObjectName(QStringLiteral("ButtonW") + nn);
        ButtonW[i]->setGeometry(32, y, 80, 22);

        ButtonR[i] = new QPushButton(tr("Read %1").arg(nn), Panel1);
        ButtonR[i]->setObjectName(QStringLiteral("ButtonR") + nn);
        ButtonR[i]->setGeometry(128, y, 80, 22);

        // The names change only through the row's store and clear buttons.
        Edit[i] = new NameField(Panel1);
        Edit[i]->setObjectName(QStringLiteral("Edit") + nn);
        Edit[i]->setGeometry(224, y, 230, 22);
        Edit[i]->setReadOnly(true);
        Edit[i]->setFocusPolicy(Qt::NoFocus);

        ButtonClear[i] = new QPushButton(tr("Clear"), Panel1);
        ButtonClear[i]->setObjectName(QStringLiteral("ButtonClear") + nn);
        ButtonClear[i]->setGeometry(467, y, 45, 22);

        ButtonW[i]->setToolTip(tr("Store the tree on screen in slot %1, under a name").arg(n));
        ButtonR[i]->setToolTip(tr("Draw the tree of slot %1").arg(n));
        Edit[i]->setToolTip(tr("Name of slot %1").arg(n));
        Edit[i]->setAccessibleName(tr("Name of slot %1").arg(n));
        ButtonClear[i]->setToolTip(tr("Clear the name of slot %1").arg(n));
        ButtonClear[i]->setAccessibleName(tr("Clear %1").arg(nn));

        // Both lambdas take n by value, because the loop variable is gone by the time a button is
        // clicked.
        connect(ButtonW[i], &QPushButton::clicked, this,
                [this, n] { guarded(this, [this, n] { ButtonWClick(n); }); });
        connect(ButtonR[i], &QPushButton::clicked, this,
                [this, n] { guarded(this, [this, n] { ButtonRClick(n); }); });
        connect(ButtonClear[i], &QPushButton::clicked, this,
                [this, n] { guarded(this, [this, n] { ButtonClearClick(n); }); });
    }

    CornerButtonSaveBmp = new CornerButton(tr("Save to Image File..."), 11, this);
    CornerButtonSaveBmp->setObjectName(QStringLiteral("CornerButtonSaveBmp"));
    CornerButtonSaveBmp->setGeometry(8, 336, 161, 22);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setGeometry(176, 336, 65, 24);
    // The order must match kExtensions, since ComboBox1Change() looks the extension up by index.
    ComboBox1->addItems({QStringLiteral("jpeg"), QStringLiteral("tiff"), QStringLiteral("gif"),
                         QStringLiteral("png"), QStringLiteral("bmp")});
    ComboBox1->setCurrentIndex(0);

    CornerButtonClose = new CornerButton(tr("Close"), 11, this);
    CornerButtonClose->setObjectName(QStringLiteral("CornerButtonClose"));
    CornerButtonClose->setGeometry(408, 336, 129, 22);

    Image1->setToolTip(tr("About Ramelo"));
    Image1->setAccessibleName(tr("About Ramelo"));
    CornerButtonSaveBmp->setToolTip(tr("Save the picture to an image file"));
    ComboBox1->setToolTip(tr("The file type that saving proposes"));
    ComboBox1->setAccessibleName(tr("File type"));
    CornerButtonClose->setToolTip(tr("Close this dialog"));

    // Set by hand to fit entry 0: ComboBox1Change() is connected only further down and has not run
    // yet.
    SaveDialog1.DefaultExt = QStringLiteral("jpg");
    SaveDialog1.FileName = QStringLiteral("MyTree01.jpg");

    // The rows report the pointer, so that a stored slot's tree shows while it rests on them.
    Preview = new SlotPreview(this);
    unseededPreview_ = SeededRandom::clockSeed();
    // Without tracking, Qt sends move events only while a mouse button is held down.
    Panel1->setMouseTracking(true);
    Panel1->installEventFilter(this);
    // The pointer's events go to the control under it, not to the panel, so every child needs the
    // filter as well. The loop must come after the rows are built, or it would miss them.
    for (QWidget* w : Panel1->findChildren<QWidget*>()) {
        w->setMouseTracking(true);
        w->installEventFilter(this);
    }

    connect(Image1, &EmblemImage::clicked, this,
            [this] { guarded(this, [this] { Image1Click(); }); });
    connect(CornerButtonSaveBmp, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { CornerButtonSaveBmpClick(); }); });
    connect(ComboBox1, &QComboBox::currentIndexChanged, this,
            [this] { guarded(this, [this] { ComboBox1Change(); }); });
    connect(CornerButtonClose, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { CornerButtonCloseClick(); }); });

    // Comes last because it fills the Edit fields created above.
    FormCreate();
}

// Puts the names from the settings file both into the fields and into namesInFile_, so at the
// opening no row counts as changed.
void TOptionFrm::FormCreate() {
    Label12->setText(productLine() + QStringLiteral(" - ") + makerLine());
    Label12->adjustSize();
    const std::array<QString, SlotCount> names = loadSlotNames(Form1_.settingsPath());
    for (size_t i = 0; i < names.size(); ++i) {
        Edit[i]->setText(names[i]);
    }
    namesInFile_ = names;
}

// Collects only the rows whose text differs from namesInFile_; the others stay nullopt. If row 3
// alone was cleared, changed[2] holds an empty string, which is a name to write and not the same
// as nullopt.
void TOptionFrm::FormClose() {
    std::array<std::optional<QString>, SlotCount> changed;
    for (size_t i = 0; i < changed.size(); ++i) {
        if (Edit[i]->text() != namesInFile_[i]) changed[i] = Edit[i]->text();
    }
    saveChangedSlotNames(Form1_.settingsPath(), changed);
}

// QDialog brings accept(), reject() and the window's close button here, so the names are written
// whichever way the dialog ends. The flag is raised before the write, so a second call goes
// straight to closing.
void TOptionFrm::done(int result) {
    hidePreview();
    if (!formClosed_) {
        // A refused write is shown, and the dialog closes all the same: keeping it open would
        // leave the user no way out but to clear every name.
        formClosed_ = true;
        guarded(this, [this] { FormClose(); });
    }
    QDialog::done(result);
}

int TOptionFrm::rowAt(QPoint inPanel) {
    // Row n's controls lie from y = 24 n down 22 pixels; the gap below belongs to the row too,
    // so that the preview does not flicker between rows.
    if (inPanel.y() < 24 || inPanel.x() < 0) return 0;
    // y from 24 to 47 gives row 1 and y = 263 gives row 10; y = 264 gives 11, which is below the
    // last row and so becomes 0.
    const int n = inPanel.y() / 24;
    return n <= SlotCount ? n : 0;
}

// Watches Panel1 and everything in it. Events are passed on after the preview has been updated, so
// the controls work as usual; only a tooltip request is swallowed, and only while a preview is
// visible.
bool TOptionFrm::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || (widget != Panel1 && !Panel1->isAncestorOf(widget))) {
        return QDialog::eventFilter(watched, event);
    }
    switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove: {
            // The two event types are different classes, so the cast has to follow the type.
            const QPointF local = event->type() == QEvent::Enter
                                      ? static_cast<QEnterEvent*>(event)->position()
                                      : static_cast<QMouseEvent*>(event)->position();
            // The position is relative to the widget that got the event. A point (10, 5) in the
            // Read button of row 3, which stands at (128, 72), becomes (138, 77) in the panel, and
            // 77 / 24 is row 3.
            const QPoint inPanel = widget->mapTo(Panel1, local.toPoint());
            hoverRow(rowAt(inPanel), widget->mapToGlobal(local.toPoint()));
            break;
        }
        case QEvent::Leave:
            // Leaving a child usually means moving on to its neighbour or to the panel's
            // background, so only leaving the panel itself ends the preview.
            if (widget == Panel1) hidePreview();
            break;
        case QEvent::ToolTip:
            // On a stored slot's row the preview is the row's tooltip: the controls' own
            // one-line tooltips would stand over the picture.
            if (previewRow_ != 0 && Preview && Preview->isVisible()) return true;
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
            // A click or a key starts something else: the name dialog, a read, a clear.
            hidePreview();
            break;
        default:
            break;
    }
    return QDialog::eventFilter(watched, event);
}

void TOptionFrm::changeEvent(QEvent* event) {
    // Another window in front (the name dialog, the about box, the file-save dialog, another
    // program): the preview goes with the pointer's rest.
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) hidePreview();
    QDialog::changeEvent(event);
}

// Runs at each pointer move. The settings file is read only when the row changes; within the same
// row the picture just follows the pointer.
void TOptionFrm::hoverRow(int n, QPoint globalPos) {
    // The range is checked before n - 1 is used as an index. The field decides, not the file: a
    // row just cleared shows no preview even though its name is still in the file.
    if (n < 1 || n > SlotCount || Edit[size_t(n - 1)]->text().isEmpty()) {
        hidePreview();
        return;
    }
    if (n != previewRow_) {
        // The slot as the file holds it now; drawn again only when its tree has changed.
        TreeParams params = Form1_.params();
        const std::optional<uint64_t> seed = loadSlot(Form1_.settingsPath(), memoryName(n), params);
        const uint64_t drawSeed = seed.value_or(unseededPreview_);
        PreviewDrawing& d = previewDrawing_;
        // The last drawing outlives hidePreview(), so coming back to a row whose parameters and
        // seed are unchanged costs a file read but no new drawing. A null image is always tried
        // again.
        if (d.image.isNull() || d.row != n || d.seed != drawSeed || !(d.params == params)) {
            // The size used when the last pass does not open with a Reset operation of positive
            // size. The tree is laid out for the full picture and then scaled: 796 by 402 shrinks
            // by 240 / 796 to about 240 by 121.
            QSize picture(796, 402);
            const DisplayList& last = Form1_.lastPass();
            if (!last.ops.empty() && last.ops.front().kind == DrawOp::Kind::Reset &&
                last.ops.front().width > 0 && last.ops.front().height > 0) {
                picture = QSize(last.ops.front().width, last.ops.front().height);
            }
            d = {n, params, drawSeed,
                 drawTreePreview(params, drawSeed, picture, SlotPreview::kMaxSide)};
        }
        previewRow_ = n;
    }
    if (previewDrawing_.image.isNull()) {
        hidePreview();
        return;
    }
    Preview->showAt(previewDrawing_.image, globalPos);
}

// Row 0 makes the next hover read the slot again and lets the controls' own tooltips through. The
// drawing itself is kept.
void TOptionFrm::hidePreview() {
    previewRow_ = 0;
    if (Preview) Preview->hide();
}

// Loads into a copy and takes over only its shape, so the window's other parameters stay as they
// are. It does not redraw; ButtonRClick() does that afterwards.
void TOptionFrm::ReadUserParam(const QString& MemoryName) {
    // Only the fifteen shape parameters come from the slot.
    TreeParams loaded = Form1_.params();
    const std::optional<uint64_t> seed = loadSlot(Form1_.settingsPath(), MemoryName, loaded);
    Form1_.params().copyShapeFrom(loaded);
    // A slot that keeps its seed shows the very tree that was stored; one without draws a new
    // tree of its kind at every pass, as before.
    Form1_.holdSeed(seed);
}

// The name and section travel through the main window and must be set before the dialog is built,
// since its constructor reads TreeName(). Saving puts the new name there; cancelling leaves the
// old one, so the field keeps its text.
void TOptionFrm::ButtonWClick(int n) {
    QLineEdit* edit = Edit[size_t(n - 1)];
    Form1_.TreeName() = edit->text();
    Form1_.SaveTreeMemNum() = memoryName(n);
    bool stored = false;
    {
        TSaveDataFrm dialog(Form1_, this);
        ui().execModal(dialog);
        stored = dialog.result() == QDialog::Accepted;
    }
    edit->setText(Form1_.TreeName());
    // The store has written the name with the tree.
    if (stored) namesInFile_[size_t(n - 1)] = edit->text();
}

void TOptionFrm::ButtonRClick(int n) {
    // An empty name marks the slot as empty, so there is nothing to read. Blanks count as a name.
    if (Edit[size_t(n - 1)]->text().isEmpty()) {
        return;
    }
    // The shape and seed go in before SetController() and Ramelo1(), the same order the save-name
    // dialog uses after a store.
    Form1_.runAsStep([this, n] {
        ReadUserParam(memoryName(n));
        Form1_.SetController();
        Form1_.Ramelo1();
    });
}

// Changes the field only; the file follows in FormClose(). Until then the row already counts as
// empty for reading and preview.
void TOptionFrm::ButtonClearClick(int n) {
    Edit[size_t(n - 1)]->clear();
}

// Rejecting loses nothing: reject() goes through done(), which writes the names.
void TOptionFrm::CornerButtonCloseClick() {
    reject();
}

void TOptionFrm::Image1Click() {
    showAboutBox(this);
}

// Entry 1 proposes "tif" and "MyTree01.tif". The bare name replaces a full path chosen earlier, so
// the next opening starts in SaveDialog::startFolder(). With no current entry the index is -1 and
// nothing changes.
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
    // Execute() has put the full chosen path into FileName. Its extension decides the format,
    // whatever ComboBox1 shows.
    exportShownPicture(Form1_, SaveDialog1.FileName, this);
}

}  // namespace ramelo
