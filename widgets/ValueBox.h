#pragma once

#include <QLineEdit>

#include "widgets/PaintCache.h"

namespace ramelo {

// A box that shows a value, kept as an image between changes while it shows no selection and
// has no focus (then it paints as QLineEdit).
class ValueBox : public KeptPainting<QLineEdit> {
    Q_OBJECT
  public:
    ValueBox(const QString& text, QWidget* parent);

    // Makes room for `widest`, the widest text the box will show, so that every text is shown
    // whole rather than scrolled. For the box's size and font as they are now.
    void fitText(const QString& widest);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ramelo
