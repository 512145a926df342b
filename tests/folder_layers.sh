#!/usr/bin/env bash
# The editor's folders are layers: each may include only the folders below
# it (earlier in LAYERS) and itself. Prints every include that points upward.
set -u
top=${1:-.}
LAYERS=(bank console browser menu actions program)
status=0
for ((i = 0; i < ${#LAYERS[@]}; i++)); do
  folder=${LAYERS[$i]}
  for ((j = i + 1; j < ${#LAYERS[@]}; j++)); do
    above=${LAYERS[$j]}
    if grep -rn --include='*.cpp' --include='*.h' "#include \"klavonex/$above/" "$top/klavonex/$folder"; then
      echo "klavonex/$folder includes klavonex/$above, which sits above it"
      status=1
    fi
  done
done
# klavonex-bank works on the bank alone.
for above in console browser menu actions program; do
  if grep -rn "#include \"klavonex/$above/" "$top/klavonex/bankcli"; then status=1; fi
done
exit $status
