#!/usr/bin/env bash
# The kernel library needs only the standard library and the core's names, runs nothing of its own at load, and
# uses no instruction beyond SSE4.2 that it does not test for.
set -euo pipefail
library=$1

failed=0
expect_none() {
  [[ -z $2 ]] || { printf '%s:\n%s\n' "$1" "$2"; failed=1; }
}

expect_none "Unexpected libraries" "$(readelf -d "$library" | awk '/NEEDED/ && !/\[(libc|libgcc_s|libstdc\+\+|ld-linux-x86-64)\.so/')"

runtime='mem(chr|cmp|cpy|move|set)|strlen|f(open|read|write|close|seek|tell)|rewind|__errno_location|__tls_get_addr'
compiler='__(extendhfdf2|truncdfhf2|u?(div|mod)ti3|popcountdi2|stack_chk_fail)'
expect_none "Unexpected imports" "$(nm -D --undefined-only --without-symbol-versions "$library" |
  awk -v allowed="^(qox_(serv|blas|lapack)_.*|$runtime|$compiler)\$" '$1 == "U" && $2 !~ allowed { print $2 }')"

# The C runtime's own start-up code takes one entry.
expect_none "Initialisers" "$(size -A "$library" | awk '$1 == ".init_array" && $2 > 8')"

# Every AVX and FMA mnemonic begins with a v.
expect_none "AVX or FMA instructions" "$(objdump -d --no-show-raw-insn "$library" | awk '$1 ~ /:$/ && $2 ~ /^v/ && ++n < 10')"

exit $failed
