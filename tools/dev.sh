#!/usr/bin/env bash
# The project's one entry point:
#   tools/dev.sh run [game options]   set up, build and start the game
#   tools/dev.sh test                 set up, build and run every test (the development build, and
#                                     the release build under the sanitizers)
#   tools/dev.sh build [config]       build one configuration: default | asan | fuzz
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
jobs=${JOBS:-$(nproc)}  # JOBS caps the parallel compiles and tests

configure() { # name, extra cmake args...
  local name=$1; shift
  if [ ! -f "build/$name/build.ninja" ]; then
    cmake -S . -B "build/$name" -G Ninja "$@" >/dev/null
  fi
}

build() {
  case "${1:-default}" in
    default) configure default -DCMAKE_BUILD_TYPE=RelWithDebInfo; cmake --build build/default -j "$jobs" ;;
    # The sanitizer build is a release build, the game as it ships (no debug tools, errors-only
    # logs); the default build is the developers' one, so the tests cover both.
    asan) configure asan -DCMAKE_BUILD_TYPE=Debug -DVH_SANITIZE=ON -DCMAKE_CXX_FLAGS=-O1 -DVH_DEVELOPMENT=OFF
          cmake --build build/asan -j "$jobs" ;;
    # The fuzz build (clang, built now and then) goes without precompiled headers: it shows a
    # file that compiles only with what a precompiled header gave it.
    fuzz) configure fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVH_FUZZ=ON -DVH_BENCH=OFF -DVH_PCH=OFF \
            -DCMAKE_C_COMPILER=clang-16 -DCMAKE_CXX_COMPILER=clang++-16
          # Only the fuzz targets: the tests are built by g++.
          mapfile -t targets < <(ninja -C build/fuzz -t targets all | sed -n 's/^\([a-z_0-9]*_fuzz\): .*/\1/p')
          cmake --build build/fuzz -j "$jobs" --target "${targets[@]}" ;;
    *) echo "unknown configuration $1" >&2; exit 2 ;;
  esac
}

cmd=${1:-}; shift || true
case "$cmd" in
  run)
    bash tools/setup.sh
    build default
    exec build/default/vh2 "$@"
    ;;
  test)
    bash tools/setup.sh
    build default
    build asan
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    status=0
    echo "== sanitizer build"
    ctest --test-dir build/asan --output-on-failure -j "$jobs" || status=1
    echo "== default build"
    ctest --test-dir build/default --output-on-failure -j "$jobs" || status=1
    exit $status
    ;;
  build)
    bash tools/setup.sh
    build "${1:-default}"
    ;;
  *)
    sed -n '2,5p' "$0"; exit 2 ;;
esac
