# Runs lintian on the Debian package that PackageInstallsAndRuns built, and
# fails on any error or warning, and on any hardening it misses (lintian tells
# those only as information).

find_program(LINTIAN lintian)
if(NOT LINTIAN)
  message("SKIPPED: lintian is not installed")
  return()
endif()

file(GLOB packages "${WORK_DIR}/release/packages/orvantis_*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected the one package PackageInstallsAndRuns builds, found: ${packages}")
endif()

execute_process(COMMAND "${LINTIAN}" --display-info --no-tag-display-limit "${packages}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
# Exit 0 or 2 (tags found at a level the run does not fail on) leave the
# tags to be read; anything else is lintian failing to run.
if(NOT status EQUAL 0 AND NOT status EQUAL 2)
  message(FATAL_ERROR "lintian failed (${status}):\n${out}\n${err}")
endif()
string(REGEX MATCHALL "(^|\n)(E|W|I: [^:\n]+: hardening-)[^\n]*" faults "${out}")
if(faults)
  message(FATAL_ERROR "lintian finds fault with the package:\n${out}")
endif()
message(STATUS "lintian: no error or warning\n${out}")
