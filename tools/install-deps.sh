#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian machine; skips what is there.
# Node: the pinned tools need the Node that package.json's "engines" names. Debian 12's own
# (18.20) is older: then the Node pinned in tools/node comes from the npm registry into
# build/node/, which the Makefile puts first on PATH.
set -euo pipefail
cd "$(dirname "$0")/.."
root="$PWD"

SUDO=""; [ "$(id -u)" -ne 0 ] && SUDO="sudo"
export DEBIAN_FRONTEND=noninteractive
apt_updated=""
apt_install() {
    [ -n "$apt_updated" ] || { $SUDO apt-get update -qq; apt_updated=1; }
    $SUDO apt-get install -y -qq --no-install-recommends "$@"
}

want=(cmake g++ make pkg-config libasio-dev libgtest-dev googletest
      g++-mingw-w64-x86-64-posix chromium wine64 wine
      nginx-light wrk hyperfine xvfb xauth clang clang-format libclang-rt-14-dev curl python3
      fonts-noto-color-emoji nsis lintian desktop-file-utils appstream dpkg-dev zip unzip iproute2 poppler-utils)
# Debian's Node and npm only where there is none: another Node may be installed otherwise.
command -v node >/dev/null || want+=(nodejs)
missing=()
for p in "${want[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
    apt_install "${missing[@]}"
fi

# --- Node ------------------------------------------------------------------------------------
engines="$(sed -n 's/^ *"node": *"\([^"]*\)".*/\1/p' package.json | head -n1)"
# True when the Node given runs and its version lies in the "engines" range (parts like
# ^20.19.0 or >=24 joined by ||).
node_fits() {
    "$1" -e '
        const have = process.versions.node.split(".").map(Number);
        const fits = process.argv[1].split("||").some((part) => {
          const m = /^(\^|>=)(\d+)(?:\.(\d+))?(?:\.(\d+))?$/.exec(part.trim());
          if (!m) throw new Error(`engines: ${part}`);
          const want = [m[2], m[3] || 0, m[4] || 0].map(Number);
          const order = have[0] - want[0] || have[1] - want[1] || have[2] - want[2];
          return order >= 0 && (m[1] === ">=" || have[0] === want[0]);
        });
        process.exit(fits ? 0 : 1);' "$engines" 2>/dev/null
}
needs_node() {
    echo "install-deps: ZELVO Light needs Node $engines (package.json \"engines\"); $1" >&2
    exit 1
}
[ -n "$engines" ] || needs_node "package.json names none"

local_bin="$root/build/node/node_modules/.bin"
if node_fits node; then
    :
elif [ -x "$local_bin/node" ] && node_fits "$local_bin/node" &&
     cmp -s tools/node/package-lock.json build/node/package-lock.json; then
    export PATH="$local_bin:$PATH"
else
    system_node="$(node --version 2>/dev/null || echo none)"
    command -v npm >/dev/null || apt_install npm ||
        needs_node "this machine has $system_node, and npm (to fetch the one in tools/node) would not install"
    mkdir -p build/node
    cp tools/node/package.json tools/node/package-lock.json build/node/
    npm ci --prefix build/node --no-audit --no-fund --loglevel=error ||
        needs_node "this machine has $system_node, and the one in tools/node could not be fetched from the npm registry"
    node_fits "$local_bin/node" || needs_node "the one fetched into build/node does not run here"
    export PATH="$local_bin:$PATH"
    echo "install-deps: Node $(node --version) in build/node (the system's is $system_node)"
fi

# --- npm packages ------------------------------------------------------------------------------
# A Node from nodejs.org trusts its own list of authorities only, Debian's the system's: let
# npm on the fetched one trust what the system trusts (a network's own authority included).
if [ -z "${NODE_EXTRA_CA_CERTS:-}" ] && [ -f /etc/ssl/certs/ca-certificates.crt ]; then
    export NODE_EXTRA_CA_CERTS=/etc/ssl/certs/ca-certificates.crt
fi
# Installed as package-lock.json pins them? npm records what it installed in
# node_modules/.package-lock.json; packages for other platforms are left out there.
installed_as_locked() {
    node -e '
        const fs = require("fs");
        const read = (file) => JSON.parse(fs.readFileSync(file, "utf8")).packages;
        let locked, installed;
        try {
          locked = read("package-lock.json");
          installed = read("node_modules/.package-lock.json");
        } catch {
          process.exit(1);
        }
        const same = (a, b) => a.version === b.version && a.integrity === b.integrity;
        const fits = Object.entries(locked).every(([path, entry]) => path === ""
          || (installed[path] ? same(entry, installed[path]) : entry.optional === true))
          && Object.keys(installed).every((path) => path in locked);
        process.exit(fits ? 0 : 1);' 2>/dev/null
}
if ! installed_as_locked; then
    # A linked node_modules is another checkout's: npm ci would empty it under that one too.
    if [ -L node_modules ]; then
        echo "install-deps: node_modules links to $(readlink -f node_modules), which holds other versions" \
             "than package-lock.json pins: remove the link and run the set-up again" >&2
        exit 1
    fi
    npm ci --no-audit --no-fund
fi
