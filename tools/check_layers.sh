#!/usr/bin/env bash
# Fails when a dependency runs upward: a file that includes a header of a
# layer above its own, or a layer's CMakeLists.txt that links a library of a
# layer above it. The layers, lowest first; a file may include its own layer
# and the ones listed before it. The opcode table builder stands beside the
# assembler: it may reach only the layers it names. This list is the one
# place the order is written.
#
# Also refused: an include that does not name its header by its path from
# the top of the tree (the only include directory), and a source file under
# assembler/ in a directory that is not a listed layer. Only platform/ knows
# the machine: no other layer includes a machine's own header (windows.h,
# unistd.h, ...) or one of the platform's implementations
# (platform/posix_platform.h, platform/windows_platform.h), which they reach
# through platform/native_platform.h. Files outside the
# layers (tests/, bench/, fuzz/) stand above all of them and are not checked.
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
builder=builder
declare -A builder_may=([platform]=1 [common]=1 [optable]=1 [builder]=1)

declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

# The layer of a path: the longest listed directory that holds it.
layer_of() {
  local dir=$1
  while [[ -n $dir && $dir != . && $dir != / ]]; do
    if [[ -n ${rank[$dir]+x} || $dir == "$builder" ]]; then
      echo "$dir"
      return
    fi
    dir=$(dirname "$dir")
  done
}

# may_use OWN TARGET: whether layer OWN may depend on layer TARGET.
may_use() {
  if [[ $1 == "$builder" ]]; then
    [[ -n ${builder_may[$2]+x} ]]
  else
    [[ $2 != "$builder" ]] && ((rank[$2] <= rank[$1]))
  fi
}

if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  list_files() { git ls-files --cached --others --exclude-standard -- "$@"; }
else
  list_files() {
    local patterns=()
    for p in "$@"; do patterns+=(-o -name "$p"); done
    find . -path ./build -prune -o -path './build-*' -prune -o -type f \
      \( "${patterns[@]:1}" \) -print | sed 's|^\./||'
  }
fi

# The headers of a machine rather than of the language.
machine_headers='windows\.h|conio\.h|io\.h|direct\.h|unistd\.h|termios\.h'
machine_headers+='|fcntl\.h|dirent\.h|poll\.h|signal\.h|sys/.*'

status=0
fail() {
  echo "check_layers: $*" >&2
  status=1
}

while IFS= read -r file; do
  [[ -f $file ]] || continue  # deleted but not yet staged
  own=$(layer_of "$(dirname "$file")")
  if [[ -z $own ]]; then
    [[ $file == assembler/* ]] &&
      fail "$file: $(dirname "$file") is not a listed layer"
    continue
  fi
  if [[ $own != platform ]]; then
    while IFS= read -r machine; do
      fail "$file: includes <$machine>; only platform/ reaches the machine"
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*<\([^>]*\)>.*/\1/p' "$file" |
             grep -E "^($machine_headers)$" || true)
  fi
  while IFS= read -r included; do
    if [[ $own != platform && $included == platform/*_platform.h &&
          $included != platform/native_platform.h &&
          $included != platform/test_platform.h ]]; then
      fail "$file: includes $included; name platform/native_platform.h"
    fi
    if [[ ! -f $included ]]; then
      # A header of the tree named another way (relative to the file).
      if [[ $included == *..* || -f $(dirname "$file")/$included ]]; then
        fail "$file: includes \"$included\"; name it from the top of the tree"
      fi
      continue  # a library header, such as gtest/gtest.h
    fi
    target=$(layer_of "$(dirname "$included")")
    [[ -z $target ]] && target=outside
    if [[ $target == outside ]] || ! may_use "$own" "$target"; then
      if [[ $own == "$builder" ]]; then
        fail "$file: includes $included, which the builder may not reach"
      else
        fail "$file: includes $included, a layer above $own"
      fi
    fi
  done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(list_files '*.h' '*.cc')

# The libraries each layer defines, then what each layer's CMakeLists.txt
# links: only libraries of its own layer or the ones below it.
declare -A library_layer
for layer in "${layers[@]}" "$builder"; do
  [[ -f $layer/CMakeLists.txt ]] || continue
  while IFS= read -r library; do
    library_layer[$library]=$layer
  done < <(sed -n 's/^[[:space:]]*add_library(\([A-Za-z0-9_]*\).*/\1/p' "$layer/CMakeLists.txt")
done
for layer in "${layers[@]}" "$builder"; do
  [[ -f $layer/CMakeLists.txt ]] || continue
  while IFS= read -r name; do
    target=${library_layer[$name]-}
    [[ -z $target ]] && continue
    may_use "$layer" "$target" ||
      fail "$layer/CMakeLists.txt: links $name of $target, a layer above $layer"
  done < <(grep -v '^[[:space:]]*#' "$layer/CMakeLists.txt" | grep -o 'vasko_[A-Za-z0-9_]*' | sort -u)
done

if ((status == 0)); then
  echo "layers: every include and every link runs downward"
else
  echo "check_layers: dependencies must run downward in the order listed in" \
       "tools/check_layers.sh" >&2
fi
exit $status
