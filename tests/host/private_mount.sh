#!/bin/sh
# Runs a command with a folder changed for it alone, in a private mount namespace: a small
# disk of its own (to fill it), or a read-only view of itself (which stops root as well).
# Exits 77 (skipped) where the system allows no private mount namespace.
#   private_mount.sh tmpfs SIZE FOLDER COMMAND [ARGUMENTS...]
#   private_mount.sh read-only FOLDER COMMAND [ARGUMENTS...]
if [ -z "$STEPWALKER_IN_PRIVATE_MOUNT" ]; then
  unshare --map-root-user --mount true 2>/dev/null || exit 77
  STEPWALKER_IN_PRIVATE_MOUNT=1 exec unshare --map-root-user --mount "$0" "$@"
fi
case "$1" in
  tmpfs)
    mount -t tmpfs -o "size=$2" tmpfs "$3" || exit 77
    shift 3 ;;
  read-only)
    { mount --bind "$2" "$2" && mount -o remount,bind,ro "$2"; } || exit 77
    shift 2 ;;
  *) echo "private_mount.sh: tmpfs or read-only?" >&2; exit 2 ;;
esac
cd "$PWD" || exit 2  # the working folder as seen through the new mount, if it is the one changed
exec "$@"
