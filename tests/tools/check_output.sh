#!/usr/bin/env bash
# Runs one command and compares what it did with what is expected:
#   check_output.sh [--status N] [--stdout FILE | --stdout-text TEXT] [--stderr FILE | --stderr-text TEXT]
#                   [--file WRITTEN EXPECTED]... [--cd DIR] -- COMMAND [ARGS...]
# The exit status must be N (0 by default). A stream with no expectation must stay empty; a TEXT
# is the whole stream without its last line break. --file compares a file the command wrote with
# an expected file (WRITTEN is removed first, its folder made). --cd runs the command in DIR, made when missing.
set -u
status=0
expected_out=
expected_err=
files=()
dir=
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
while [ $# -gt 0 ]; do
  case "$1" in
    --status) status=$2; shift 2 ;;
    --stdout) expected_out=$2; shift 2 ;;
    --stdout-text) printf '%s\n' "$2" > "$work/stdout.expected"; expected_out=$work/stdout.expected; shift 2 ;;
    --stderr) expected_err=$2; shift 2 ;;
    --stderr-text) printf '%s\n' "$2" > "$work/stderr.expected"; expected_err=$work/stderr.expected; shift 2 ;;
    --file) files+=("$2" "$3"); rm -f "$2"; mkdir -p "$(dirname "$2")"; shift 3 ;;
    --cd) dir=$2; shift 2 ;;
    --) shift; break ;;
    *) echo "check_output.sh: unknown argument '$1'" >&2; exit 2 ;;
  esac
done
[ -n "$expected_out" ] || { : > "$work/stdout.none"; expected_out=$work/stdout.none; }
[ -n "$expected_err" ] || { : > "$work/stderr.none"; expected_err=$work/stderr.none; }
if [ -n "$dir" ]; then mkdir -p "$dir" && cd "$dir" || exit 2; fi

"$@" > "$work/stdout" 2> "$work/stderr"
actual=$?
failed=0
if [ "$actual" != "$status" ]; then
  echo "exit status $actual, expected $status"
  failed=1
fi
diff -u --label expected --label stdout "$expected_out" "$work/stdout" || failed=1
diff -u --label expected --label stderr "$expected_err" "$work/stderr" || failed=1
for ((i = 0; i < ${#files[@]}; i += 2)); do
  diff -u --label "${files[i+1]}" --label "${files[i]}" "${files[i+1]}" "${files[i]}" || failed=1
done
exit $failed
