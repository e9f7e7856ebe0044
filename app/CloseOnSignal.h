#pragma once

class QWidget;

namespace ramelo {

// From now on SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C in the terminal that
// started the program, the terminal closing) close `window` as the user closes it, so that its
// exit save runs, instead of ending the program on the spot. Call once, after the application
// object exists.
void closeOnTerminationSignals(QWidget& window);

}  // namespace ramelo
