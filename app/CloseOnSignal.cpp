/*
 * Turns a termination signal into an ordinary close of the window: the handler writes one byte
 * into a socket pair, and a notifier in the event loop reads it and calls close().
 */
#include "app/CloseOnSignal.h"

#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QPointer>
#include <QSocketNotifier>
#include <QWidget>

namespace ramelo {

namespace {

// The handler may only write to a descriptor: the event loop reads the other end.
int g_pipe[2] = {-1, -1};

void onSignal(int) {
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_pipe[1], &byte, 1);
}

}  // namespace

void closeOnTerminationSignals(QWidget& window) {
    // A repeated call changes nothing, and without a pair the signals keep the action they had.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0) {
        return;
    }
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, &window);
    QObject::connect(notifier, &QSocketNotifier::activated, &window,
                     [target = QPointer<QWidget>(&window)] {
                         // Signals that arrive close together can be drained by one read.
                         char bytes[16];
                         [[maybe_unused]] const ssize_t n = ::read(g_pipe[0], bytes, sizeof bytes);
                         if (target) target->close();
                     });
    // Handlers go in last, once the descriptor they write to exists.
    struct sigaction action = {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaction(sig, &action, nullptr);
}

}  // namespace ramelo
