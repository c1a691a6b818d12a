# The decoder is built into the target itself, so that the fuzzer sees its
# branches.
orvantis_fuzz(KeyDecoderFuzz
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/KeyDecoderFuzz.cpp
          ${PROJECT_SOURCE_DIR}/terminal/KeyDecoder.cpp
          ${PROJECT_SOURCE_DIR}/glyphs/Cp437.cpp
          ${PROJECT_SOURCE_DIR}/terminal/TerminalCapabilities.cpp
          ${PROJECT_SOURCE_DIR}/glyphs/Charset.cpp
  LIBS console PkgConfig::NCURSESW)
