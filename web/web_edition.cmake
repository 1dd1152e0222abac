# Included by the main build when TESSARON_WEB is on: builds the web edition
# (web/CMakeLists.txt) with Emscripten as a project of its own, into
# <build>/web-build, and writes the page to <build>/web.
include(ExternalProject)

find_program(TESSARON_EMCMAKE emcmake REQUIRED)
# Debian's Emscripten runs its JavaScript optimiser with the machine's Node,
# which finds Debian's Node packages (acorn, ...) only through NODE_PATH.
set(TESSARON_NODE_PATH /usr/share/nodejs CACHE PATH "Folder of Debian's Node packages, for Emscripten")
set(TESSARON_WEB_DIR ${CMAKE_BINARY_DIR}/web CACHE INTERNAL "")

set(web_env ${CMAKE_COMMAND} -E env NODE_PATH=${TESSARON_NODE_PATH})
ExternalProject_Add(tessaron_web
  SOURCE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/web
  BINARY_DIR ${CMAKE_BINARY_DIR}/web-build
  CONFIGURE_COMMAND ${web_env} ${TESSARON_EMCMAKE} ${CMAKE_COMMAND} -S <SOURCE_DIR> -B <BINARY_DIR>
    -G ${CMAKE_GENERATOR} -DCMAKE_BUILD_TYPE=Release -DTESSARON_WEB_OUT=${TESSARON_WEB_DIR}
  BUILD_COMMAND ${web_env} ${CMAKE_COMMAND} --build <BINARY_DIR>
  INSTALL_COMMAND ""
  # The inner build knows its own sources; ask it every time.
  BUILD_ALWAYS ON
  USES_TERMINAL_BUILD ON)
