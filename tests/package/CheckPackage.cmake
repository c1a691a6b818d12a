# Builds the release configuration (warnings as errors) and its Debian package,
# unpacks the package with dpkg -x into a scratch root, and checks what lands
# there: the stripped, hardened program runs, the manual page reads, the
# licence, README and changelog are beside it, and the control fields are the
# project's.

foreach(tool dpkg-deb dpkg-shlibdeps man readelf gzip)
  find_program(found_${tool} ${tool})
  if(NOT found_${tool})
    message("SKIPPED: ${tool} is not installed (dpkg-dev, man-db and binutils are needed)")
    return()
  endif()
endforeach()

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status EQUAL 0)
    string(REPLACE ";" " " command "${ARGN}")
    message(FATAL_ERROR "${command} failed (${status}):\n${out}\n${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()

function(expect what text pattern)
  if(NOT text MATCHES "${pattern}")
    message(FATAL_ERROR "${what} does not match '${pattern}':\n${text}")
  endif()
endfunction()

set(build "${WORK_DIR}/release")
set(root "${WORK_DIR}/root")
file(REMOVE_RECURSE "${root}" "${build}/packages")

run("${CMAKE_COMMAND}" -S "${SOURCE_DIR}" --preset release -B "${build}"
    "-DCMAKE_CXX_COMPILER=${CXX_COMPILER}" -DORVANTIS_WERROR=ON)
# Four compilers at most, as the test tells ctest.
run("${CMAKE_COMMAND}" --build "${build}" --parallel 4)
if(EXISTS "${build}/tests" OR EXISTS "${build}/bench" OR EXISTS "${build}/tools/makeboard")
  message(FATAL_ERROR "the release build made more than the program")
endif()
run(cpack -G DEB --config "${build}/CPackConfig.cmake")
file(GLOB packages "${build}/packages/orvantis_*.deb")
list(LENGTH packages count)
if(NOT count EQUAL 1)
  message(FATAL_ERROR "expected one package in ${build}/packages, found: ${packages}")
endif()

# Control fields: the project's version, a maintainer, Depends from the
# libraries the program links.
foreach(field Package Version Maintainer Depends Section)
  run(dpkg-deb --field "${packages}" ${field})
  string(STRIP "${out}" ${field})
endforeach()
expect(Package "${Package}" "^orvantis$")
expect(Version "${Version}" "^${PROJECT_VERSION}$")
expect(Maintainer "${Maintainer}" "^[A-Za-z][^<>]* <[^<>@ ]+@[^<>@ ]+>$")
expect(Depends "${Depends}" "(^|, )libc6 \\(>= [0-9.]+\\)")
expect(Depends "${Depends}" "libtinfo6|libncursesw6")
expect(Section "${Section}" "^utils$")

run(dpkg-deb -x "${packages}" "${root}")
set(program "${root}/usr/bin/orvantis")
set(manual "${root}/usr/share/man/man1/orvantis.1.gz")
set(docs "${root}/usr/share/doc/orvantis")
foreach(file "${program}" "${manual}" "${docs}/README.md" "${docs}/LICENSE" "${docs}/copyright"
             "${docs}/changelog.gz")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "not in the package: ${file}")
  endif()
endforeach()

run(readelf -S "${program}")
if(out MATCHES "\\.symtab")
  message(FATAL_ERROR "the packaged program is not stripped")
endif()

# Hardened as Debian builds its packages: position-independent, relocations
# read-only after start (relro, bindnow), the stack protector and fortified
# C library calls in use.
run(readelf -h -l -d --dyn-syms -W "${program}")
expect("the program's type" "${out}" "Type: +DYN ")
expect("the program's headers" "${out}" "\n +GNU_RELRO ")
expect("the program's dynamic flags" "${out}" "\\(FLAGS\\) +BIND_NOW|\\(FLAGS_1\\) +Flags: [A-Z ]*NOW")
expect("the program's symbols" "${out}" " __stack_chk_fail(@|\n)")
expect("the program's symbols" "${out}" " __[a-z]+_chk(@|\n)")

# --version and the manual name the package's own version, so they cannot drift apart.
run("${program}" --version)
expect("--version" "${out}" "^ORVANTIS ${PROJECT_VERSION}\n$")
run("${program}" --help)
expect("--help" "${out}" "^usage: orvantis \\[FD-LOG-PATH\\]\n")

file(READ "${docs}/copyright" copyright)
expect(copyright "${copyright}" "^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n")
expect(copyright "${copyright}" "\nCopyright: 2026 the ORVANTIS developers\n")
expect(copyright "${copyright}" "\nLicense: Expat\n [^\n]*MIT")
expect(copyright "${copyright}" "\n THE SOFTWARE IS PROVIDED \"AS IS\"")

# man reads the installed page, and groff finds nothing wrong with it.
set(ENV{MANWIDTH} 80)
set(ENV{MAN_KEEP_FORMATTING} "")
run(man --warnings -E ascii -P cat -l "${manual}")
if(NOT err STREQUAL "")
  message(FATAL_ERROR "man warns about the page:\n${err}")
endif()
expect("the manual" "${out}" "\nNAME\n +orvantis +- +sysop's +console")
foreach(section SYNOPSIS OPTIONS KEYS ENVIRONMENT FILES "EXIT STATUS" "SEE ALSO")
  expect("the manual" "${out}" "\n${section}\n")
endforeach()
expect("the manual's footer" "${out}" "\nORVANTIS ${PROJECT_VERSION} +[A-Z][a-z]+ [0-9]+ +ORVANTIS\\(1\\)\n$")

# The changelog's latest entry is this version's.
run(gzip -dc "${docs}/changelog.gz")
expect(changelog "${out}" "^orvantis \\(${PROJECT_VERSION}\\) [a-z]+; urgency=[a-z]+\n")

file(REMOVE_RECURSE "${root}")
