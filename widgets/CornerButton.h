#pragma once

#include <QPushButton>

#include "widgets/PaintCache.h"

namespace ramelo {

// A push button that keeps its painting between repaints that change nothing (see PaintCache).
// Return and Enter press it as Space does.
class PushButton : public KeptPainting<QPushButton> {
    Q_OBJECT
  public:
    explicit PushButton(const QString& text, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// A push button with rounded corners of the given radius.
class CornerButton : public PushButton {
    Q_OBJECT
  public:
    CornerButton(const QString& text, int radius, QWidget* parent = nullptr);

    int radius() const { return radius_; }

  private:
    int radius_;
};

}  // namespace ramelo
