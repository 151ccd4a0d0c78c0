#!/bin/sh
# Converts a list of WPG files with GNU parallel: the list is cut into one shard per job slot,
# each shard one wpgconv process that converts its files (one process per file) into OUTDIR
# and writes a report of its own. With --sshlogin the shards run on other machines too; they
# must see the inputs and OUTDIR at the same paths (a shared file system).
#
#   parallel-batch.sh FILE_LIST OUTDIR [PARALLEL OPTIONS...]
#   parallel-batch.sh files.txt out -j 8
#   parallel-batch.sh files.txt out --sshlogin 8/alpha,8/beta,: --workdir "$PWD"
#
# The reports land beside OUTDIR as OUTDIR.report.<shard>.jsonl; a run that is stopped is
# resumed by running it again (--skip-existing). WPGCONV names the program (default wpgconv).
set -eu
list=$1
out=$2
shift 2
# Cutting the list, parallel may hand the last shard nothing: a shard without a line runs no
# wpgconv, which would refuse a batch of no files.
exec parallel --pipe-part -a "$list" --block -1 "$@" -q \
  sh -c 'IFS= read -r first || [ -n "$first" ] || exit 0
{ printf "%s\n" "$first"; cat; } | "$0" "$@"' \
  "${WPGCONV:-wpgconv}" convert --out-dir "$out" --skip-existing \
  --report "$out.report.{#}.jsonl" --files-from -
