# The web build: Debian's Emscripten, with the few settings its version needs here. The tests
# and helper programs it builds run under node.
include(/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake)

# The generated loader fetches the .wasm with node's own fetch() when it has one; node 20's is
# experimental and cannot read files, so it is switched off and the loader reads the file.
find_program(ZENTRAX_NODE NAMES node nodejs REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${ZENTRAX_NODE};--no-experimental-fetch
    CACHE STRING "node, as the tests run under it" FORCE)
# The linker's JavaScript passes need acorn, which Debian keeps in its node folder.
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND};-E;env;NODE_PATH=/usr/share/nodejs)
