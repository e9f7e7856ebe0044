#pragma once

#include <QPushButton>

namespace ramelo {

// A push button with rounded corners of the given radius.
class CornerButton : public QPushButton {
    Q_OBJECT
  public:
    CornerButton(const QString& text, int radius, QWidget* parent = nullptr);

    int radius() const { return radius_; }

  private:
    int radius_;
};

}  // namespace ramelo
