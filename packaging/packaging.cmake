# What `cmake --install` puts on a system, besides what each frontend's own
# folder installs (the programs, the manual pages, the desktop entry and the
# icon), and the Debian package that `cpack -G DEB` makes from it.

install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The copyright file of a Debian package (the machine-readable format), made
# from LICENSE so that the two cannot differ: the licence's text after its
# title and copyright lines, each line indented by a blank, an empty line as
# " .". Installed beside the README, where Debian keeps a package's licence.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
list(GET license_lines 2 license_copyright)
string(REGEX REPLACE "^Copyright \\(c\\) " "" license_copyright "${license_copyright}")
list(SUBLIST license_lines 3 -1 license_body)
set(copyright_text
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n"
    "Upstream-Name: ${PROJECT_NAME}\n\n"
    "Files: *\n"
    "Copyright: ${license_copyright}\n"
    "License: Expat\n")
set(license_started FALSE)
foreach(line IN LISTS license_body)
  if(line STREQUAL "")
    if(license_started)
      list(APPEND copyright_text " .\n")
    endif()
  else()
    set(license_started TRUE)
    list(APPEND copyright_text " ${line}\n")
  endif()
endforeach()
string(JOIN "" copyright_text ${copyright_text})
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/packaging/copyright CONTENT "${copyright_text}")
install(FILES ${PROJECT_BINARY_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The window's AppStream metadata, which software centres read, beside its
# desktop entry (h4text.desktop, installed by ui/).
set(H4_HOMEPAGE "https://github.com/h4text/h4text" CACHE STRING
    "The project's home page: the AppStream metadata's homepage, and where its pictures are")
if(H4_BUILD_UI)
  set(H4_APPSTREAM_ID io.github.h4text.h4text)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/h4text.metainfo.xml.in
                 ${PROJECT_BINARY_DIR}/packaging/${H4_APPSTREAM_ID}.metainfo.xml @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/packaging/${H4_APPSTREAM_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

set(CPACK_PACKAGE_NAME "h4text")
set(CPACK_PACKAGE_VENDOR "The h4text developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "Text utility for translating the NES game Halcyra 4")
set(CPACK_PACKAGE_DESCRIPTION
    "Loads the cartridge image (an iNES .nes file) of Halcyra 4 and a character
table, decodes the game's text bank into an editable script, and inserts the
edited script back, exact to the byte. The window program h4text and the
command-line companion h4text-cli.")
set(CPACK_PACKAGE_CONTACT "The h4text developers <h4text@users.noreply.example>")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_GENERATOR "DEB")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "devel")
# The package's dependencies are those of the programs' shared libraries, as
# dpkg-shlibdeps finds them.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Manual pages go into the package compressed, as Debian's policy has them.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/packaging/compress_manual_pages.cmake)
include(CPack)
