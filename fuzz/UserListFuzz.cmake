# The user list over the fake DOS, every form; the libraries are built with
# the fuzz preset's coverage flags, so the fuzzer sees their branches.
orvantis_fuzz(UserListFuzz SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UserListFuzz.cpp
  LIBS userlist dos_testing)
target_compile_definitions(UserListFuzz PRIVATE _GLIBCXX_ASSERTIONS)
