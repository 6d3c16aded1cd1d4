#!/usr/bin/env bash
# Builds and runs the tour through CMake and through pkg-config, against an installed copy of the library
# (`install`) or against the build tree where it stands (`tree`).
set -euo pipefail
project=$1 build=$2 where=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [[ $where == install ]]; then
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  package=$work/prefix
  pkgconfig=$(dirname "$(find "$package" -name qox.pc)")
  # The program built through pkg-config finds an installed copy through the loader's path, and the build
  # tree's through the run-time path that its pkg-config file gives.
  loader_path=$pkgconfig/..
else
  package=$build pkgconfig=$build loader_path=
fi

cmake -S "$project/tests/library/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$package" \
  -DSOURCE="$project/examples/tour.c"
cmake --build "$work/consumer"
"$work/consumer/consumer"

read -ra flags < <(PKG_CONFIG_PATH=$pkgconfig pkg-config --cflags --libs qox)
cc "$project/examples/tour.c" "${flags[@]}" -lm -o "$work/tour"
LD_LIBRARY_PATH=$loader_path "$work/tour"
