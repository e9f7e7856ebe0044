#pragma once

#include <QCheckBox>

#include "widgets/PaintCache.h"

namespace ramelo {

// A check box whose Change is raised each time IsChecked changes, by a click or the program.
class CheckBox : public KeptPainting<QCheckBox> {
    Q_OBJECT
  public:
    CheckBox(const QString& text, QWidget* parent);
    bool IsChecked() const { return isChecked(); }
    void setIsChecked(bool checked) { setChecked(checked); }

  signals:
    void Change();

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace ramelo
