#pragma once

#include <QFrame>

namespace ramelo {

// A frame (a panel of the window). It paints as QFrame, only its border: the controls inside it
// lie on the colour of what lies under it.
class Frame : public QFrame {
    Q_OBJECT
  public:
    explicit Frame(QWidget* parent);
};

}  // namespace ramelo
