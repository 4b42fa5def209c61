# The Windows build's package: a ZIP of zentrax-stats.exe and zentrax-editor.exe with a README,
# the licence and the libraries' notices (cpack in build-windows). The programs need no DLL: they
# are linked statically. A README written for Windows users, with Windows' line ends (the
# project's README.md is the developers' and the Linux users' guide).
configure_file(${PROJECT_SOURCE_DIR}/packaging/README-windows.txt.in
               ${PROJECT_BINARY_DIR}/README.txt @ONLY NEWLINE_STYLE CRLF)
install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION .)
set(packaged_documents README.txt)
foreach(program zentrax-stats zentrax-editor)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION .)
    list(APPEND packaged_documents ${program}.exe)
  endif()
endforeach()
# The notices of the header-only libraries compiled into the programs, as their licences ask.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/third-party-notices.txt DESTINATION .
        RENAME THIRD-PARTY-NOTICES.txt)
list(APPEND packaged_documents THIRD-PARTY-NOTICES.txt)
if(EXISTS ${PROJECT_SOURCE_DIR}/LICENSE)
  # .txt: Windows opens it with a double click.
  install(FILES ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . RENAME LICENSE.txt)
  list(APPEND packaged_documents LICENSE.txt)
endif()

set(CPACK_PACKAGE_NAME zentrax)
set(CPACK_PACKAGE_VENDOR "Zentrax stats editor developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME zentrax-${PROJECT_VERSION}-windows-x64)
set(CPACK_STRIP_FILES ON)
include(CPack)

if(ZENTRAX_BUILD_TESTS)
  list(JOIN packaged_documents " " documents)
  add_test(NAME packaging.zip_runs_zentrax_stats
           COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/zip_check.sh
                   ${PROJECT_BINARY_DIR}/CPackConfig.cmake "${documents}"
                   ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
