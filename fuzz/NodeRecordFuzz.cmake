orvantis_fuzz(NodeRecordFuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/NodeRecordFuzz.cpp LIBS bbsrecords)
