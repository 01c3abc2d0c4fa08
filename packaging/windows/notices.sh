#!/usr/bin/env bash
# Prints the notices of the third-party code linked into the Windows program: it is linked
# statically, so the compiler's runtime (its C++ and support libraries, the C runtime start-up
# code and the threads library) is part of every copy, and their licences ask for their
# notices to go with it. The notices are the Debian copyright files of the packages that
# hold those libraries, found from the compiler the Windows build uses.
set -euo pipefail

compiler=x86_64-w64-mingw32-g++-posix
libraries=(libstdc++.a libgcc.a libgcc_eh.a libwinpthread.a crt2.o)

packages=()
for library in "${libraries[@]}"; do
    file="$("$compiler" -print-file-name="$library")"
    [ -e "$file" ] || { echo "notices.sh: $library not found by $compiler" >&2; exit 1; }
    package="$(dpkg -S "$(realpath "$file")" | head -n 1 | cut -d: -f1)"
    packages+=("$package")
done
mapfile -t packages < <(printf '%s\n' "${packages[@]}" | sort -u)

cat <<'HEAD'
ZELVO Light - licenties van derden

ZELVO Light zelf valt onder de EUPL-1.2 (zie LICENTIE.txt). Het Windows-programma bevat
ook code van derden die mee in het programma is gebouwd: de runtime van de compiler
(GCC: libstdc++ en libgcc, onder de GPL met de GCC Runtime Library Exception) en van
mingw-w64 (de opstartcode van de C-runtime en winpthreads). Hieronder staan hun licenties
en auteursrechtvermeldingen, zoals Debian ze meelevert.
HEAD
for package in "${packages[@]}"; do
    copyright="/usr/share/doc/$package/copyright"
    [ -s "$copyright" ] || { echo "notices.sh: $copyright missing" >&2; exit 1; }
    printf '\n\n==============================================================================\n'
    printf '%s\n' "$package"
    printf '==============================================================================\n\n'
    cat "$copyright"
done
