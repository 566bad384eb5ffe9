# Runs named stages (shell functions) in order, times each (wall clock, and the CPU its processes
# used), and prints the times at the end, also when a stage fails (the run then stops there and fails).
# Usage: . scripts/stages.sh; run_stages NAME...

stage_times=()

# Sets children_cpu to the CPU seconds (user and system) used so far by the shell's finished
# children, a whole number. It runs `times` in this shell: in a command substitution, `times`
# would count the subshell's own children.
children_cpu=0
count_children_cpu() {
  local user system record
  record=$(mktemp)
  times >"$record"
  { read -r _; read -r user system; } <"$record"
  rm -f "$record"
  children_cpu=$(awk -v u="$user" -v s="$system" 'function secs(t, parts) { split(t, parts, "m"); return parts[1] * 60 + parts[2] }
    BEGIN { printf "%d\n", secs(u) + secs(s) }')
}

print_stage_times() {
  local status=$1 line total=0 total_cpu=0 stage wall cpu result
  echo
  echo "Stage times (wall, CPU):"
  for line in "${stage_times[@]}"; do
    read -r stage wall cpu result <<<"$line"
    printf '  %-18s %5ds %6ds  %s\n' "$stage" "$wall" "$cpu" "$result"
    total=$((total + wall))
    total_cpu=$((total_cpu + cpu))
  done
  printf '  %-18s %5ds %6ds  (%dm%02ds)\n' total "$total" "$total_cpu" $((total / 60)) $((total % 60))
  return "$status"
}

run_stages() {
  local stage started cpu_before status result
  for stage in "$@"; do
    echo "=== $stage"
    started=$SECONDS
    count_children_cpu
    cpu_before=$children_cpu
    # In a subshell of its own, so that `set -e` holds inside the stage: a stage run as the left
    # side of `||` would run on past a failing command.
    set +e
    (set -e; "$stage")
    status=$?
    set -e
    result=ok
    [ "$status" = 0 ] || result=FAILED
    count_children_cpu
    stage_times+=("$stage $((SECONDS - started)) $((children_cpu - cpu_before)) $result")
    if [ "$status" != 0 ]; then
      print_stage_times "$status"
      return
    fi
  done
  print_stage_times 0
}
