# Progress reporting, stage timing and statistics texts; nothing below the platform layer,
# so that every long-running algorithm can report through it.
qf_library(qf_progress SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/CProgress.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StatsText.cpp
  DEPS qf_platform)
