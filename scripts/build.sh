#!/usr/bin/env bash
# scripts/build.sh release|asan   — configure once, then build incrementally.
#   release: build/       everything (program, command-line tool, tests, benchmarks)
#   asan:    build-asan/  every library, both programs, their tests and the fuzz targets,
#                         built with clang under AddressSanitizer + UndefinedBehaviorSanitizer
set -euo pipefail
cd "$(dirname "$0")/.."
kind=${1:-release}
jobs=$(nproc)
# The tools that must be there before CMake can check the rest; each named by its package.
missing=()
need() { command -v "$1" >/dev/null 2>&1 || missing+=("$2 ($1)"); }
need cmake cmake
need ninja ninja-build
need c++ build-essential
[ "$kind" = asan ] && need clang++ clang
if [ ${#missing[@]} -gt 0 ]; then
  echo "The build needs these Debian packages, which are not installed: ${missing[*]}" >&2
  echo "Install them as root (or with sudo): scripts/install-deps.sh" >&2
  exit 1
fi
launcher=()
command -v ccache >/dev/null 2>&1 && launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
case "$kind" in
  release)
    dir=build
    [ -f "$dir/build.ninja" ] || cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release "${launcher[@]}" >/dev/null
    ;;
  asan)
    dir=build-asan
    [ -f "$dir/build.ninja" ] || CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja \
        -DCMAKE_BUILD_TYPE=Debug -DFW_SANITIZE=ON -DFW_WITH_QT=ON "${launcher[@]}" >/dev/null
    ;;
  *) echo "usage: $0 release|asan" >&2; exit 1 ;;
esac
cmake --build "$dir" -j "$jobs"
