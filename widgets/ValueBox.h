#pragma once

#include <QLineEdit>

namespace ramelo {

// A box that shows a value. It paints as QLineEdit, directly: its own background (the Base
// colour) is not the panel's, so no one colour lies under it both on the panel and in a grab.
class ValueBox : public QLineEdit {
    Q_OBJECT
  public:
    ValueBox(const QString& text, QWidget* parent);

    // Makes room for `widest`, the widest text the box will show, so that every text is shown
    // whole rather than scrolled. For the box's size and font as they are now.
    void fitText(const QString& widest);
};

}  // namespace ramelo
