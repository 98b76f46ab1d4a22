#include "app/QuitOnTerminate.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signal handler may only write to a descriptor; the event loop reads the other end.
int signalPair[2] = {-1, -1};

void OnTerminate(int) {
  const char byte = 1;
  const ssize_t written = ::write(signalPair[0], &byte, 1);
  (void)written;
}

}  // namespace

QuitOnTerminate::QuitOnTerminate(QObject* parent) : QObject(parent) {
  if (signalPair[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPair) != 0) {
    return;
  }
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
