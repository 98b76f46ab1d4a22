// The settings file read at start-up and written back at exit.
#include <QCoreApplication>
#include <QDir>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/CVecSettings.h"
#include "fuzz/FuzzChecks.h"

namespace {

// Member is an untyped pointer read through the type its Type tag names, so the tag and the field
// it points to must agree. Tags not listed here are skipped.
void TouchMembers(const CVecSettings& settings) {
  for (const CSettingsItem& item : settings.SettingsItems) {
    switch (item.Type) {
      case CSettingsItem::Int: qffuzz::ConsumeValue(*static_cast<const int*>(item.Member)); break;
      case CSettingsItem::Bool: qffuzz::ConsumeValue(*static_cast<const bool*>(item.Member)); break;
      case CSettingsItem::Double: qffuzz::ConsumeValue(*static_cast<const double*>(item.Member)); break;
      case CSettingsItem::Text: {
        const QByteArray utf8 = static_cast<const QString*>(item.Member)->toUtf8();
        qffuzz::Consume(utf8.constData(), static_cast<size_t>(utf8.size()));
        break;
      }
      case CSettingsItem::Text8: {
        const std::string& text = *static_cast<const std::string*>(item.Member);
        qffuzz::Consume(text.data(), text.size());
        break;
      }
      default: break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  QCoreApplication::setApplicationName(QStringLiteral("fuzzsettings"));
  // The input is written as fuzzsettings.ini, the application name set just above, into the
  // scratch folder that ConfigDir names next.
  if (qffuzz::WriteScratchFile("fuzzsettings.ini", data, size).empty()) return 0;
  CVecSettings settings;
  settings.ConfigDir = QDir::cleanPath(QString::fromStdString(qffuzz::ScratchPath("")));
  settings.Load();
  // Load gives no result, so every input counts as accepted.
  qffuzz::SetAccepted(true);
  TouchMembers(settings);
  // The program writes every setting back when it ends; the next start reads that file.
  if (!settings.Save()) return 0;
  // A second object reads from the same folder what Save wrote, so the values that survive the
  // round trip are touched again.
  CVecSettings again;
  again.ConfigDir = settings.ConfigDir;
  again.Load();
  TouchMembers(again);
  return 0;
}
