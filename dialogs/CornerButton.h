#pragma once

#include <QPushButton>

#include "dialogs/PaintCache.h"

namespace ramelo {

// A push button with rounded corners of the given radius.
class CornerButton : public QPushButton {
    Q_OBJECT
  public:
    CornerButton(const QString& text, int radius, QWidget* parent = nullptr);

    int radius() const { return radius_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    int radius_;
    PaintCache cache_;
};

}  // namespace ramelo
