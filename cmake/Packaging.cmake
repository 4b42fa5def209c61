# Installation as a desktop program and the Debian packages: zentrax-stats, the command-line tool
# without Qt, and zentrax-editor, the desktop editor, which depends on it. A plain install
# installs both; a build with -DZENTRAX_EDITOR=OFF has and packages zentrax-stats alone.
include(GNUInstallDirs)

set(ZENTRAX_PACKAGING_DIR ${PROJECT_SOURCE_DIR}/packaging)
set(zentrax_components stats)
if(TARGET zentrax-editor)
  list(APPEND zentrax_components editor)
endif()

install(TARGETS zentrax-stats RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT stats)
if(TARGET zentrax-editor)
  install(TARGETS zentrax-editor RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT editor)
  # The MIME type application/x-nes-rom (*.nes) comes with shared-mime-info; the entry only names
  # it, so "Open with" lists the editor for .nes files.
  install(FILES ${ZENTRAX_PACKAGING_DIR}/zentrax-editor.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications COMPONENT editor)
  install(FILES ${ZENTRAX_PACKAGING_DIR}/zentrax-editor.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps COMPONENT editor)
  install(FILES ${ZENTRAX_PACKAGING_DIR}/zentrax-editor.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT editor)
endif()

# The man pages and completions the build made (src/cli), each with its program.
if(DEFINED ZENTRAX_SHELL_FILES_DIR)
  foreach(component ${zentrax_components})
    set(program zentrax-${component})
    install(FILES ${ZENTRAX_SHELL_FILES_DIR}/${program}.1.gz
            DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
    install(FILES ${ZENTRAX_SHELL_FILES_DIR}/${program}.bash
            DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME ${program}
            COMPONENT ${component})
    install(FILES ${ZENTRAX_SHELL_FILES_DIR}/${program}.fish
            DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d COMPONENT ${component})
    # zsh looks in vendor-completions under /usr (the package's prefix) and in site-functions
    # elsewhere; the prefix is only known when installing.
    install(CODE "
      set(zsh_folder site-functions)
      if(CMAKE_INSTALL_PREFIX STREQUAL \"/usr\")
        set(zsh_folder vendor-completions)
      endif()
      file(INSTALL \"${ZENTRAX_SHELL_FILES_DIR}/_${program}\"
           DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_DATADIR}/zsh/\${zsh_folder}\")
    " COMPONENT ${component})
  endforeach()
endif()

# Each package's copyright and changelog, where Debian keeps them; the changelog compressed
# without a time stamp.
add_custom_command(
  OUTPUT ${PROJECT_BINARY_DIR}/changelog.gz
  COMMAND gzip -9n -c ${ZENTRAX_PACKAGING_DIR}/changelog > ${PROJECT_BINARY_DIR}/changelog.gz
  DEPENDS ${ZENTRAX_PACKAGING_DIR}/changelog)
add_custom_target(zentrax_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/changelog.gz)
foreach(component ${zentrax_components})
  set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/zentrax-${component})
  install(FILES ${ZENTRAX_PACKAGING_DIR}/copyright ${PROJECT_BINARY_DIR}/changelog.gz
          DESTINATION ${doc_dir} COMPONENT ${component})
endforeach()

# After an install, file managers offer the editor for .nes files once the desktop and MIME
# databases know of its entry; a package does this through its triggers, a plain install here.
if(TARGET zentrax-editor)
  install(CODE [[
    if(NOT DEFINED ENV{DESTDIR} OR "$ENV{DESTDIR}" STREQUAL "")
      find_program(update_desktop update-desktop-database)
      find_program(update_mime update-mime-database)
      if(update_desktop)
        execute_process(COMMAND ${update_desktop} -q "${CMAKE_INSTALL_PREFIX}/share/applications")
      endif()
      # The editor brings no MIME type of its own; the database is only refreshed where there is
      # one.
      if(update_mime AND EXISTS "${CMAKE_INSTALL_PREFIX}/share/mime/packages")
        execute_process(COMMAND ${update_mime} "${CMAKE_INSTALL_PREFIX}/share/mime")
      endif()
    endif()
  ]] COMPONENT editor)
endif()

# The files an install put into its prefix, kept where cpack's own installs cannot overwrite them
# (they replace install_manifest.txt); the last rule, so that it sees every file.
set(installed_list ${PROJECT_BINARY_DIR}/installed_files.txt)
install(CODE "
  if((\"\$ENV{DESTDIR}\" STREQUAL \"\") AND NOT CMAKE_INSTALL_PREFIX MATCHES \"/_CPack_Packages/\")
    list(JOIN CMAKE_INSTALL_MANIFEST_FILES \"\\n\" installed)
    file(WRITE \"${installed_list}\" \"\${installed}\\n\")
  endif()
")

# Removes what the last install from this build folder put there and refreshes the desktop
# database: cmake --build build --target uninstall.
configure_file(${PROJECT_SOURCE_DIR}/cmake/Uninstall.cmake.in
               ${PROJECT_BINARY_DIR}/cmake_uninstall.cmake @ONLY)
add_custom_target(uninstall COMMAND ${CMAKE_COMMAND} -P ${PROJECT_BINARY_DIR}/cmake_uninstall.cmake)

set(CPACK_PACKAGE_NAME zentrax)
set(CPACK_PACKAGE_VENDOR "Zentrax stats editor developers")
set(CPACK_PACKAGE_CONTACT
    "Zentrax stats editor developers <maintainers@users.noreply.c-seed-6f9ed02c.example>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${zentrax_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE zentrax)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps turns the libraries the programs link (Qt, nettle, libstdc++, libc) into
# Depends.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# Lines of the long descriptions stay under 80 characters; the first line is the summary.
set(CPACK_DEBIAN_STATS_PACKAGE_NAME zentrax-stats)
string(JOIN "\n" CPACK_DEBIAN_STATS_DESCRIPTION
       "command-line editor of the car stats inside a Zentrax NES image"
       "Reads a Zentrax .nes image, checks that it is the revision whose layout is"
       "known, and shows, sets, exports, imports and compares its 60 car statistics;"
       "writes IPS, BPS and UPS patches and reads them, and undoes its own writes."
       "For scripts: no graphical toolkit is needed.")
set(CPACK_DEBIAN_EDITOR_PACKAGE_NAME zentrax-editor)
string(JOIN "\n" CPACK_DEBIAN_EDITOR_DESCRIPTION
       "desktop editor of the car stats inside a Zentrax NES image"
       "Reads a Zentrax .nes image, checks that it is the revision whose layout is"
       "known, shows its 60 car statistics for editing and writes them back into the"
       "file in place. The command-line tool is in the package zentrax-stats.")
# The editor's package depends on the tool's of the same version.
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_COMPONENT_EDITOR_DEPENDS stats)
# Qt loads its platform plugins at run time, so dpkg-shlibdeps cannot see them.
set(CPACK_DEBIAN_EDITOR_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_EDITOR_PACKAGE_RECOMMENDS "shared-mime-info, hicolor-icon-theme")
# The release's time stamps every file, unless the builder sets SOURCE_DATE_EPOCH itself: the
# same sources give the same packages.
configure_file(${PROJECT_SOURCE_DIR}/cmake/CPackProjectConfig.cmake.in
               ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_BINARY_DIR}/CPackProjectConfig.cmake)
include(CPack)

if(ZENTRAX_BUILD_TESTS)
  add_test(NAME packaging.desktop_entry_validates
           COMMAND desktop-file-validate ${ZENTRAX_PACKAGING_DIR}/zentrax-editor.desktop)
  add_test(NAME packaging.metainfo_validates
           COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/metainfo_check.sh
                   ${ZENTRAX_PACKAGING_DIR}/zentrax-editor.metainfo.xml)
  set_tests_properties(packaging.metainfo_validates PROPERTIES SKIP_RETURN_CODE 77)
  add_test(NAME packaging.debs_run_and_pass_lintian
           COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/deb_check.sh
                   ${PROJECT_BINARY_DIR}/CPackConfig.cmake)
endif()
