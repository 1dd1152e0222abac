# The layers of the source tree, and the one way each kind of target is
# added.
#
# src/core (no Qt), src/gui (Qt) and src/programs are layers.  Includes
# name their layer ("core/archive/archive.h"), and a target sees only the
# layers at or below its own: its include folder holds links to just those
# layers, so a core file that includes a GUI header does not build.
set(TESSARON_SOURCE_ROOT ${CMAKE_CURRENT_LIST_DIR}/..)
set(TESSARON_LAYERS ${CMAKE_BINARY_DIR}/layers)
set(TESSARON_GENERATED ${CMAKE_BINARY_DIR}/generated)

function(tessaron_layer_folder layer)
  set(folder ${TESSARON_LAYERS}/${layer})
  file(MAKE_DIRECTORY ${folder})
  foreach(visible IN LISTS ARGN)
    if(NOT EXISTS ${folder}/${visible})
      file(CREATE_LINK ${TESSARON_SOURCE_ROOT}/src/${visible} ${folder}/${visible} SYMBOLIC)
    endif()
  endforeach()
endfunction()
tessaron_layer_folder(core core)
tessaron_layer_folder(gui core gui)

# tessaron_library(<name> <layer> SOURCES ... [PUBLIC ...] [PRIVATE ...])
# A static library of the layer core, gui or programs.
function(tessaron_library name layer)
  cmake_parse_arguments(L "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
  add_library(${name} STATIC ${L_SOURCES})
  if(layer STREQUAL "programs")
    target_include_directories(${name} PUBLIC ${TESSARON_SOURCE_ROOT}/src ${TESSARON_GENERATED})
  else()
    target_include_directories(${name} PUBLIC ${TESSARON_LAYERS}/${layer} ${TESSARON_GENERATED})
  endif()
  target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})
endfunction()

# tessaron_test(<name> [QT] SOURCES ... LIBRARIES ... [DEFINITIONS ...]
#               [DEPENDS ...] [PROPERTIES ...])
# A test program: GoogleTest cases discovered one by one, or with QT a
# QTest program run as one test on Qt's offscreen platform.  Tests include
# the layers from src/ and their helpers from tests/ ("support/fixtures.h").
function(tessaron_test name)
  cmake_parse_arguments(T "QT" "" "SOURCES;LIBRARIES;DEFINITIONS;DEPENDS;PROPERTIES" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_include_directories(${name} PRIVATE
    ${TESSARON_SOURCE_ROOT}/src ${TESSARON_SOURCE_ROOT}/tests ${TESSARON_GENERATED})
  target_link_libraries(${name} PRIVATE ${T_LIBRARIES})
  target_compile_definitions(${name} PRIVATE ${T_DEFINITIONS})
  if(T_DEPENDS)
    add_dependencies(${name} ${T_DEPENDS})
  endif()
  if(T_QT)
    set_target_properties(${name} PROPERTIES AUTOMOC ON)
    target_link_libraries(${name} PRIVATE Qt6::Test)
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen ${T_PROPERTIES})
  else()
    target_link_libraries(${name} PRIVATE GTest::gtest_main)
    if(T_PROPERTIES)
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES ${T_PROPERTIES})
    else()
      gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
    endif()
  endif()
endfunction()
