#include "widgets/RadioButton.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QStyleOptionButton>
#include <algorithm>

#include "widgets/Accessible.h"

namespace ramelo {

namespace {

// A radio button as screen readers see it. Qt's own view of a button that excludes its group by
// name rather than by parent (not auto-exclusive) is a check box.
class AccessibleRadio : public QAccessibleWidget {
  public:
    explicit AccessibleRadio(RadioButton* radio)
        : QAccessibleWidget(radio, QAccessible::RadioButton) {}

    QString text(QAccessible::Text t) const override {
        QString text = QAccessibleWidget::text(t);
        if (t == QAccessible::Name && text.isEmpty()) {
            text = radio()->text();
            text.remove(QLatin1Char('&'));
        }
        return text;
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.checkable = true;
        s.checked = radio()->isChecked();
        return s;
    }
    QStringList actionNames() const override {
        return QStringList{pressAction()} + QAccessibleWidget::actionNames();
    }
    void doAction(const QString& actionName) override {
        if (actionName == pressAction()) {
            radio()->animateClick();  // a click, as the reader's request returns
            return;
        }
        QAccessibleWidget::doAction(actionName);
    }

  private:
    RadioButton* radio() const { return static_cast<RadioButton*>(widget()); }
};

}  // namespace

RadioButton::RadioButton(const QString& text, const QString& groupName, QWidget* parent)
    : KeptPainting(text, parent), groupName_(groupName) {
    installAccessible<RadioButton, AccessibleRadio>();
    // Exclusion is by group name across the whole window, not by parent.
    setAutoExclusive(false);
    connect(this, &QAbstractButton::toggled, this, [this] {
        emit Change();
        updateTabStops();
    });
}

QList<RadioButton*> RadioButton::group() const {
    QWidget* top = window();
    QList<RadioButton*> members;
    for (RadioButton* b : top->findChildren<RadioButton*>()) {
        if (b->groupName_ == groupName_) {
            members.append(b);
        }
    }
    std::stable_sort(members.begin(), members.end(), [top](RadioButton* a, RadioButton* b) {
        const QPoint pa = a->mapTo(top, QPoint(0, 0));
        const QPoint pb = b->mapTo(top, QPoint(0, 0));
        return pa.y() != pb.y() ? pa.y() < pb.y() : pa.x() < pb.x();
    });
    return members;
}

void RadioButton::updateTabStops() {
    const QList<RadioButton*> members = group();
    const bool anyChecked =
        std::any_of(members.begin(), members.end(), [](RadioButton* b) { return b->isChecked(); });
    for (RadioButton* b : members) {
        b->setFocusPolicy(!anyChecked || b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    }
}

void RadioButton::keyPressEvent(QKeyEvent* event) {
    int step = 0;
    switch (event->key()) {
        case Qt::Key_Left:
        case Qt::Key_Up:
            step = -1;
            break;
        case Qt::Key_Right:
        case Qt::Key_Down:
            step = 1;
            break;
        default:
            QRadioButton::keyPressEvent(event);
            return;
    }
    event->accept();
    const QList<RadioButton*> members = group();
    const qsizetype at = members.indexOf(this);
    if (at < 0 || members.size() < 2) {
        return;
    }
    // As Qt's own radio buttons: the focus moves round the group and checks where it lands.
    RadioButton* next = members[(at + step + members.size()) % members.size()];
    next->setFocus(Qt::OtherFocusReason);
    emit next->UserActionStarted();
    next->setIsChecked(true);
    emit next->UserActionEnded();
}

void RadioButton::setIsChecked(bool checked) {
    if (checked == isChecked()) {
        return;
    }
    if (checked) {
        for (RadioButton* other : window()->findChildren<RadioButton*>()) {
            if (other != this && other->groupName_ == groupName_ && other->isChecked()) {
                other->setChecked(false);  // raises the other's Change first
            }
        }
    }
    setChecked(checked);
}

void RadioButton::nextCheckState() {
    // A click checks the button; clicking a checked button changes nothing.
    emit UserActionStarted();
    if (!isChecked()) {
        setIsChecked(true);
    }
    emit UserActionEnded();
}

void RadioButton::paintEvent(QPaintEvent*) {
    QStyleOptionButton option;
    initStyleOption(&option);
    paintButton(cache_, this, option, QStyle::CE_RadioButton);
}

}  // namespace ramelo
