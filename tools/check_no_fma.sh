#!/usr/bin/env bash
# Fails when the disassembly of a program holds a fused multiply-add: the output bytes depend on
# every multiplication and addition being rounded separately.
set -eu
usage="usage: check_no_fma.sh OBJDUMP PROGRAM   exit 0 when PROGRAM holds no fused multiply-add, else 1"
case "${1:-}" in -h|--help) echo "$usage"; exit 0 ;; esac
if [ $# -ne 2 ]; then echo "$usage" >&2; exit 2; fi
objdump=$1
program=$2
if "$objdump" -d "$program" | grep -E -i '\s(fn?m(add|sub)|vfn?m(add|sub)[0-9a-z]*)\s' ; then
  echo "fused multiply-add instructions in $program" >&2
  exit 1
fi
exit 0
