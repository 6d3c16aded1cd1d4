#!/usr/bin/env bash
# Installs the library, then builds and runs the tour against that copy through CMake and through pkg-config.
set -euo pipefail
project=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null

cmake -S "$project/tests/library/consumer" -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$work/prefix" \
  -DSOURCE="$project/examples/tour.c"
cmake --build "$work/consumer"
"$work/consumer/consumer"

PKG_CONFIG_PATH=$(dirname "$(find "$work/prefix" -name qox.pc)")
export PKG_CONFIG_PATH
read -ra flags < <(pkg-config --cflags --libs qox)
cc "$project/examples/tour.c" "${flags[@]}" -lm -o "$work/tour"
LD_LIBRARY_PATH=$PKG_CONFIG_PATH/.. "$work/tour"
