# Sourced by the Wine test scripts: one check helper and its counts.
# check DESCRIPTION CONDITION...: runs CONDITION, counts a pass or a failure
# and says FAIL (and, with check_report_passes=1, ok) with the description.
failures=0
passes=0
check_report_passes=${check_report_passes:-0}
check() {
  local what=$1
  shift
  if "$@"; then
    passes=$((passes + 1))
    if [ "$check_report_passes" = 1 ]; then echo "ok: $what"; fi
  else
    failures=$((failures + 1))
    echo "FAIL: $what"
  fi
}
