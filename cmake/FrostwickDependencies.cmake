# Everything the build and its tests need from the system, checked before anything is
# compiled. Each missing piece is named by the Debian package that brings it, and all of them
# are listed in one message, so a machine without them stops here and says what to install
# (scripts/install-deps.sh installs the same list).

set(fw_missing_packages)

# fw_need_cmake_package(PACKAGE DEBIAN [find_package arguments...])
macro(fw_need_cmake_package package debian)
  find_package(${package} ${ARGN} QUIET)
  if(NOT ${package}_FOUND)
    list(APPEND fw_missing_packages "${debian} (CMake package ${package})")
  endif()
endmacro()

# fw_need_pkg_config(PREFIX MODULE DEBIAN): an imported PkgConfig::PREFIX target when found.
macro(fw_need_pkg_config prefix module debian)
  pkg_check_modules(${prefix} QUIET IMPORTED_TARGET GLOBAL ${module})
  if(NOT ${prefix}_FOUND)
    list(APPEND fw_missing_packages "${debian} (pkg-config module ${module})")
  endif()
endmacro()

# fw_need_program(VARIABLE NAME DEBIAN): a tool the tests or the package build run.
macro(fw_need_program variable name debian)
  find_program(${variable} ${name})
  if(NOT ${variable})
    list(APPEND fw_missing_packages "${debian} (program ${name})")
  endif()
endmacro()

find_package(PkgConfig QUIET)
if(NOT PKG_CONFIG_FOUND)
  message(FATAL_ERROR "pkg-config is missing: install the Debian package pkg-config "
                      "(scripts/install-deps.sh installs everything the build needs).")
endif()

fw_need_cmake_package(GTest libgtest-dev)
if(GTest_FOUND AND NOT TARGET GTest::gmock)
  list(APPEND fw_missing_packages "libgmock-dev (GoogleMock)")
endif()
fw_need_cmake_package(nlohmann_json nlohmann-json3-dev 3)
fw_need_pkg_config(LIBUSB libusb-1.0 libusb-1.0-0-dev)
fw_need_pkg_config(XLSXWRITER xlsxwriter libxlsxwriter-dev)
# xlsxwriter's own link line asks for -lz; zlib is found here rather than left to chance.
fw_need_pkg_config(ZLIB zlib zlib1g-dev)
fw_need_pkg_config(CURL libcurl libcurl4-openssl-dev)
fw_need_pkg_config(SODIUM libsodium libsodium-dev)
if(CMAKE_BUILD_TYPE STREQUAL "Release" AND NOT FW_SANITIZE)
  fw_need_cmake_package(benchmark libbenchmark-dev)
endif()

if(FW_WITH_QT)
  fw_need_cmake_package(Qt6 "qt6-base-dev qt6-svg-dev libgl-dev" 6.4
                        COMPONENTS Core Gui Widgets Network Sql Test Svg PrintSupport)
  fw_need_cmake_package(QCustomPlotQt6 libqcustomplot-dev)
  fw_need_cmake_package(Qt6Keychain qtkeychain-qt6-dev)
  # The database drivers are plugins loaded at run time: their CMake files come with
  # qt6-base-dev, the libraries with their own packages.
  foreach(driver qsqlite:libqt6sql6-sqlite qsqlpsql:libqt6sql6-psql)
    string(REPLACE ":" ";" driver ${driver})
    list(GET driver 0 plugin)
    list(GET driver 1 debian)
    if(NOT EXISTS "${QT6_INSTALL_PREFIX}/${QT6_INSTALL_PLUGINS}/sqldrivers/lib${plugin}.so")
      list(APPEND fw_missing_packages "${debian} (Qt SQL driver ${plugin})")
    endif()
  endforeach()
endif()

# Tools that the tests, the package build and the scripts run. The kernel rig's tools
# (qemu-system-x86, busybox-static, cpio, kmod, usbutils: scripts/install-deps.sh) are not
# required: without them its scenarios are skipped and say why (tests/kernel/rig.sh).
fw_need_program(FW_PYTHON3 python3 python3)
fw_need_program(FW_PDFTOTEXT pdftotext poppler-utils)
fw_need_program(FW_UNZIP unzip unzip)
fw_need_program(FW_FILE file file)
fw_need_program(FW_DESKTOP_FILE_VALIDATE desktop-file-validate desktop-file-utils)
fw_need_program(FW_APPSTREAMCLI appstreamcli appstream)
fw_need_program(FW_XVFB_RUN xvfb-run xvfb)
fw_need_program(FW_XAUTH xauth xauth)

if(fw_missing_packages)
  list(JOIN fw_missing_packages "\n  " fw_missing_text)
  message(FATAL_ERROR "The build needs these Debian packages, which are not installed:\n  "
                      "${fw_missing_text}\n"
                      "Install them as root (or with sudo): scripts/install-deps.sh")
endif()
