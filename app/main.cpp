// Program entry. The window and the settings object join as the application core grows.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Quillforge Lite"));
  window.showMaximized();
  return app.exec();
}
