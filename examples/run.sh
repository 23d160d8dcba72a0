#!/bin/sh
# run.sh NAME: assembles examples/NAME.asm with vasko (NAME.LST and NAME.S
# land beside it, in capitals), turns NAME.S into the static executable
# NAME.elf with the m68k binutils, and runs it under qemu-m68k as a 68000.
# The exit status is the program's own.
#
# VASKO names the assembler (default: ../build/vasko beside this folder,
# else vasko on the PATH); QEMU the emulator (default: qemu-m68k).
set -eu

if [ $# -ne 1 ]; then
  echo "usage: $0 NAME   (one of: $(cd "$(dirname "$0")" && ls ./*.asm |
    sed 's|^\./||; s|\.asm$||' | tr '\n' ' '))" >&2
  exit 2
fi
name=${1%.asm}
name=${name%.ASM}
here=$(cd "$(dirname "$0")" && pwd)

if [ -z "${VASKO:-}" ]; then
  if [ -x "$here/../build/vasko" ]; then
    VASKO=$here/../build/vasko
  else
    VASKO=vasko
  fi
fi
# A relative path is the caller's; the assembly runs in this folder.
case $VASKO in
  /*) ;;
  */*) VASKO=$(cd "$(dirname "$VASKO")" && pwd)/$(basename "$VASKO") ;;
esac
QEMU=${QEMU:-qemu-m68k}
for tool in "$VASKO" m68k-linux-gnu-objcopy m68k-linux-gnu-ld "$QEMU"; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "run.sh: $tool not found (build vasko first; tools/setup.sh" \
         "installs the m68k binutils and qemu-user)" >&2
    exit 127
  fi
done

cd "$here"
upper=$(printf '%s' "$name" | tr 'a-z' 'A-Z')
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The file name comes from the prompt; the console goes to a log that is
# shown only when the assembly counts errors.
if ! printf '%s\n' "$name" | "$VASKO" >"$work/console" 2>&1; then
  cat "$work/console" >&2
  echo "run.sh: $name.asm did not assemble cleanly" >&2
  exit 1
fi

# The S-record file ends with the DOS end-of-file byte 26, which is no
# record; objcopy is given the records alone.
tr -d '\032' <"$upper.S" >"$work/image.srec"
base=$(awk '/^S2/ { a = substr($0, 5, 6); if (min == "" || a < min) min = a }
            END { print min }' "$work/image.srec")
if [ -z "$base" ]; then
  echo "run.sh: $upper.S holds no object code" >&2
  exit 1
fi
m68k-linux-gnu-objcopy -I srec -O binary "$work/image.srec" "$work/image.bin"
m68k-linux-gnu-objcopy -I binary -O elf32-m68k -B m68k \
  "$work/image.bin" "$work/image.o"
m68k-linux-gnu-ld -static -T m68k.ld --section-start=.image=0x"$base" \
  --no-warn-rwx-segments -o "$name.elf" "$work/image.o"

status=0
"$QEMU" -cpu m68000 "./$name.elf" || status=$?
exit "$status"
