# Progress reporting, stage timing and printf-style texts; no dependencies so every
# long-running algorithm can report through it.
qf_library(qf_progress SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CProgress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FormatString.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatsText.cpp)
