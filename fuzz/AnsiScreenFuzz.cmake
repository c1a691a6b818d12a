# The interpreter, the model and the page's writer are built into the target
# itself, so that the fuzzer sees their branches, with checked arrays: a cell
# written outside the screen aborts.
orvantis_fuzz(AnsiScreenFuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AnsiScreenFuzz.cpp
          ${PROJECT_SOURCE_DIR}/screenfile/AnsiScreen.cpp
          ${PROJECT_SOURCE_DIR}/screenfile/Sauce.cpp
          ${PROJECT_SOURCE_DIR}/screenfile/ScreenWriters.cpp
          ${PROJECT_SOURCE_DIR}/screenfile/ScreenReport.cpp
          ${PROJECT_SOURCE_DIR}/console/ScreenModel.cpp
          ${PROJECT_SOURCE_DIR}/glyphs/Charset.cpp
          ${PROJECT_SOURCE_DIR}/glyphs/Cp437.cpp
  LIBS base)
target_include_directories(AnsiScreenFuzz PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(AnsiScreenFuzz PRIVATE _GLIBCXX_ASSERTIONS)
