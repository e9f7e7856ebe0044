#pragma once
// The save-name dialog: asks for the name under which the current tree goes into a slot.

#include <QDialog>

class QLabel;
class QLineEdit;

namespace ramelo {

class CornerButton;
class MainWindowLink;

class TSaveDataFrm : public QDialog {
    Q_OBJECT
  public:
    // `Form1` is the main window; `owner` the favourites dialog.
    TSaveDataFrm(MainWindowLink& Form1, QWidget* owner);

    // Stores the current parameters and the name in the field into slot section `MemoryName`.
    void WriteIniFile(const QString& MemoryName);

    QLabel* Label1;
    QLineEdit* SaveTreeNameEdit;
    CornerButton* SaveDataButton;
    CornerButton* CancelButton;

  private:
    void FormCreate();
    void SaveDataButtonClick();
    void CancelButtonClick();

    MainWindowLink& Form1_;
};

}  // namespace ramelo
