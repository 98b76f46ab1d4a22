// A termination request ends the event loop normally instead of killing the process.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>
#include <csignal>

#include "app/QuitOnTerminate.h"

TEST(QuitOnTerminate, TermSignalEndsTheEventLoopNormally) {
  int argc = 1;
  char name[] = "test_app";
  char* argv[] = {name, nullptr};
  QCoreApplication app(argc, argv);
  {
    const QuitOnTerminate guard;
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QTimer::singleShot(10000, [&app] { app.exit(7); });  // never hang the suite
    EXPECT_EQ(app.exec(), 0);
  }
  // Once the guard is gone the signal has its default meaning again.
  struct sigaction current = {};
  sigaction(SIGTERM, nullptr, &current);
  EXPECT_EQ(current.sa_handler, SIG_DFL);
}
