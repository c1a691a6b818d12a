# The reader and the scans are built into the target itself, so that the
# fuzzer sees their branches.
orvantis_fuzz(LogReaderFuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/LogReaderFuzz.cpp
          ${PROJECT_SOURCE_DIR}/logview/LogReader.cpp
          ${PROJECT_SOURCE_DIR}/logview/LineScan.cpp
          ${PROJECT_SOURCE_DIR}/logview/PlainLines.cpp
          ${PROJECT_SOURCE_DIR}/logview/WindowedSearch.cpp
          ${PROJECT_SOURCE_DIR}/logview/Search.cpp
  LIBS dos_testing console_testing)
