#!/usr/bin/env bash
# The kernel library exports the names of exports.txt and no others, the public headers declare them all, and each
# header compiles alone as C99 and as C++17.
set -euo pipefail
library=$1 include=$2 cc=$3 cxx=$4
exports=$(dirname "$0")/exports.txt
strict=(-Wall -Wextra -pedantic -Werror -fsyntax-only -I "$include")

nm -D --defined-only --format=just-symbols "$library" | LC_ALL=C sort | diff "$exports" -

cd "$include"
{
  printf '#include <%s>\n' qox/*.h
  echo 'void take_addresses(void) {'
  sed 's/.*/(void)\&&;/' "$exports"
  echo '}'
} | "$cc" -x c -std=c99 "${strict[@]}" -

for header in $(find qox -name '*.h'); do
  source="#include <$header>"$'\n''int main(void) { return 0; }'
  "$cc" -x c -std=c99 "${strict[@]}" - <<<"$source"
  "$cxx" -x c++ -std=c++17 "${strict[@]}" - <<<"$source"
done
