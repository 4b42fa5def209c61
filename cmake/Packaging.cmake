# Installation as a desktop program and the Debian package.
include(GNUInstallDirs)

set(ZENTRAX_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)

install(TARGETS zentrax-stats zentrax-editor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The MIME type application/x-nes-rom (*.nes) comes with shared-mime-info; the entry only names
# it, so "Open with" lists the editor for .nes files.
install(FILES ${ZENTRAX_PACKAGING_DIR}/zentrax-editor.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${ZENTRAX_PACKAGING_DIR}/zentrax-editor.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
install(FILES ${ZENTRAX_PACKAGING_DIR}/zentrax-editor.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# The man pages and completions the build made (src/cli).
if(DEFINED ZENTRAX_SHELL_FILES_DIR)
  foreach(program zentrax-stats zentrax-editor)
    install(FILES ${ZENTRAX_SHELL_FILES_DIR}/${program}.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
    install(FILES ${ZENTRAX_SHELL_FILES_DIR}/${program}.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program})
    install(FILES ${ZENTRAX_SHELL_FILES_DIR}/${program}.fish
            DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
  endforeach()
  # zsh looks in vendor-completions under /usr (the package's prefix) and in site-functions
  # elsewhere; the prefix is only known when installing.
  install(CODE "
    set(zsh_folder site-functions)
    if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
      set(zsh_folder vendor-completions)
    endif()
    file(INSTALL \"${ZENTRAX_SHELL_FILES_DIR}/_zentrax-stats\"
                 \"${ZENTRAX_SHELL_FILES_DIR}/_zentrax-editor\"
         DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/\${zsh_folder}\")
  ")
endif()

# The package's copyright and changelog, where Debian keeps them; the changelog compressed
# without a time stamp.
set(ZENTRAX_DOC_DIR ${CMAKE_INSTALL_DATADIR}/doc/zentrax)
install(FILES ${ZENTRAX_PACKAGING_DIR}/copyright DESTINATION ${ZENTRAX_DOC_DIR})
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9n -c ${ZENTRAX_PACKAGING_DIR}/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
  DEPENDS ${ZENTRAX_PACKAGING_DIR}/changelog)
add_custom_target(zentrax_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
install(FILES ${PROJECT_BINARY_DIR}/changelog.gz DESTINATION ${ZENTRAX_DOC_DIR})

# After an install, file managers offer the editor for .nes files once the desktop and MIME
# databases know of its entry; a package does this through its triggers, a plain install here.
install(CODE [[
  if(NOT DEFINED ENV{DESTDIR} OR "$ENV{DESTDIR}" STREQUAL "")
    find_program(update_desktop update-desktop-database)
    find_program(update_mime update-mime-database)
    if(update_desktop)
      execute_process(COMMAND ${update_desktop} -q "${CMAKE_INSTALL_PREFIX}/share/applications")
    endif()
    # The editor brings no MIME type of its own; the database is only refreshed where there is one.
    if(update_mime AND EXISTS "${CMAKE_INSTALL_PREFIX}/share/mime/packages")
      execute_process(COMMAND ${update_mime} "${CMAKE_INSTALL_PREFIX}/share/mime")
    endif()
  endif()
]])

set(CPACK_PACKAGE_NAME zentrax)
set(CPACK_PACKAGE_VENDOR "Zentrax stats editor developers")
set(CPACK_PACKAGE_CONTACT
    "Zentrax stats editor developers <maintainers@users.noreply.c-seed-6f9ed02c.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
# Lines of the long description stay under 80 characters.
set(CPACK_PACKAGE_DESCRIPTION
    "Reads a Zentrax .nes image, checks that it is the revision whose layout is\n"
    "known, shows its 60 car statistics for editing and writes them back into the\n"
    "file in place. The package holds the desktop editor zentrax-editor and the\n"
    "command-line tool zentrax-stats.")
string(JOIN "" CPACK_PACKAGE_DESCRIPTION ${CPACK_PACKAGE_DESCRIPTION})
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps turns the libraries the programs link (Qt, libstdc++, libc) into Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Qt loads its platform plugins at run time, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, hicolor-icon-theme")
include(CPack)

if(ZENTRAX_BUILD_TESTS)
  add_test(NAME packaging.desktop_entry_validates
           COMMAND desktop-file-validate ${ZENTRAX_PACKAGING_DIR}/zentrax-editor.desktop)
  add_test(NAME packaging.metainfo_validates
           COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/metainfo_check.sh
                   ${ZENTRAX_PACKAGING_DIR}/zentrax-editor.metainfo.xml)
  set_tests_properties(packaging.metainfo_validates PROPERTIES SKIP_RETURN_CODE 77)
  add_test(NAME packaging.deb_runs_zentrax_stats
           COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/deb_check.sh
                   ${PROJECT_BINARY_DIR}/CPackConfig.cmake)
endif()
