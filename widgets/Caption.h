#pragma once

#include <QLabel>

#include "widgets/PaintCache.h"

namespace ramelo {

// A caption: a label of plain text, painted as QLabel paints it, kept as an image between
// changes. Set to anything else a label can show, it paints as QLabel.
class Caption : public KeptPainting<QLabel> {
    Q_OBJECT
  public:
    Caption(const QString& text, QWidget* parent);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool plain() const;
};

}  // namespace ramelo
