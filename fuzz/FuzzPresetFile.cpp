// A preset file chosen from the preset list: the predefined flag for the list, then the
// options, which the program may save again under the same name.
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

#include "app/CVecSettings.h"
#include "app/PresetFile.h"
#include "fuzz/FuzzChecks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string path = qffuzz::WriteInputFile(data, size, ".vpf");
  if (path.empty()) return 0;
  const QString file = QString::fromStdString(path);
  qffuzz::ConsumeValue(CVecSettings::IsPresetFilePredefined(file));
  CVecSettings settings;
  settings.ConfigDir = QString::fromStdString(qffuzz::ScratchPath(""));
  CVecOptions options;
  const int result = settings.LoadPreset(options, QStringLiteral("input"));
  qffuzz::SetAccepted(result == 0);
  if (result != 0) {
    if (settings.LastPresetError.isEmpty()) qffuzz::Fail("a refused preset leaves no reason");
    return 0;
  }
  const QByteArray text = FormatPresetText(options, QString::fromStdString(options.PresetName));
  CVecOptions again;
  if (ParsePresetText(text, again) != PresetParsed) qffuzz::Fail("a loaded preset does not read back once written");
  qffuzz::Consume(text.constData(), static_cast<size_t>(text.size()));
  return 0;
}
