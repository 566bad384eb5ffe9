# Runs named stages (shell functions) in order, times each, and prints the times at the end,
# also when a stage fails (the run then stops there and fails).
# Usage: . scripts/stages.sh; run_stages NAME...

stage_times=()

print_stage_times() {
  local status=$1 line total=0
  echo
  echo "Stage times:"
  for line in "${stage_times[@]}"; do
    printf '  %-18s %5ds  %s\n' ${line}
    total=$((total + $(cut -d' ' -f2 <<<"$line")))
  done
  printf '  %-18s %5ds  (%dm%02ds)\n' total "$total" $((total / 60)) $((total % 60))
  return "$status"
}

run_stages() {
  local stage started status
  for stage in "$@"; do
    echo "=== $stage"
    started=$SECONDS
    # In a subshell of its own, so that `set -e` holds inside the stage: a stage run as the left
    # side of `||` would run on past a failing command.
    set +e
    (set -e; "$stage")
    status=$?
    set -e
    if [ "$status" = 0 ]; then
      stage_times+=("$stage $((SECONDS - started)) ok")
    else
      stage_times+=("$stage $((SECONDS - started)) FAILED")
      print_stage_times "$status"
      return
    fi
  done
  print_stage_times 0
}
