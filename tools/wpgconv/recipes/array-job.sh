#!/bin/sh
# One task of a cluster array job converting a list of WPG files: task I of N converts every
# N-th line of the list, starting at line I + 1, into OUTDIR, and writes its own report. Shown
# for Slurm (sbatch --array=0-15 array-job.sh files.txt out); other schedulers name the task
# differently (PBS_ARRAY_INDEX, SGE_TASK_ID counting from 1, LSB_JOBINDEX): set TASK_ID and
# TASK_COUNT from them. Every task must see the inputs and OUTDIR at the same paths.
#
#SBATCH --job-name=wpgconv
#SBATCH --array=0-15
#SBATCH --cpus-per-task=4
#
# The reports land beside OUTDIR as OUTDIR.report.<task>.jsonl; a task that is stopped is
# resumed by running it again (--skip-existing). WPGCONV names the program (default wpgconv).
set -eu
list=$1
out=$2
task=${TASK_ID:-${SLURM_ARRAY_TASK_ID:?no task id}}
tasks=${TASK_COUNT:-${SLURM_ARRAY_TASK_COUNT:?no task count}}
awk -v n="$tasks" -v i="$task" '(NR - 1) % n == i' "$list" |
  "${WPGCONV:-wpgconv}" convert --out-dir "$out" --skip-existing \
    --jobs "${SLURM_CPUS_PER_TASK:-1}" --report "$out.report.$task.jsonl" --files-from -
