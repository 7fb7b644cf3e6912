#!/usr/bin/env bash
# Configures and builds the project as a user without the test libraries would: GoogleTest
# hidden from CMake and the tests turned off. Both programs must build.
# Usage: check_user_build.sh SOURCE_DIR
set -euo pipefail
source_dir=$1
build=$(mktemp -d)
trap 'rm -rf "$build"' EXIT
# Without optimisation: only whether it configures and links is in question here.
cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O0 \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=TRUE -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" --target zizo-repair brenlow-pptm-repair >/dev/null
for program in src/cli/zizo-repair src/app/brenlow-pptm-repair; do
  if [[ ! -x "$build/$program" ]]; then
    echo "FAIL: $program was not built" >&2
    exit 1
  fi
done
if [[ -e "$build/tests" ]]; then
  echo "FAIL: the tests were configured although BUILD_TESTING is off" >&2
  exit 1
fi
echo "a build without GoogleTest makes both programs"
