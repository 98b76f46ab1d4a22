// The main window's life cycle as the core sees it, and the program itself started offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProgressBar>
#include <QSettings>
#include <QTemporaryDir>
#include <clocale>
#include <csignal>
#include <cstring>

#include "app/CAppSettings.h"
#include "ui/MainWindow.h"
#include "app/MainWindowProgress.h"
#include "app/NumericLocale.h"
#include "tests/app/TempConfigHome.h"

// Qt's offscreen platform plugin never frees its screen and cursor objects. Full stacks
// let the one suppression below name the plugin instead of the Qt frames it calls.
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char* __lsan_default_suppressions() { return "leak:libqoffscreen.so\n"; }

namespace {

// Reads the whole settings file into one text.
QString ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    return QString();
  }
  return QString::fromUtf8(file.readAll());
}

// True once the running program has a handler for the signal (the SigCgt mask of its
// /proc status), false when it ends or the time runs out first.
bool WaitUntilCatching(QProcess& program, int signal, int milliseconds) {
  const QString statusPath = QStringLiteral("/proc/%1/status").arg(program.processId());
  const qulonglong bit = 1ULL << (signal - 1);
  for (int waited = 0; waited < milliseconds; waited += 50) {
    for (const QString& line : ReadFile(statusPath).split('\n')) {
      if (line.startsWith(QStringLiteral("SigCgt:")) && (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit) != 0) {
        return true;
      }
    }
    if (program.waitForFinished(50)) {
      return false;
    }
  }
  return false;
}

}  // namespace

TEST(MainWindow, SetupReadsAndDestructorWritesTheSettingsFile) {
  QString iniPath;
  {
    MainWindow window;
    window.SetupWindow();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Quillforge Lite"));
    EXPECT_EQ(window.size(), QSize(1024, 768));
    ASSERT_NE(window.ProgressBar(), nullptr);
    EXPECT_EQ(GetAppUi(), &window);
    iniPath = AppSettings().IniPath;
    ASSERT_FALSE(iniPath.isEmpty());
    AppSettings().BrightnessThreshold = 77;
  }
  EXPECT_EQ(GetAppUi(), nullptr);
  ASSERT_TRUE(QFile::exists(iniPath));
  AppSettings().BrightnessThreshold = 5;
  {
    MainWindow window;
    window.SetupWindow();
    EXPECT_EQ(AppSettings().BrightnessThreshold, 77);
  }
}

TEST(MainWindow, ProgressCallbackMovesTheBar) {
  MainWindow window;
  window.SetupWindow();
  EXPECT_TRUE(MainWindowProgress(42));
  EXPECT_EQ(window.ProgressBar()->value(), 42);
}

TEST(NumericLocale, ClassicAfterTheApplicationObject) {
  if (std::setlocale(LC_NUMERIC, "de_DE.UTF-8") == nullptr) {
    GTEST_SKIP() << "no German locale on this machine";
  }
  ASSERT_STREQ(std::localeconv()->decimal_point, ",");
  UseClassicNumericLocale();
  EXPECT_STREQ(std::localeconv()->decimal_point, ".");
}

TEST(Program, StartsOffscreenAndKeepsItsSettings) {
  QTemporaryDir home(QDir::tempPath() + QStringLiteral("/qf_program_XXXXXX"));
  ASSERT_TRUE(home.isValid());
  const QString configDir = home.filePath("config/Halvorsted/Quillforge Lite");
  ASSERT_TRUE(QDir().mkpath(configDir));
  const QString iniPath = configDir + "/Quillforge Lite.ini";
  {
    QSettings seed(iniPath, QSettings::IniFormat);
    seed.setValue("Options/SmoothTolerance", 2.75);
    seed.setValue("Options/VecMode", 1);
  }
  {
    // With no preset at all, the first listing replaces the options by the built-in
    // "Drawing"; a configuration that already has presets keeps what it loaded.
    QFile preset(configDir + "/Mine.vpf");
    ASSERT_TRUE(preset.open(QIODevice::WriteOnly));
    preset.write("[Options]\r\nPresetName = Mine\r\n");
  }
  QProcess program;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("HOME", home.path());
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("QT_QPA_PLATFORM", "offscreen");
  env.insert("LC_ALL", "de_DE.UTF-8");
  const QString suppressions = home.filePath("lsan.supp");
  {
    QFile file(suppressions);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("leak:libqoffscreen.so\n");
  }
  env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":fast_unwind_on_malloc=0");
  env.insert("LSAN_OPTIONS", "suppressions=" + suppressions);
  program.setProcessEnvironment(env);
  program.start(QStringLiteral(QF_PROGRAM_PATH), QStringList());
  ASSERT_TRUE(program.waitForStarted(10000));
  // A fixed wait raced a slow start on a loaded machine (the signal came before the handler
  // and killed the program): wait until the program catches SIGTERM, then ask it to end.
  EXPECT_TRUE(WaitUntilCatching(program, SIGTERM, 60000)) << program.readAllStandardError().toStdString();
  EXPECT_FALSE(program.waitForFinished(500)) << program.readAllStandardError().toStdString();
  ::kill(static_cast<pid_t>(program.processId()), SIGTERM);
  // The sanitizers' exit checks walk every allocation: give them room on a loaded machine.
  ASSERT_TRUE(program.waitForFinished(60000));
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  const QString text = ReadFile(iniPath);
  EXPECT_TRUE(text.contains("SmoothTolerance=2.75")) << text.toStdString();
  EXPECT_TRUE(text.contains("VecMode=1"));
  EXPECT_TRUE(text.contains("[DXF]"));  // every group was written back
}

int main(int argc, char** argv) {
  TempConfigHome();
  // Qt takes the process locale from the environment; the program puts numbers back to C.
  setenv("LC_ALL", "de_DE.UTF-8", 1);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
