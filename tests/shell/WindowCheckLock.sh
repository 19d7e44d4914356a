#!/usr/bin/env bash
# The window check does not start while another check holds its lock: after its
# bound it says so and ends with 1 before it starts or cleans up anything, for the
# games and the folder it would end may be the other check's.
set -u
root=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# This shell holds the lock, as a running check's driver does.
exec 9>"$tmp/kdx-window-check.lock"
flock 9 || exit 1
said=$(cd "$tmp" && TMPDIR=$tmp WINDOW_CHECK_LOCK_WAIT=1 "$root/scripts/window-check" placement 2>&1)
rc=$?
echo "$said"
[ "$rc" -eq 1 ] || { echo "ended with $rc, not 1"; exit 1; }
case $said in
  *"still holds the lock"*"not started"*) ;;
  *) echo "no word that the check did not start"; exit 1 ;;
esac
