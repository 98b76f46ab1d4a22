# Curve stages of the centreline route: Bezier fitting, smoothing, arc recognition
# and ortho correction.
target_sources(qf_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/FitBezier.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FitBezierOnInk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CircleOnMiddle.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RecognizeArcs.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SmoothContours.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StrokeCheck.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OrthoCorrection.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SimplifyWithFixedNodes.cpp)
