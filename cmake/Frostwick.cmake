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

# fw_library(NAME DIR [QT] DEPS ...)
function(fw_library name dir)
  cmake_parse_arguments(ARG "QT" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX ".*/main\\.cpp$")
  file(GLOB headers CONFIGURE_DEPENDS ${dir}/*.h)
  add_library(${name} STATIC ${sources} ${headers})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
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
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
      FW_TEST_DATA_DIR="${PROJECT_SOURCE_DIR}/tests/data"
      FW_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
      FW_BINARY_DIR="${PROJECT_BINARY_DIR}")
  fw_warnings(${name})
  string(REGEX REPLACE "_tests$" "" label ${name})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" LABELS ${label})
endfunction()
