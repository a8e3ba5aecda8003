#!/usr/bin/env bash
# Sets up the suite on a Debian machine: installs what is missing, configures, builds and lays
# out the program folder (build/stage). Then, by the first argument:
#   run   start takeoff (default)
#   test  run the whole test suite offscreen with CTest (under CI also the asan mode and the
#         fuzzers briefly)
#   deb   build the Debian package build/qelvomarnis_<version>_<arch>.deb (install it with
#         apt install ./build/qelvomarnis_*.deb)
#   asan  build in build-asan with AddressSanitizer + UndefinedBehaviorSanitizer and run the tests
#   fuzz  build the fuzz targets with clang in build-fuzz and run each for FUZZ_SECONDS (60)
set -euo pipefail
mode=${1:-run}
cd "$(dirname "$0")/.."

packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libsqlite3-dev sqlite3
          libgsf-1-dev libfreexl-dev zlib1g-dev fonts-noto-cjk libbenchmark-dev libmuparser-dev
          python3 python3-xlrd python3-openpyxl clang libclang-rt-14-dev libfuzzer-14-dev xvfb xauth
          poppler-utils qt6-svg-dev breeze-icon-theme qt6-translations-l10n libchm-dev
          dpkg-dev desktop-file-utils appstream shared-mime-info lintian git
          assimp-testmodels ccache libocct-foundation-dev libocct-modeling-data-dev
          libocct-modeling-algorithms-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" = 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}"
  else
    echo "Missing packages. Run as root:"
    echo "  apt-get install ${missing[*]}"
    exit 1
  fi
fi

jobs=$(nproc)
# Compiler output is cached between builds and checkouts; paths inside the checkout are hashed
# relative to it, so a fresh clone reuses what an earlier one compiled.
export CCACHE_BASEDIR="$PWD"
launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
build() { # build DIR [cmake options...]
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "${launcher[@]}" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

case "$mode" in
  run)
    build build
    exec build/stage/takeoff
    ;;
  test)
    build build
    QT_QPA_PLATFORM=offscreen ctest --test-dir build --output-on-failure -j "$jobs" |
      tee build/ctest.log
    if [ -n "${CI:-}" ]; then
      # Under CI the same suite runs again under the sanitizers, so that no memory fault or
      # undefined behaviour lands unnoticed.
      "$0" asan
    fi
    if [ -n "${CI:-}" ] || [ -n "${QV_FUZZ_SECONDS:-}" ]; then
      FUZZ_SECONDS=${QV_FUZZ_SECONDS:-60} "$0" fuzz
    fi
    # The test summary again, as the last line, after the sanitizer run and the fuzzers.
    grep -E '^[0-9]+% tests passed' build/ctest.log
    ;;
  deb)
    build build
    (cd build && cpack -G DEB)
    ls build/*.deb
    ;;
  asan)
    build build-asan -DQV_SANITIZE=ON -DQV_BENCH=OFF
    QT_QPA_PLATFORM=offscreen ctest --test-dir build-asan --output-on-failure -j "$jobs"
    ;;
  fuzz)
    # Configure the whole tree with clang but build only the fuzz targets (fuzz_*) and what
    # they need.
    cmake -S . -B build-fuzz -G Ninja "${launcher[@]}" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
          -DQV_FUZZ=ON -DQV_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    mapfile -t fuzz_targets < <(ninja -C build-fuzz -t targets all |
                                sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): phony$/\1/p' |
                                grep -v -e '_autogen' -e '_autogen_timestamp_deps')
    if ((${#fuzz_targets[@]})); then
      cmake --build build-fuzz -j "$jobs" --target "${fuzz_targets[@]}"
    fi
    for f in build-fuzz/fuzz/fuzz_*; do
      [ -f "$f" ] && [ -x "$f" ] || continue
      mkdir -p "build-fuzz/corpus/$(basename "$f")" build-fuzz/artifacts
      echo "== $(basename "$f") for ${FUZZ_SECONDS:-60} s"
      "$f" -max_total_time="${FUZZ_SECONDS:-60}" -rss_limit_mb=2048 \
           -artifact_prefix=build-fuzz/artifacts/ \
           "build-fuzz/corpus/$(basename "$f")" fuzz/corpus 2>&1 | tail -n 5
    done
    ;;
  *) echo "usage: $0 [run|test|deb|asan|fuzz]"; exit 2 ;;
esac
