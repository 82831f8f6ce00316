#!/usr/bin/env bash
# Builds the two Debian packages and checks them: the files each must hold
# (dpkg-deb --contents), lintian without errors (when installed), and the
# systemd unit accepted by systemd-analyze verify.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ZELTA_BUILD_DIR:-$root/build}
bash "$root/scripts/build.sh" >/dev/null
start=$(date +%s)
cmake --build "$build" --target package -j "${ZELTA_JOBS:-$(nproc)}" >/dev/null
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
client=$build/zelta-client_${version}_amd64.deb
server=$build/zelta-appserver_${version}_amd64.deb
failed=0
expect() {
  local deb=$1; shift
  local listing
  listing=$(dpkg-deb --contents "$deb" | awk '{print $6}')
  for f in "$@"; do
    if ! grep -qx "./$f" <<<"$listing"; then
      echo "check-packages.sh: $(basename "$deb") lacks $f" >&2
      failed=1
    fi
  done
}
expect "$client" usr/bin/zelta-host usr/lib/zelta-client/zelta-host usr/lib/zelta-client/libDArOzoru.so \
  usr/lib/zelta-client/libzelta_rpc_proto.so usr/lib/zelta-client/libZOpDReport.so \
  usr/share/applications/zelta-host.desktop usr/share/icons/hicolor/scalable/apps/zelta.svg \
  usr/share/doc/zelta-client/copyright
expect "$server" usr/sbin/zelta-appserver usr/lib/zelta-appserver/libzelta_rpc_proto.so \
  usr/lib/systemd/system/zelta-appserver.service etc/zelta/appserver.ini usr/share/doc/zelta-appserver/copyright
if dpkg-deb --contents "$server" | grep -q 'appserver\.password'; then
  echo "check-packages.sh: the password file must be made on the machine, not shipped" >&2
  failed=1
fi
if command -v lintian >/dev/null; then
  if lintian --tag-display-limit 0 "$client" "$server" 2>/dev/null | grep '^E:'; then
    failed=1
  fi
else
  echo "check-packages.sh: lintian is not installed; apt-get install lintian to check the packages" >&2
fi
unit=$(mktemp -d)
trap 'rm -rf "$unit"' EXIT
dpkg-deb -x "$server" "$unit/root"
# The unit names the installed program; here it points at the extracted one.
sed "s|/usr/sbin/zelta-appserver|$unit/root/usr/sbin/zelta-appserver|" \
  "$unit/root/usr/lib/systemd/system/zelta-appserver.service" >"$unit/zelta-appserver.service"
systemd-analyze verify "$unit/zelta-appserver.service" || failed=1
echo "check-packages.sh: packages built and checked in $(( $(date +%s) - start )) s"
exit $failed
