# The cross build's libraries. The header-only CLI11 and nlohmann-json are copied from the host
# into a folder that holds only them, with a package file each, so that find_package() finds
# them there and MinGW never sees the rest of the host's /usr/include. GoogleTest is built from
# Debian's sources with the cross compiler.
set(deps ${PROJECT_BINARY_DIR}/mingw-deps)

function(zentrax_header_package package target header_dir)
  file(COPY /usr/include/${header_dir} DESTINATION ${deps}/include)
  file(WRITE ${deps}/lib/cmake/${package}/${package}Config.cmake
       "if(NOT TARGET ${target})\n"
       "  add_library(${target} INTERFACE IMPORTED)\n"
       "  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES ${deps}/include)\n"
       "endif()\n")
endfunction()

zentrax_header_package(CLI11 CLI11::CLI11 CLI)
zentrax_header_package(nlohmann_json nlohmann_json::nlohmann_json nlohmann)
list(APPEND CMAKE_FIND_ROOT_PATH ${deps})

if(ZENTRAX_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  # GoogleTest's own build names its libraries GTest::gtest and GTest::gtest_main too.
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# The tests' Wine prefix is made once, at build time, so that no test pays for it.
if(ZENTRAX_BUILD_TESTS)
  list(GET CMAKE_CROSSCOMPILING_EMULATOR 1 wine_prefix)
  add_custom_command(OUTPUT ${wine_prefix}/system.reg COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR}
                     COMMENT "Preparing the Wine prefix for the tests")
  add_custom_target(zentrax_wine_prefix ALL DEPENDS ${wine_prefix}/system.reg)
endif()
