#!/bin/sh
# Fails unless the shared object defines exactly the module's exported names.
set -eu
expected="SODummy VwAllocProc VwDoSpecial VwFreeProc VwGetData VwGetInfo VwGetRtns \
VwGetSectionData VwLocalDown VwLocalUp VwSetData VwSetSectionData VwSetSoRtn VwSetUser \
VwStreamClose VwStreamOpen VwStreamRead VwStreamReadRecord VwStreamSeek VwStreamSection \
VwStreamTell WpgConst WpgId version"
actual=$(nm -D --defined-only "$1" | awk '{print $3}' | sort | tr '\n' ' ' | sed 's/ $//')
want=$(echo $expected | tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')
if [ "$actual" != "$want" ]; then
  echo "exported: $actual"
  echo "expected: $want"
  exit 1
fi
echo "exports match"
