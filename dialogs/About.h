#pragma once
// The program's emblem and about box, shared by the main window and the favourites dialog.

#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QString>

class QWidget;

namespace ramelo {

// "Ramelo for Windows".
QString productLine();
// The line that names the program's maker.
QString makerLine();
// The program's version, as its build gives it ("1.0.0").
QString programVersion();
// The about text: "　　　木を描くソフト Ramelo for Windows　　　", CR LF, the maker line followed
// by " – version " and the version.
QString aboutText();
// Shows the about box (an information box with the about text and an OK button) and waits.
void showAboutBox(QWidget* parent);

// The program's emblem, a small tree on a transparent square, drawn from the same SVG as the
// installed icons: `side` pixels a side, 32 x 32 for the panel, every icon size for the window.
QImage emblemImage(int side);
QPixmap emblemPixmap();
QIcon emblemIcon();

// An image control that shows the emblem and reports a click on it, or Space or Return while it
// has the focus; screen readers see a button.
class EmblemImage : public QLabel {
    Q_OBJECT
  public:
    explicit EmblemImage(QWidget* parent = nullptr);

  signals:
    void clicked();

  protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    bool pressed_ = false;
};

}  // namespace ramelo
