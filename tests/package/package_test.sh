#!/usr/bin/env bash
# The Debian packages as an administrator gets them: built with cpack from
# the build tree, their control data and files checked (the server package
# without any Qt GUI library, the window in a package of its own), unpacked
# into a fresh root, the unit verified by systemd-analyze, the programs run
# from that root, and the dependencies resolved by apt (simulated install).
#
#   package_test.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; fail "cpack"; }
deb=$(ls "$work"/out/veltrix-monitor_*_*.deb)
gui=$(ls "$work"/out/veltrix-monitor-gui_*_*.deb)
[[ $(basename "$deb") =~ ^veltrix-monitor_[0-9]+\.[0-9]+\.[0-9]+_[a-z0-9]+\.deb$ ]] || fail "package name $(basename "$deb")"

control=$(dpkg-deb -f "$deb")
for dep in libfbclient2 firebird3.0-server-core libqt6core6 adduser; do
  grep -q "^Depends:.*$dep" <<<"$control" || fail "Depends lacks $dep"
done
# A server installs no GUI library.
! grep -qE "^Depends:.*libqt6(gui|widgets)" <<<"$control" || fail "the server package needs Qt GUI libraries"
gui_control=$(dpkg-deb -f "$gui")
for dep in "veltrix-monitor (=" libqt6widgets6; do
  grep -qF "$dep" <<<"$(grep '^Depends:' <<<"$gui_control")" || fail "the window package's Depends lack $dep"
done
[ "$(dpkg-deb -c "$gui" | awk '$1 !~ /^d/ {print $NF}')" = "./usr/bin/veltrix-monitor-gui" ] ||
  fail "the window package holds $(dpkg-deb -c "$gui" | awk '$1 !~ /^d/ {print $NF}')"
dpkg-deb -e "$deb" "$work/control"
[ -x "$work/control/postinst" ] || fail "postinst"
grep -qx /etc/veltrix-monitor/veltrix-monitor.conf "$work/control/conffiles" || fail "conffiles"

# The configuration may hold a password: 0640, and postinst gives it the
# service's group.
conf_mode=$(dpkg-deb -c "$deb" | awk '$NF == "./etc/veltrix-monitor/veltrix-monitor.conf" {print $1}')
[ "$conf_mode" = "-rw-r-----" ] || fail "configuration mode $conf_mode"
grep -q 'chgrp veltrix /etc/veltrix-monitor/veltrix-monitor.conf' "$work/control/postinst" || fail "conf group"

root=$work/root
dpkg -x "$deb" "$root"
expected=(usr/bin/veltrix-monitor usr/bin/qxdbf usr/share/veltrix-monitor/pos.sql
          usr/share/man/man1/qxdbf.1.gz usr/share/bash-completion/completions/qxdbf
          usr/lib/systemd/system/veltrix-monitor.service etc/veltrix-monitor/veltrix-monitor.conf)
for f in "${expected[@]}"; do [ -s "$root/$f" ] || fail "missing $f"; done
for f in usr/bin/veltrix-monitor usr/bin/qxdbf; do [ -x "$root/$f" ] || fail "$f not executable"; done
extra=$(cd "$root" && find . -type f | sed 's|^\./||' | sort | grep -vxF -f <(printf '%s\n' "${expected[@]}") || true)
[ -z "$extra" ] || fail "unexpected files: $extra"

# The configuration names every variable the unit reads.
unit=$root/usr/lib/systemd/system/veltrix-monitor.service
for var in DATA_DIR DATABASE MODE CONFIG_OPTION; do
  grep -q "^$var=" "$root/etc/veltrix-monitor/veltrix-monitor.conf" || fail "conf lacks $var"
  grep -q "\$[{]\?$var" "$unit" || fail "unit does not use $var"
done

# The unit's confinement: no privileges, a read-only system but for the
# data and runtime folders, no home, kernel or control groups, three
# address families, files for the group only.
for setting in NoNewPrivileges=yes ProtectSystem=strict ReadWritePaths= RuntimeDirectory=veltrix-monitor \
  PrivateTmp=yes ProtectHome=yes ProtectKernelTunables=yes ProtectKernelModules=yes ProtectControlGroups=yes \
  "RestrictAddressFamilies=AF_UNIX AF_INET AF_INET6" UMask=0027; do
  grep -q "^$setting" "$unit" || fail "unit lacks $setting"
done
grep -qx 'CapabilityBoundingSet=' "$unit" || fail "unit keeps capabilities"

# systemd checks the unit, with its program where the package put it, and
# rates its exposure (0 to 10, lower is better).
if command -v systemd-analyze >/dev/null; then
  sed "s|/usr/bin/veltrix-monitor|$root/usr/bin/veltrix-monitor|" "$unit" >"$work/veltrix-monitor.service"
  out=$(systemd-analyze verify "$work/veltrix-monitor.service" 2>&1) || fail "systemd-analyze: $out"
  [ -z "$out" ] || fail "systemd-analyze: $out"
  if exposure=$(systemd-analyze security --offline=true "$work/veltrix-monitor.service" 2>/dev/null |
    sed -nE 's/.*Overall exposure level for .*: ([0-9]+\.[0-9]+).*/\1/p'); then
    [ -z "$exposure" ] || awk -v e="$exposure" 'BEGIN { exit !(e <= 3.0) }' || fail "exposure $exposure above 3.0"
  fi
fi

# The programs run from the unpacked root and know their version; the
# server's monitor links no Qt GUI library.
"$root/usr/bin/veltrix-monitor" --version | grep -qE '^veltrix-monitor [0-9]+\.[0-9]+\.[0-9]+$' || fail "monitor --version"
! ldd "$root/usr/bin/veltrix-monitor" | grep -qE 'libQt6(Gui|Widgets)' || fail "the headless monitor links Qt GUI"
dpkg -x "$gui" "$work/gui-root"
"$work/gui-root/usr/bin/veltrix-monitor-gui" --version | grep -qE '^veltrix-monitor [0-9]+\.[0-9]+\.[0-9]+$' ||
  fail "monitor-gui --version"
"$root/usr/bin/qxdbf" --version | grep -qE '^qxdbf [0-9]+\.[0-9]+\.[0-9]+$' || fail "qxdbf --version"
# The manual page is well formed and names the tool.
gzip -dc "$root/usr/share/man/man1/qxdbf.1.gz" | head -1 | grep -q '^\.TH QXDBF 1' || fail "qxdbf.1"
bash -n "$root/usr/share/bash-completion/completions/qxdbf" || fail "qxdbf completion"

# Every dependency is one apt can install (nothing is changed).
if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
  apt-get install -s -q "$deb" "$gui" >"$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install -s"; }
fi
echo "packages ok: $(basename "$deb") $(basename "$gui")"
