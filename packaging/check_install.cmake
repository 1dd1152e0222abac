# cmake -DBUILD=... -DPREFIX=... -DWITH_MAN=0|1 -P check_install.cmake
# Installs the build into PREFIX (emptied first) and checks that every file
# is there and the programs run from where they were installed.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE status OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed")
endif()

set(expected
  bin/tessaron-export bin/tessaron-import bin/tessaron-make-demo bin/tessaron-explorer
  share/applications/tessaron-explorer.desktop
  share/mime/packages/tessaron-explorer.xml
  share/bash-completion/completions/tessaron-explorer
  share/bash-completion/completions/tessaron-export
  share/bash-completion/completions/tessaron-import
  share/bash-completion/completions/tessaron-make-demo
  share/metainfo/org.example.tessaron_explorer.metainfo.xml
  share/doc/tessaron-explorer/copyright
  share/doc/tessaron-explorer/changelog.gz
  share/icons/hicolor/32x32/apps/tessaron-explorer.png
  share/icons/hicolor/64x64/apps/tessaron-explorer.png
  share/icons/hicolor/128x128/apps/tessaron-explorer.png
  share/icons/hicolor/256x256/apps/tessaron-explorer.png)
if(WITH_MAN)
  list(APPEND expected
    share/man/man1/tessaron-export.1.gz share/man/man1/tessaron-import.1.gz share/man/man1/tessaron-make-demo.1.gz
    share/man/man1/tessaron-explorer.1.gz)
endif()
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed:\n  ${installed}\nexpected:\n  ${expected}")
endif()

foreach(program tessaron-export tessaron-import tessaron-make-demo tessaron-explorer)
  execute_process(COMMAND ${PREFIX}/bin/${program} --version OUTPUT_VARIABLE version RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT version MATCHES "^${program} [0-9]")
    message(FATAL_ERROR "${program} --version from the installed files: ${status} ${version}")
  endif()
endforeach()
message(STATUS "${PREFIX}: every file in place")
