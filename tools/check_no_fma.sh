#!/usr/bin/env bash
# Fails when the disassembly of a program holds a fused multiply-add in any form: the output bytes
# depend on every multiplication and addition being rounded separately. Prints every such
# instruction. Usage: check_no_fma.sh OBJDUMP PROGRAM
#
# AArch64: the scalar fmadd/fmsub/fnmadd/fnmsub; fmla/fmls (vector, by element, scalar by element,
# SVE on z registers) and the SVE fnmla/fnmls/fmad/fmsb/fnmad/fnmsb; the widening fmlal/fmlsl
# forms; fcmla, fmmla, the dot and outer products, the fused reciprocal steps frecps/frsqrts, ftmad.
# x86-64: vfmadd/vfmsub/vfnmadd/vfnmsub/vfmaddsub/vfmsubadd in every width and operand order
# (132/213/231, ps/pd/ss/sd/ph), the FMA4 and 4FMAPS forms, the complex and BF16 products.
# tests/runtime/fused_forms.S holds an instance of each, and look-alikes that must pass.
set -euo pipefail
usage="usage: check_no_fma.sh OBJDUMP PROGRAM   exit 0 when PROGRAM holds no fused multiply-add, else 1"
case "${1:-}" in -h|--help) echo "$usage"; exit 0 ;; esac
if [ $# -ne 2 ]; then echo "$usage" >&2; exit 2; fi
objdump=$1
program=$2
fused='^(b?fn?m(add|sub|ad|sb|la|ls)|b?fml[as]l(2|[bt])?|fcmla|b?fmmla|b?fdot|b?fmop[as]|frecps|frsqrts|ftmad'
fused+='|v4?fn?m(add|sub)[0-9a-z]*|vfcmadd[0-9a-z]*|vdpbf16ps|tdp(bf16|fp16)ps)$'
listing=$("$objdump" -d --no-show-raw-insn "$program")
# Every word of an instruction line (address, tab, mnemonic and operands) is compared whole, so that
# prefixes such as {evex} and symbol names in operands do not matter.
if ! awk -v fused="$fused" '
  /^ *[0-9a-f]+:\t/ {
    insn = $0
    sub(/^[^\t]*\t/, "", insn)
    n = split(insn, word, /[ \t,]+/)
    for (i = 1; i <= n; i++)
      if (word[i] ~ fused) { print "fused multiply-add:" $0; found = 1; break }
  }
  END { exit found ? 1 : 0 }' <<<"$listing" >&2; then
  echo "fused multiply-add instructions in $program" >&2
  exit 1
fi
exit 0
