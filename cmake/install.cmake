# Installation of the program and its manual page, and the Debian package built from them
# with `cpack -G DEB`.
include(GNUInstallDirs)

install(TARGETS zekra RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/doc/zekra.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(CPACK_PACKAGE_NAME zekra)
set(CPACK_PACKAGE_VENDOR "The ZEKRA developers")
set(CPACK_PACKAGE_CONTACT "The ZEKRA developers <zekra@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "procedure and call-tree reports for PL/I sources")
set(CPACK_PACKAGE_DESCRIPTION "zekra reads PL/I sources, finds their procedure headings and CALL
statements, and writes beside each source a Shift-JIS structure report with
the call tree below every procedure that nobody calls, optionally with file
and line numbers for an editor's tag jump.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://example.org/zekra/")
set(CPACK_STRIP_FILES ON)
if(CMAKE_SYSTEM_NAME STREQUAL "Linux")
  set(CPACK_GENERATOR DEB)
else()
  set(CPACK_GENERATOR TGZ)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The C and C++ run-time libraries the binary needs, as dpkg-shlibdeps finds them; a fixed list
# where that tool is missing.
find_program(ZEKRA_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(ZEKRA_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libgcc-s1, libstdc++6")
endif()

include(CPack)
