/*
 * Only passes the parent on to QFrame, which does the painting.
 */
#include "widgets/Frame.h"

namespace ramelo {

Frame::Frame(QWidget* parent) : QFrame(parent) {}

}  // namespace ramelo
