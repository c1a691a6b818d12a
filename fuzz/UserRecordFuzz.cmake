orvantis_fuzz(UserRecordFuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UserRecordFuzz.cpp LIBS bbsrecords)
