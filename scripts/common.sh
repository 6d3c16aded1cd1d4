# Shared by the scripts beside this file: moves to the project's root and installs what is missing.
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

build_packages=(g++ cmake ninja-build libopenblas-pthread-dev)
test_packages=(binutils pkg-config libgtest-dev libmpfr-dev libmpc-dev libgsl-dev libboost-dev librandom123-dev)
bench_packages=(libbenchmark-dev libsleef-dev python3)
table_packages=(python3 python3-mpmath python3-gmpy2)

# Prints a line for each package that it installs; the package manager's own output appears only if it fails.
# Without root and without sudo it names the missing packages and the command that installs them, and fails.
need_packages() {
  local missing=() sudo=() package log
  for package in "$@"; do
    [[ $(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null) == installed ]] || missing+=("$package")
  done
  ((${#missing[@]})) || return 0
  if ((EUID != 0)); then
    if ! command -v sudo >/dev/null; then
      echo "Missing packages: ${missing[*]}. As root, install them with" >&2
      echo "  apt-get update && apt-get install --no-install-recommends ${missing[*]}" >&2
      return 1
    fi
    sudo=(sudo)
  fi
  log=$(mktemp)
  quietly() { "$@" >"$log" 2>&1 || { cat "$log" >&2 && rm -f "$log" && return 1; }; }
  quietly "${sudo[@]}" apt-get update -qq || return 1
  for package in "${missing[@]}"; do
    echo "Installing $package"
    quietly "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$package" ||
      return 1
  done
  rm -f "$log"
}

# build_preset <preset> [<target>...]: configures and builds, stopping at the first step that fails. On a
# terminal ninja shows its progress on one line; elsewhere, as in CI, the two steps print nothing unless one
# fails, and then all that they printed.
build_preset() {
  local log status=0
  if [[ -t 1 ]]; then
    cmake --preset "$1" --log-level=WARNING >/dev/null && cmake --build --preset "$1" ${2:+--target "${@:2}"}
    return
  fi
  log=$(mktemp)
  { cmake --preset "$1" --log-level=WARNING && cmake --build --preset "$1" ${2:+--target "${@:2}"}; } >"$log" 2>&1 ||
    status=$?
  ((status == 0)) || cat "$log"
  rm -f "$log"
  return "$status"
}
