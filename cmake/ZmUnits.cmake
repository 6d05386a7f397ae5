# Helpers that keep each folder's CMakeLists.txt to a few lines.
# A source folder is one static library made of every .cpp under it (subfolders
# included, except those named in EXCLUDE, which build libraries of their own);
# a test folder is one GoogleTest program made of every *_test.cpp under it
# (again except the subfolders named in EXCLUDE).

function(zm_library name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(dir ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    # A folder that holds only headers so far.
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${CMAKE_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

function(zm_test_folder name)
  cmake_parse_arguments(ARG "" "" "DEPS;EXCLUDE" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp
                                              ${CMAKE_CURRENT_SOURCE_DIR}/*_support.cpp)
  foreach(dir ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${dir}/")
  endforeach()
  # Each program also settles its surroundings at start and keeps the
  # libraries from outside the tree loaded to its end (both files say why);
  # its dlclose is the one every library calls.
  add_executable(${name} ${sources} ${CMAKE_SOURCE_DIR}/tests/TestSurroundings.cpp
                         ${CMAKE_SOURCE_DIR}/tests/OutsideLibrariesStayLoaded.cpp)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE ZM_SOURCE_DIR="${CMAKE_SOURCE_DIR}" ZM_BINARY_DIR="${CMAKE_BINARY_DIR}"
                                             ZM_TESTS_DIR="${CMAKE_SOURCE_DIR}/tests")
  target_link_options(${name} PRIVATE -Wl,--export-dynamic-symbol=dlclose)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Reports that come from inside libraries outside the tree are listed, each
  # with its reason, in one file per sanitizer, which every test is handed.
  if(ZM_TSAN)
    set(suppressions "TSAN_OPTIONS=set:suppressions=${CMAKE_SOURCE_DIR}/tests/tsan-suppressions.txt")
  else()
    set(suppressions
        "LSAN_OPTIONS=set:suppressions=${CMAKE_SOURCE_DIR}/tests/lsan-suppressions.txt:print_suppressions=0")
  endif()
  # The tests are listed when ctest first runs them; a sanitizer build on a
  # busy machine can take far longer than the default five seconds to list them.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300
                       PROPERTIES ENVIRONMENT "ZM_TEST_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
                       ENVIRONMENT_MODIFICATION "${suppressions}")
endfunction()
