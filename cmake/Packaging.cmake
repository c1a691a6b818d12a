# The Debian package and the tarball of what `cmake --install` puts in place:
#   cpack --config build/release/CPackConfig.cmake   (scripts/package does it)
# Both land in <build>/packages.

set(ORVANTIS_MAINTAINER "ORVANTIS developers <orvantis@example.org>")

# README and licence with the manual; the package's copyright file names the
# licence in Debian's machine-readable form, its text indented as that wants.
file(READ "${PROJECT_SOURCE_DIR}/LICENSE" licence)
string(REGEX REPLACE "\n+$" "" licence "${licence}")
string(REGEX REPLACE "\n\n" "\n.\n" licence "${licence}")
string(REGEX REPLACE "\n" "\n " licence "${licence}")
set(ORVANTIS_LICENSE_TEXT " ${licence}")
configure_file("${CMAKE_CURRENT_LIST_DIR}/copyright.in" "${PROJECT_BINARY_DIR}/doc/copyright" @ONLY)
install(FILES README.md LICENSE "${PROJECT_BINARY_DIR}/doc/copyright"
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The package's changelog, in Debian's form: a new VERSION needs its entry on
# top, or the package would claim the last release's notes as its own.
file(STRINGS "${PROJECT_SOURCE_DIR}/doc/changelog" changelogTop LIMIT_COUNT 1)
string(REGEX MATCH "^orvantis \\(([^)]*)\\) " changelogEntry "${changelogTop}")
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "doc/changelog begins with '${changelogTop}': "
                      "add an entry for version ${PROJECT_VERSION} on top")
endif()
set(ORVANTIS_CHANGELOG "${PROJECT_BINARY_DIR}/doc/changelog.gz")
add_custom_command(
  OUTPUT "${ORVANTIS_CHANGELOG}"
  COMMAND ${CMAKE_COMMAND} -E copy "${PROJECT_SOURCE_DIR}/doc/changelog" "${PROJECT_BINARY_DIR}/doc/"
  COMMAND "${GZIP}" -9nf "${PROJECT_BINARY_DIR}/doc/changelog"
  DEPENDS "${PROJECT_SOURCE_DIR}/doc/changelog"
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(changelog ALL DEPENDS "${ORVANTIS_CHANGELOG}")
install(FILES "${ORVANTIS_CHANGELOG}" DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME orvantis)
set(CPACK_PACKAGE_VENDOR "the ORVANTIS developers")
set(CPACK_PACKAGE_CONTACT "${ORVANTIS_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "sysop's console for a Spitfire BBS with the Front Door mailer")
set(CPACK_PACKAGE_DESCRIPTION
    "Reads the board's logs and screen files a page at a time, browses and finds
user records, takes the modem off hook and back, and drops to a small shell.
It never creates, writes or deletes a file.")
set(CPACK_RESOURCE_FILE_LICENSE "${PROJECT_SOURCE_DIR}/LICENSE")
set(CPACK_RESOURCE_FILE_README "${PROJECT_SOURCE_DIR}/README.md")
set(CPACK_GENERATOR "DEB;TGZ")
set(CPACK_PACKAGE_DIRECTORY "${PROJECT_BINARY_DIR}/packages")
set(CPACK_STRIP_FILES ON)
# The package's own files only: no source package.
set(CPACK_SOURCE_GENERATOR "")

set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVANTIS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# Depends from the libraries the binary links (dpkg-shlibdeps, in dpkg-dev).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS OFF)

include(CPack)
