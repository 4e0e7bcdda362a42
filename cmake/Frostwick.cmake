# Shared build helpers. Every subsystem folder is one library whose sources are the
# .cpp files in it, so adding a file needs no edit of a CMakeLists.txt.

# Warnings are errors in CI (where the CI environment variable is set), so none creep in;
# a local build only shows them.
if(DEFINED ENV{CI})
  set(fw_werror_default ON)
else()
  set(fw_werror_default OFF)
endif()
option(FW_WERROR "Treat compiler warnings as errors" ${fw_werror_default})

# The programs are built into one folder, bin/, as they are installed.
set(FW_BIN_DIR ${PROJECT_BINARY_DIR}/bin)

function(fw_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra $<$<BOOL:${FW_WERROR}>:-Werror>)
endfunction()

# fw_library(NAME DIR [DEPS ...] [PRIVATE_DEPS ...])
#   DEPS: what the library's headers use (its users see them too);
#   PRIVATE_DEPS: what only its sources use.
# A library's include root holds its own folder only (build/include/<folder>/<folder> links
# to src/<folder>), so "<folder>/x.h" compiles only where the library is a dependency.
# tests/layout/layer_includes.py checks every include against the DEPS of its library.
function(fw_library name dir)
  cmake_parse_arguments(ARG "" "" "DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  get_filename_component(folder ${dir} NAME)
  set(root ${PROJECT_BINARY_DIR}/include/${folder})
  if(NOT IS_SYMLINK ${root}/${folder})
    file(MAKE_DIRECTORY ${root})
    file(CREATE_LINK ${dir} ${root}/${folder} SYMBOLIC)
  endif()
  target_include_directories(${name} PUBLIC ${root})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  fw_warnings(${name})
endfunction()

# fw_test_suite(NAME DIR DEPS ...): one gtest executable from every .cpp in DIR. Its tests
# carry the label of their area, NAME without "_tests" (`ctest -L store` runs the database's).
function(fw_test_suite name dir)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  # Tests may reach into any library's headers; what they link is what they use.
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  target_compile_definitions(${name} PRIVATE
      FW_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
      FW_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      FW_BINARY_DIR="${PROJECT_BINARY_DIR}")
  fw_warnings(${name})
  string(REGEX REPLACE "_tests$" "" label ${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen"
      # Keys and the audit trail of the tests' downloads stay in the build folder.
      ENVIRONMENT_MODIFICATION "XDG_DATA_HOME=set:${PROJECT_BINARY_DIR}/test-data-home"
      LABELS ${label})
endfunction()
