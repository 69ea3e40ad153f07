#!/bin/bash
# Runs the tests that need a real server (RealShare*, RealShareWindow*) against an sftp
# server on 127.0.0.1 with gvfs and sshfs as a throw-away user, a Samba share where
# smbd is installed, and a server that accepts and never answers. Exits 77 (skipped)
# where the packages are missing or the machine cannot set them up.
# Usage: realshare.sh BUILD_DIR
set -uo pipefail
build=$(cd "$1" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
setup=$here/share-setup.sh

skip() { echo "SKIPPED: $*" >&2; exit 77; }
for tool in /usr/sbin/sshd gio /usr/libexec/gvfsd /usr/libexec/gvfsd-fuse sshfs fusermount3 \
            dbus-daemon setpriv python3 ssh-keygen; do
    command -v "$tool" >/dev/null 2>&1 || skip "$tool is missing (openssh-server gvfs gvfs-backends gvfs-fuse sshfs fuse3 dbus-daemon)"
done
[ "$(id -u)" = 0 ] || skip "the server and its throw-away user need root"
[ -c /dev/fuse ] || skip "no /dev/fuse"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
export F=$(mktemp -d /tmp/tobrin-realshare.XXXXXX)
export TUSER=tobrinrt SSH_PORT=$(free_port) PROXY_PORT=$(free_port)
chmod 755 "$F"
silent_pid=
cleanup() {
    [ -n "$silent_pid" ] && kill "$silent_pid" 2>/dev/null
    timeout 120 "$setup" down --purge >/dev/null 2>&1
}
trap cleanup EXIT

timeout 60 "$setup" up >"$F/setup.log" 2>&1 || { cat "$F/setup.log" >&2; skip "the sftp server and gvfs could not be set up"; }
timeout 60 "$setup" data >/dev/null
sshfs_dir=$(timeout 30 "$setup" sshfs) || skip "sshfs could not mount"
smb=
if [ -x /usr/sbin/smbd ] && ! ss -ltn | grep -q '127.0.0.1:445 '; then
    timeout 30 "$setup" smb >/dev/null 2>&1 && smb=127.0.0.1
fi
# A server that takes the connection and never says a word.
silent_port=$(free_port)
python3 -c '
import socket, sys, time
l = socket.socket(); l.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
l.bind(("127.0.0.1", int(sys.argv[1]))); l.listen(16); held = []
while True:
    c, _ = l.accept(); held.append(c)
' "$silent_port" &
silent_pid=$!

# The window's test runs on a real X server where there is one (Xvfb and openbox).
window_env=(QT_QPA_PLATFORM=offscreen)
if command -v Xvfb >/dev/null 2>&1 && command -v openbox >/dev/null 2>&1 &&
   timeout 30 "$setup" x >/dev/null 2>&1; then
    window_env=()
    echo "window tests on Xvfb :$(head -n1 "$F/disp")" >&2
fi

export_vars=(TOBRIN_REAL_SFTP="sftp://$TUSER@127.0.0.1:$SSH_PORT" TOBRIN_REAL_SRV="$F/srv"
             TOBRIN_REAL_RUNTIME="$F/run" TOBRIN_REAL_SSHFS="$sshfs_dir"
             TOBRIN_REAL_SILENT="sftp://127.0.0.1:$silent_port" TOBRIN_REAL_SMB="$smb"
             ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1)
rc=0
timeout 300 "$setup" run env "${export_vars[@]}" QT_QPA_PLATFORM=offscreen "$build/tests/test_platform" \
    --gtest_filter='RealShare*' --gtest_brief=1 || rc=1
timeout 300 "$setup" run env "${export_vars[@]}" "${window_env[@]}" "$build/tests/test_explorer" \
    --gtest_filter='RealShare*' --gtest_brief=1 || rc=1
exit $rc
