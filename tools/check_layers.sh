#!/usr/bin/env bash
# Fails when a file includes a header of a layer above its own. The layers,
# lowest first; a file may include its own layer and the ones listed before
# it. The opcode table builder stands beside the assembler: it may reach only
# the layers it names.
set -euo pipefail
cd "$(dirname "$0")/.."

layers=(
  platform
  common
  optable
  assembler/source
  assembler/errors
  assembler/symbols
  assembler/location
  assembler/operands
  assembler/codegen
  assembler/listing
  assembler/srecord
  assembler/driver
)
declare -A builder_may=([platform]=1 [common]=1 [optable]=1 [builder]=1)

declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

# The layer of a path: the longest listed directory that holds it.
layer_of() {
  local dir=$1
  while [[ -n $dir && $dir != . ]]; do
    if [[ -n ${rank[$dir]+x} || $dir == builder ]]; then
      echo "$dir"
      return
    fi
    dir=$(dirname "$dir")
  done
}

status=0
while IFS= read -r file; do
  own=$(layer_of "$(dirname "$file")")
  [[ -z $own ]] && continue
  while IFS= read -r included; do
    target=$(layer_of "$(dirname "$included")")
    [[ -z $target ]] && continue
    if [[ $own == builder ]]; then
      [[ -n ${builder_may[$target]+x} ]] && continue
    elif [[ $target == builder ]] || ((rank[$target] > rank[$own])); then
      :
    else
      continue
    fi
    echo "$file: includes $included, a layer above $own" >&2
    status=1
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(git ls-files --cached --others --exclude-standard -- '*.h' '*.cc')

if ((status == 0)); then echo "layers: every include runs downward"; fi
exit $status
