// Program entry: the application object, the main window and the event loop.
#include <QApplication>

#include "ui/MainWindow.h"
#include "app/NumericLocale.h"
#include "app/QuitOnTerminate.h"

int main(int argc, char* argv[]) {
  QApplication::setStyle(QStringLiteral("fusion"));
  QApplication app(argc, argv);
  UseClassicNumericLocale();
  const QuitOnTerminate quitOnTerminate;
  MainWindow window;
  g_pMainWindow = &window;
  window.SetupWindow();
  window.show();
  window.showMaximized();
  const int result = app.exec();
  g_pMainWindow = nullptr;
  return result;
}
