# Every folder of src/ is a library of its own: the .cpp files of that folder,
# found by glob so that adding a file needs no CMake edit. It compiles against
# an include tree of its own in the build folder that holds only what it may
# see: itself with its sub-folders, and the folders named in its DEPS with all
# that those see. Headers are named from src/ ("layer/folder/file.h"), and
# including one the tree lacks (a folder above, a layer above or beside) fails
# to compile. A folder depends on its sub-folders without saying so; these
# and its DEPS are declared before it, so the dependencies cannot go round a
# circle. A new folder needs its varkelo_folder line: configuring stops until
# it has one.

set(VARKELO_INCLUDE_TREES ${PROJECT_BINARY_DIR}/include-trees)
set(VARKELO_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src)

function(varkelo_target_of out folder)
  string(REPLACE "/" "_" name "varkelo_${folder}")
  set(${out} ${name} PARENT_SCOPE)
endfunction()

function(varkelo_tree_of out folder)
  string(REPLACE "/" "_" name "${folder}")
  set(${out} ${VARKELO_INCLUDE_TREES}/${name} PARENT_SCOPE)
endfunction()

# Builds the folder's include tree: one symbolic link per folder it sees,
# none for a folder whose parent it sees whole already.
function(varkelo_build_tree folder)
  varkelo_tree_of(tree ${folder})
  file(REMOVE_RECURSE ${tree})
  file(MAKE_DIRECTORY ${tree})
  get_property(sees GLOBAL PROPERTY VARKELO_SEES_${folder})
  foreach(seen IN LISTS sees)
    set(covered FALSE)
    foreach(other IN LISTS sees)
      string(FIND "${seen}" "${other}/" at)
      if(at EQUAL 0)
        set(covered TRUE)
      endif()
    endforeach()
    if(NOT covered)
      get_filename_component(parent ${tree}/${seen} DIRECTORY)
      file(MAKE_DIRECTORY ${parent})
      file(CREATE_LINK ${VARKELO_SOURCE_ROOT}/${seen} ${tree}/${seen} SYMBOLIC)
    endif()
  endforeach()
endfunction()

# Lets a target outside the folder libraries (a program of the folder) compile
# against the folder's include tree.
function(varkelo_use_tree target folder)
  varkelo_tree_of(tree ${folder})
  target_include_directories(${target} PRIVATE ${tree})
endfunction()

# varkelo_folder(FOLDER [DEPS folder...] [SYSTEM_DEPS target...] [EXCLUDE regex])
#   FOLDER and DEPS are paths below src/ ("dbf/index", "base"); the library is
#   varkelo_ and the path with "_" for "/" (varkelo_dbf_index). Sources whose
#   path matches EXCLUDE are left to programs built beside the library.
function(varkelo_folder folder)
  cmake_parse_arguments(ARG "" "EXCLUDE" "DEPS;SYSTEM_DEPS" ${ARGN})
  set(dir ${VARKELO_SOURCE_ROOT}/${folder})
  file(GLOB entries LIST_DIRECTORIES true CONFIGURE_DEPENDS RELATIVE ${dir} ${dir}/*)
  set(deps ${ARG_DEPS})
  foreach(entry IN LISTS entries)
    if(IS_DIRECTORY ${dir}/${entry})
      list(APPEND deps ${folder}/${entry})
    endif()
  endforeach()

  set(sees ${folder})
  set(dep_targets)
  foreach(dep IN LISTS deps)
    get_property(declared GLOBAL PROPERTY VARKELO_SEES_${dep} SET)
    if(NOT declared)
      message(FATAL_ERROR "src/${folder} depends on src/${dep}, which needs a varkelo_folder "
                          "line before that of src/${folder}")
    endif()
    get_property(dep_sees GLOBAL PROPERTY VARKELO_SEES_${dep})
    list(APPEND sees ${dep_sees})
    varkelo_target_of(dep_target ${dep})
    list(APPEND dep_targets ${dep_target})
  endforeach()
  list(REMOVE_DUPLICATES sees)
  set_property(GLOBAL PROPERTY VARKELO_SEES_${folder} ${sees})
  varkelo_build_tree(${folder})

  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(ARG_EXCLUDE)
    list(FILTER sources EXCLUDE REGEX "${ARG_EXCLUDE}")
  endif()
  varkelo_target_of(target ${folder})
  if(sources)
    add_library(${target} STATIC ${sources})
    varkelo_use_tree(${target} ${folder})
    target_link_libraries(${target} PUBLIC ${dep_targets} ${ARG_SYSTEM_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${dep_targets} ${ARG_SYSTEM_DEPS})
  endif()
endfunction()

# One GoogleTest executable per layer's test folder below tests/; every *.cpp in it
# and its sub-folders is a test file, except those whose path matches EXCLUDE.
# Tests name any header of src/.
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
