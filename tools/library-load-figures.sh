#!/usr/bin/env bash
# What loading a shared library costs the dynamic loader, from its ELF file: the libraries it names
# as needed, its dynamic symbols, and its relocations by kind (symbolic ones need a symbol search
# at load; relative ones only an addition; packed relative ones take a few bytes each).
#   tools/library-load-figures.sh [LIBRARY]   (default build/app/libApp.so)
set -euo pipefail
cd "$(dirname "$0")/.."
library=${1:-build/app/libApp.so}
[ -f "$library" ] || { echo "library-load-figures: $library is not built" >&2; exit 2; }
command -v readelf >/dev/null || { echo "library-load-figures: 'readelf' is missing (binutils)" >&2; exit 2; }

echo "$(readlink -f "$library"): $(stat -L -c %s "$library") bytes"
echo "needed: $(readelf -d -W "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
readelf --dyn-syms -W "$library" | awk 'NR > 3 && $1 ~ /:$/ { if ($7 == "UND") u++; else d++ }
  END { printf "dynamic symbols: %d defined (exported), %d undefined\n", d, u }'
readelf -r -W "$library" | awk '
  /R_X86_64_|R_AARCH64_/ {
    kind = $3
    if (kind ~ /_64$|_ABS64$/ || kind ~ /GLOB_DAT/) kind = kind ($4 ~ /^0+$/ ? " (symbol of another library)" : " (own symbol)")
    n[kind]++
  }
  END { for (k in n) printf "  %-50s %7d\n", k, n[k] }' | sort
relr=$(readelf -S -W "$library" | awk '$2 == ".relr.dyn" { print $6 }')
[ -n "$relr" ] && echo "  packed relative relocations: $((16#$relr)) bytes"
exit 0
