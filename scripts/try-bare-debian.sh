#!/usr/bin/env bash
# Tries the README's two commands as a new user would: on a bare Debian 12 root (apt, git and the CA
# certificates, nothing else) holding a clone of this checkout's HEAD. First `scripts/run.sh` on a
# private X display until the pet's overlay window appears (with a font for its Korean labels and
# none of the test tools), then `scripts/test.sh`.
# Not part of CI: it takes some minutes and downloads a few hundred MiB. Needs root and mmdebstrap
# (installed from Debian when missing). Each step's output goes to the work folder; the root is
# removed at the end unless TRY_KEEP=1.
#   scripts/try-bare-debian.sh [work folder, default a new /tmp/velmo-bare.XXXXXX]
# Env: TRY_MIRROR (default http://deb.debian.org), TRY_RUN_WAIT (seconds for the window, default 1800).
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=${1:-$(mktemp -d /tmp/velmo-bare.XXXXXX)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
root=$work/root
mirror=${TRY_MIRROR:-http://deb.debian.org}
say() { echo "try-bare-debian: $*"; }
[ "$(id -u)" -eq 0 ] || { say "needs root (mmdebstrap, chroot)"; exit 1; }
command -v mmdebstrap >/dev/null ||
  { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends mmdebstrap >/dev/null; }
for tool in Xvfb xcompmgr xdotool; do command -v $tool >/dev/null || { say "$tool is missing here (scripts/bootstrap.sh test)"; exit 1; }; done

xvfb="" compositor="" run=""
cleanup() {
  # unshare --fork blocks SIGTERM and SIGINT while it waits; killed, it takes its namespace along.
  [ -z "$run" ] || { kill -KILL "$run" 2>/dev/null; wait "$run" 2>/dev/null; }
  [ -z "$compositor" ] || kill "$compositor" 2>/dev/null
  [ -z "$xvfb" ] || kill "$xvfb" 2>/dev/null
  # The root's mounts live in a namespace that is gone by now; never delete through a mount.
  if [ -z "${TRY_KEEP:-}" ] && [ -d "$root" ]; then
    if findmnt -rn -o TARGET | grep -q "^$root"; then say "$root still has mounts; left in place"
    else rm -rf --one-file-system "$root"; fi
  fi
}
trap cleanup EXIT

# The bare root, with Debian 12's usual sources.
say "making the root in $root"
mmdebstrap --variant=apt --include=git,ca-certificates bookworm "$root" \
  "deb $mirror/debian bookworm main" "deb $mirror/debian bookworm-updates main" \
  "deb $mirror/debian-security bookworm-security main" >"$work/mmdebstrap.log" 2>&1 ||
  { tail -20 "$work/mmdebstrap.log"; exit 1; }
cp /etc/resolv.conf "$root/etc/resolv.conf"

# Registries are reached through a proxy with its own certificate: the root trusts what this machine
# trusts, and so does node in it (which reads only its own store and NODE_EXTRA_CA_CERTS, by
# default this machine's bundle).
inner_env=(HOME=/root LANG=C.UTF-8 PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
cp /etc/ssl/certs/ca-certificates.crt "$root/etc/ssl/certs/host-ca-bundle.crt"
cp "${NODE_EXTRA_CA_CERTS:-/etc/ssl/certs/ca-certificates.crt}" "$root/etc/ssl/certs/host-node-extra-ca.crt"
inner_env+=(SSL_CERT_FILE=/etc/ssl/certs/host-ca-bundle.crt GIT_SSL_CAINFO=/etc/ssl/certs/host-ca-bundle.crt
            NODE_EXTRA_CA_CERTS=/etc/ssl/certs/host-node-extra-ca.crt)
for v in http_proxy https_proxy no_proxy HTTP_PROXY HTTPS_PROXY NO_PROXY; do
  [ -z "${!v:-}" ] || inner_env+=("$v=${!v}")
done

# The checkout's HEAD, as a clone would bring it.
head=$(git -C "$repo" rev-parse HEAD)
git clone -q --no-checkout "$repo" "$root/root/velmo"
git -C "$root/root/velmo" checkout -q --detach "$head"
say "cloned $head ($(git -C "$repo" log -1 --format=%s "$head"))"
git -C "$repo" diff --quiet HEAD || say "note: uncommitted changes in $repo are not in the clone"

# Runs a command in the root, in its own mount and PID namespaces: everything it starts ends with
# it, and its mounts vanish with it. Call it in a subshell: it becomes that process.
in_root() { # extra env... -- command
  local envs=("${inner_env[@]}")
  while [ "$1" != -- ]; do envs+=("$1"); shift; done
  shift
  exec unshare --mount --pid --fork --kill-child -- bash -c '
    set -e
    root=$1; shift
    mount --make-rprivate /
    mount --bind "$root" "$root"  # a mount point, so that unshare -m works in there too
    mount -t proc proc "$root/proc"
    mount --rbind /sys "$root/sys"
    mount --rbind /dev "$root/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$root/tmp"
    exec chroot "$root" env -i "$@"' bash "$root" "${envs[@]}" bash -c "cd /root/velmo && $*"
}

# 1. The run command, on a private X display with a compositing manager (the overlay shows only
# on a composited screen), until the overlay window is there.
exec 5>"$work/display"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb=$!
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
exec 5>&-
display=":$(head -1 "$work/display")"
DISPLAY=$display xcompmgr >"$work/xcompmgr.log" 2>&1 &
compositor=$!
say "scripts/run.sh on display $display (log $work/run.log)"
start=$SECONDS
(in_root "DISPLAY=$display" -- scripts/run.sh) >"$work/run.log" 2>&1 &
run=$!
window=""
while kill -0 "$run" 2>/dev/null && ((SECONDS - start < ${TRY_RUN_WAIT:-1800})); do
  window=$(DISPLAY=$display xdotool search --onlyvisible --name '^Velmo$' 2>/dev/null | head -1) && [ -n "$window" ] && break
  sleep 2
done
run_result="no overlay window"
if [ -n "$window" ]; then
  sleep 3  # a few frames drawn
  DISPLAY=$display /usr/bin/import -window root "$work/run.png" 2>/dev/null || true
  run_result="overlay window $window after $((SECONDS - start)) s"
fi
run_tools=$(chroot "$root" sh -c 'for p in libgtest-dev npm chromium; do dpkg-query -W -f="\${Package} \${Status}\n" $p 2>/dev/null | grep -q "ok installed" && echo -n "$p "; done; true')
# The labels are Korean: the run command brings a font for them.
run_hangul=$(chroot "$root" sh -c 'fc-list :lang=ko family 2>/dev/null | head -1')
kill -KILL "$run" 2>/dev/null; wait "$run" 2>/dev/null || true
run=""
kill "$compositor" "$xvfb" 2>/dev/null; compositor="" xvfb=""
say "run: $run_result; test tools installed by it: ${run_tools:-none}; Korean font: ${run_hangul:-none}"
[ -n "$window" ] || { tail -30 "$work/run.log"; }

# 2. The test command.
say "scripts/test.sh (log $work/test.log)"
start=$SECONDS
set +e
(in_root -- 'node --version; scripts/test.sh') >"$work/test.log" 2>&1
test_status=$?
set -e
node=$(head -1 "$work/test.log")
say "test: exit $test_status after $((SECONDS - start)) s with node $node: $(tail -1 "$work/test.log")"

[ -n "$window" ] && [ -z "$run_tools" ] && [ -n "$run_hangul" ] && [ "$test_status" -eq 0 ]
