orvantis_fuzz(FollowLinesFuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FollowLinesFuzz.cpp ${PROJECT_SOURCE_DIR}/follow/FollowLines.cpp
  LIBS base)
target_include_directories(FollowLinesFuzz PRIVATE ${PROJECT_SOURCE_DIR})
