# One library per layer, its sources (sub-folders included) found by glob so that
# adding a file needs no CMake edit. The include root is src/, so headers are named
# "layer/folder/file.h".
function(varkelo_layer name)
  cmake_parse_arguments(ARG "" "" "DEPS;SYSTEM_DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(sources)
    add_library(varkelo_${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(varkelo_${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(varkelo_${name} ${scope} ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(varkelo_${name} ${scope} ${ARG_DEPS} ${ARG_SYSTEM_DEPS})
endfunction()

# One GoogleTest executable per layer's test folder below tests/; every *.cpp in it
# and its sub-folders is a test file, except those whose path matches EXCLUDE.
function(varkelo_test_folder name)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/${name}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  if(NOT sources)
    return()
  endif()
  add_executable(test_${name} ${sources})
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPS} varkelo_test_support GTest::gtest_main)
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()
