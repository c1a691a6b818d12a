orvantis_fuzz(DosboxConfigFuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DosboxConfigFuzz.cpp LIBS posix_dosbox)
