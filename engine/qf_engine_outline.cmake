# The outline stage (TraceOutlineShape, the shape of each outline of vectorisation mode 1) in
# its steps: corridor walks and the optimal polygon, vertex adjustment and corner merging,
# joins, curve fitting and thin-pixel checks, half-edge take-over and run merging, and the
# fallback of an outline that crosses itself.
target_sources(qf_engine PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/TraceOutlineShape.cpp
  ${CMAKE_CURRENT_LIST_DIR}/ShareChunks.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CorridorWalk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/IntegerCorridorWalk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CorridorReach.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OptimalPolygon.cpp
  ${CMAKE_CURRENT_LIST_DIR}/NearInk.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AdjustVertices.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CollapseShortEdges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/OutlineCubics.cpp
  ${CMAKE_CURRENT_LIST_DIR}/JoinCurves.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FitCubicArms.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepThinPixels.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RepairRounds.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PieceNearLost.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FlattenRun.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AbsorbHalfEdges.cpp
  ${CMAKE_CURRENT_LIST_DIR}/MergeSmoothRuns.cpp
  ${CMAKE_CURRENT_LIST_DIR}/CurvesProvedSimple.cpp
  ${CMAKE_CURRENT_LIST_DIR}/KeepFromCrossing.cpp)
