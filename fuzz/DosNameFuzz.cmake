orvantis_fuzz(DosNameFuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/DosNameFuzz.cpp LIBS posix)
