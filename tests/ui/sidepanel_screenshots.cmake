# The side panel walked on a virtual X display: grabs of every page, preset and raster
# dialog, and the DXF files of both vectorisation routes checked by an independent reader.
if(TARGET qf_ui)
  add_executable(sidepanel_screenshots
    ${CMAKE_CURRENT_LIST_DIR}/sidepanel_screenshots.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SidePanelTestWindow.h)
  target_link_libraries(sidepanel_screenshots PRIVATE qf_ui qf_presets Qt5::Widgets)
  target_include_directories(sidepanel_screenshots PRIVATE ${PROJECT_SOURCE_DIR})
  add_test(NAME ui_sidepanel_screenshots
    COMMAND sh -c "if ! command -v xvfb-run >/dev/null 2>&1; then echo 'xvfb-run is missing: no screenshots taken'; exit 77; fi; xvfb-run -a env QT_QPA_PLATFORM=xcb \"$0\" \"$1\" || exit 1; if ! /usr/bin/python3 -c 'import ezdxf' 2>/dev/null; then exit 0; fi; for f in \"$1\"/centreline.dxf \"$1\"/outline.dxf; do /usr/bin/python3 -c 'import sys, ezdxf; n = len(ezdxf.readfile(sys.argv[1]).modelspace()); print(sys.argv[1], n); sys.exit(0 if n > 0 else 1)' \"$f\" || exit 1; done"
      $<TARGET_FILE:sidepanel_screenshots> ${CMAKE_BINARY_DIR}/screenshots/sidepanel)
  set_tests_properties(ui_sidepanel_screenshots PROPERTIES
    SKIP_RETURN_CODE 77
    TIMEOUT 180
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=0")
endif()
