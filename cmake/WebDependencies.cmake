# The web build's libraries: nlohmann-json is header-only and copied from the host into a folder
# that holds only it, with a package file, so that find_package() finds it inside Emscripten's
# sysroot; GoogleTest is built from Debian's sources with Emscripten.
set(deps ${PROJECT_BINARY_DIR}/web-deps)
file(COPY /usr/include/nlohmann DESTINATION ${deps}/include)
file(WRITE ${deps}/lib/cmake/nlohmann_json/nlohmann_jsonConfig.cmake
     "if(NOT TARGET nlohmann_json::nlohmann_json)\n"
     "  add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)\n"
     "  set_target_properties(nlohmann_json::nlohmann_json PROPERTIES\n"
     "    INTERFACE_INCLUDE_DIRECTORIES ${deps}/include)\n"
     "endif()\n")
list(APPEND CMAKE_FIND_ROOT_PATH ${deps})

# Exceptions are on everywhere: the JSON library reports a malformed document by throwing.
add_compile_options(-fexceptions)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1)

if(ZENTRAX_BUILD_TESTS)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(gtest_disable_pthreads ON CACHE BOOL "" FORCE)
  add_subdirectory(/usr/src/googletest ${PROJECT_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()
