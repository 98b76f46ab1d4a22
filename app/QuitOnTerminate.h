#pragma once
// Ends the Qt event loop normally when the process is asked to terminate (SIGTERM), so a
// session logout or a service manager still gets the settings file written by the main
// window's destructor.
#include <QObject>

class QSocketNotifier;

class QuitOnTerminate : public QObject {
  Q_OBJECT

 public:
  // Installs the handler; the application object must exist. Only the first instance
  // takes effect.
  explicit QuitOnTerminate(QObject* parent = nullptr);
  ~QuitOnTerminate() override;

 private slots:
  void CatchSignalFromSocket();

 private:
  QSocketNotifier* notifier = nullptr;
};
