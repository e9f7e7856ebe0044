#pragma once

#include <QList>
#include <QRadioButton>
#include <QString>

#include "widgets/PaintCache.h"

namespace ramelo {

// A radio button excluding the other buttons of the same group name in the same window.
// When it becomes checked (click or program), the checked button of its group is unchecked
// first and raises its Change; then this one raises its Change. Assigning the current state
// raises nothing; clicking a checked button changes nothing. From the keyboard a group is one
// stop of the Tab chain (its checked button, or each button while none is checked), and the
// arrow keys move the check through the group, each move one user action.
class RadioButton : public KeptPainting<QRadioButton> {
    Q_OBJECT
  public:
    RadioButton(const QString& text, const QString& groupName, QWidget* parent);

    QString GroupName() const { return groupName_; }
    bool IsChecked() const { return isChecked(); }
    void setIsChecked(bool checked);
    // The buttons of the same group name in the same window, in reading order.
    QList<RadioButton*> group() const;

  signals:
    void Change();
    // Bracket a click (or key press) on the button, with both Change signals it may raise.
    void UserActionStarted();
    void UserActionEnded();

  protected:
    void nextCheckState() override;
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // Only the checked button of a group takes the focus by Tab (each while none is checked).
    void updateTabStops();

    QString groupName_;
};

}  // namespace ramelo
