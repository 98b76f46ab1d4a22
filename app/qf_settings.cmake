# The settings object with its table, the settings file, the presets and the global
# instance. Qt Core only: the settings must be usable without any widget. A build without
# Qt leaves it out.
if(QF_BUILD_GUI)
  qf_library(qf_settings SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/CVecSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CutIniLine.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CheckedIniSave.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CVecSettingsPresets.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PresetFile.cpp
    ${CMAKE_CURRENT_LIST_DIR}/CAppSettings.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NumberText.cpp
    DEPS qf_options qf_platform Qt5::Core)
endif()
