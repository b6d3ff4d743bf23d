# The documents a Debian user expects beside the programs: the man page compressed, the licence
# as a machine-readable copyright file, and a changelog. All are made in the build folder and
# installed by `cmake --install` and into the package alike.

set(KSTR_CONTACT "Kestrelon maintainers <maintainers@kestrelon.invalid>")

# gzip -n: no name or time stamp inside, so the same page gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
configure_file(${CMAKE_SOURCE_DIR}/doc/kestrelon.1.in ${CMAKE_BINARY_DIR}/kestrelon.1 @ONLY)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/kestrelon.1.gz
                   COMMAND ${GZIP_PROGRAM} -9 -n -c kestrelon.1 > kestrelon.1.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/kestrelon.1
                   WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)

# The copyright file from LICENSE: its holder line, then the permission text as the License
# paragraph, each line indented by one blank and a blank line written as " .".
file(READ ${CMAKE_SOURCE_DIR}/LICENSE _kstr_license)
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" _kstr_holder "${_kstr_license}")
set(_kstr_holder "${CMAKE_MATCH_1}")
string(REGEX REPLACE "^.*Copyright \\(c\\) [^\n]*\n\n" "" _kstr_terms "${_kstr_license}")
string(STRIP "${_kstr_terms}" _kstr_terms)
string(REPLACE "\n\n" "\n.\n" _kstr_terms "${_kstr_terms}")
string(REPLACE "\n" "\n " _kstr_terms "${_kstr_terms}")
file(WRITE ${CMAKE_BINARY_DIR}/copyright
     "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
     "Upstream-Name: kestrelon\n"
     "Upstream-Contact: ${KSTR_CONTACT}\n"
     "\n"
     "Files: *\n"
     "Copyright: ${_kstr_holder}\n"
     "License: Expat\n"
     " ${_kstr_terms}\n")

# A native package's changelog: one entry for this version, dated by SOURCE_DATE_EPOCH when set.
string(TIMESTAMP _kstr_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE ${CMAKE_BINARY_DIR}/changelog
     "kestrelon (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
     "  * Release ${PROJECT_VERSION}.\n\n"
     " -- ${KSTR_CONTACT}  ${_kstr_date}\n")
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog.gz
                   COMMAND ${GZIP_PROGRAM} -9 -n -c changelog > changelog.gz
                   DEPENDS ${CMAKE_BINARY_DIR}/changelog
                   WORKING_DIRECTORY ${CMAKE_BINARY_DIR} VERBATIM)
add_custom_target(package_docs ALL DEPENDS ${CMAKE_BINARY_DIR}/kestrelon.1.gz ${CMAKE_BINARY_DIR}/changelog.gz)

install(FILES ${CMAKE_BINARY_DIR}/kestrelon.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES README.md LICENSE ${CMAKE_BINARY_DIR}/copyright ${CMAKE_BINARY_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/kestrelon)
add_dependencies(programs package_docs)  # an install after scripts/run.sh finds them made
