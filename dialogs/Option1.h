#pragma once
// The favourites dialog: ten named slots for trees, and saving the picture to an image file.

#include <QDialog>
#include <QImage>
#include <array>
#include <cstdint>
#include <optional>

#include "dialogs/SaveDialog.h"
#include "tree/TreeParams.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ramelo {

class CornerButton;
class EmblemImage;
class MainWindowLink;
class SlotPreview;

class TOptionFrm : public QDialog {
    Q_OBJECT
  public:
    static constexpr int SlotCount = 10;

    // `Form1` is the main window, which also owns the dialog.
    explicit TOptionFrm(MainWindowLink& Form1);

    // Loads the fifteen shape parameters of slot section `MemoryName` into the main window.
    void ReadUserParam(const QString& MemoryName);

    // Closes the dialog; the slot names are written to the settings file on the way, however
    // the dialog is closed (Close button, Escape, the window system).
    void done(int result) override;
    // True once the slot names have been written back.
    bool formClosed() const { return formClosed_; }

    EmblemImage* Image1;
    QLabel* Label12;
    QFrame* Panel1;
    QLabel* Label11;
    // The slot rows: index 0 is row 1 (Label1, ButtonW01, ButtonR01, Edit01, ButtonClear01) and
    // so on to index 9, row 10.
    std::array<QLabel*, SlotCount> Label{};
    std::array<QPushButton*, SlotCount> ButtonW{};
    std::array<QPushButton*, SlotCount> ButtonR{};
    std::array<QLineEdit*, SlotCount> Edit{};
    std::array<QPushButton*, SlotCount> ButtonClear{};
    CornerButton* CornerButtonSaveBmp;
    QComboBox* ComboBox1;
    CornerButton* CornerButtonClose;
    SaveDialog SaveDialog1;

    // The section of slot n (1 to 10): "Memory1" .. "Memory10".
    static QString memoryName(int n);

    // The picture of a stored slot's tree, shown while the pointer is over its row.
    SlotPreview* Preview = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void FormCreate();
    void FormClose();
    // The row handlers, for slot n (1 to 10).
    void ButtonWClick(int n);
    void ButtonRClick(int n);
    void ButtonClearClick(int n);
    void CornerButtonCloseClick();
    void Image1Click();
    void ComboBox1Change();
    void CornerButtonSaveBmpClick();

    // The slot row (1 to 10) at a point of Panel1; 0 for none.
    static int rowAt(QPoint inPanel);
    // Shows the preview of row n's slot at the pointer when the row names a slot, else hides it.
    void hoverRow(int n, QPoint globalPos);
    void hidePreview();

    MainWindowLink& Form1_;
    bool formClosed_ = false;
    // The row the preview is of (0: none), and the tree it shows, kept while the slot's
    // parameters and seed in the file stay the same.
    int previewRow_ = 0;
    struct PreviewDrawing {
        int row = 0;
        TreeParams params;
        uint64_t seed = 0;
        QImage image;
    } previewDrawing_;
    // A slot kept without a seed is shown with this one, the same all through the opening.
    uint64_t unseededPreview_ = 0;
    // Each row's name as the file last had it to this dialog's knowledge: loaded at the opening,
    // or written by a store. Only a field that differs from it is written back at the close, so
    // a name that another open copy stored meanwhile is not replaced by a stale one.
    std::array<QString, SlotCount> namesInFile_;
};

}  // namespace ramelo
