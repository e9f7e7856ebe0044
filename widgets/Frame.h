#pragma once

#include <QFrame>

namespace ramelo {

// A frame (a panel of the window). It paints as QFrame, only its border, and no class derives
// from it to paint more: the controls inside it lie on the colour of what lies under it.
class Frame final : public QFrame {
    Q_OBJECT
  public:
    explicit Frame(QWidget* parent);
};

}  // namespace ramelo
