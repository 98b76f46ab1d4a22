#include "app/QuitOnTerminate.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler may only write to a descriptor; the event loop reads the other end.
int signalPair[2] = {-1, -1};

void OnTerminate(int) {
  // The interrupted code may be about to read errno.
  const int savedErrno = errno;
  const char byte = 1;
  const ssize_t written = ::write(signalPair[0], &byte, 1);
  (void)written;
  errno = savedErrno;
}

}  // namespace

QuitOnTerminate::QuitOnTerminate(QObject* parent) : QObject(parent) {
  if (signalPair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, signalPair) != 0) {
    return;
  }
  // A signal handler must never block: with the socket full, a further byte is simply dropped
  // (one unread byte already asks the loop to quit).
  ::fcntl(signalPair[0], F_SETFL, ::fcntl(signalPair[0], F_GETFL) | O_NONBLOCK);
  notifier = new QSocketNotifier(signalPair[1], QSocketNotifier::Read, this);
  connect(notifier, SIGNAL(activated(int)), this, SLOT(CatchSignalFromSocket()));
  struct sigaction action = {};
  action.sa_handler = OnTerminate;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGTERM, &action, nullptr);
}

QuitOnTerminate::~QuitOnTerminate() {
  if (notifier == nullptr) {
    return;
  }
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(SIGTERM, &action, nullptr);
  ::close(signalPair[0]);
  ::close(signalPair[1]);
  signalPair[0] = signalPair[1] = -1;
}

void QuitOnTerminate::CatchSignalFromSocket() {
  char byte = 0;
  const ssize_t got = ::read(signalPair[1], &byte, 1);
  (void)got;
  QCoreApplication::quit();
}
