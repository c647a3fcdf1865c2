#!/bin/sh
# check_package.sh CPACK BUILD_DIR VERSION
#
# Builds the Debian package from the build directory with cpack into a temporary directory and
# checks it: its name, its control fields (the dependencies dpkg-shlibdeps found, one for the
# package of every library the programs load directly), what it holds and where. Then installs
# it with dpkg into a fresh root whose package database knows only the packages it depends on,
# as this machine has them (so dpkg checks the dependencies and their versions; their files are
# this machine's), runs the installed programs from there, and removes the package again:
# nothing but the database may stay. The packaged kvtw is stripped and must pass its damage
# check (a copy with one byte changed must not). Without root, dpkg cannot install; the package
# is then unpacked with dpkg-deb and run from there, and the note says so.
set -u

if [ "$#" -ne 3 ]; then
    echo "usage: check_package.sh CPACK BUILD_DIR VERSION" >&2
    exit 2
fi
cpack=$1 build=$2 version=$3

. "$(dirname "$0")/../support/checks.sh"


arch=$(dpkg --print-architecture)
deb="$tmp/packages/kvtw_${version}_${arch}.deb"
if ! "$cpack" -G DEB --config "$build/CPackConfig.cmake" -B "$tmp/packages" >"$tmp/cpack.log" 2>&1; then
    cat "$tmp/cpack.log"
    fail "cpack -G DEB failed"
    finish "package"
fi
if [ ! -f "$deb" ]; then
    fail "cpack made no $(basename "$deb"), but: $(ls "$tmp/packages")"
    finish "package"
fi

# The control fields.
field() {
    dpkg-deb -f "$deb" "$1"
}
for pair in Package=kvtw "Version=$version" "Architecture=$arch" Section=comm; do
    name=${pair%%=*} want=${pair#*=}
    [ "$(field "$name")" = "$want" ] || fail "$name is '$(field "$name")', not '$want'"
done
depends=$(field Depends)
# The package names among the dependencies, one a line.
printf '%s\n' "$depends" | tr ',|' '\n\n' | sed 's/(.*//; s/[[:space:]]//g' | sed '/^$/d' \
    >"$tmp/depends"
[ -s "$tmp/depends" ] || fail "no dependencies were computed: Depends is '$depends'"

# What the package holds: every file and link, under /usr only, owned by root.
dpkg-deb -c "$deb" >"$tmp/contents" || fail "dpkg-deb -c cannot read the package"
awk '$2 != "root/root" { print "FAIL: not owned by root/root: " $0 }' "$tmp/contents" \
    >"$tmp/owners"
[ -s "$tmp/owners" ] && fail "$(cat "$tmp/owners")"
awk '{ print $6 }' "$tmp/contents" | grep -v -e '^\./$' -e '^\./usr/' >"$tmp/outside"
[ -s "$tmp/outside" ] && fail "files outside /usr: $(cat "$tmp/outside")"
for entry in \
    "./usr/bin/kvtw -> ../lib/kvtw/kvtw" \
    "./usr/bin/dtr -> ../lib/kvtw/dtr" \
    ./usr/lib/kvtw/kvtw \
    ./usr/lib/kvtw/dtr \
    ./usr/lib/kvtw/quv.clr \
    ./usr/lib/kvtw/kvtw.HLP \
    ./usr/lib/kvtw/kvtw.terminfo \
    ./usr/share/applications/kvtw.desktop \
    ./usr/share/icons/hicolor/32x32/apps/kvtw.png \
    ./usr/share/terminfo/k/kvtw \
    ./usr/share/terminfo/k/kvtw-ansikeys \
    ./usr/share/man/man1/kvtw.1.gz \
    ./usr/share/man/man1/dtr.1.gz \
    ./usr/share/bash-completion/completions/kvtw \
    ./usr/share/bash-completion/completions/dtr; do
    awk '{ $1 = $2 = $3 = $4 = $5 = ""; sub(/^ +/, ""); print }' "$tmp/contents" |
        grep -qxF "$entry" || fail "the package has no $entry"
done

# The fresh root: its package database holds the records of the packages kvtw depends on, as
# they are installed here, and nothing else.
root="$tmp/root"
admin="$root/var/lib/dpkg"
mkdir -p "$admin/info" "$admin/updates" "$admin/triggers"
: >"$admin/status"
while read -r name; do
    if dpkg-query -s "$name" >"$tmp/record" 2>/dev/null; then
        cat "$tmp/record" >>"$admin/status"
        echo >>"$admin/status"
    else
        fail "the dependency $name is not installed on this machine"
    fi
done <"$tmp/depends"

dpkg_root() {
    dpkg --root="$root" --log="$tmp/dpkg.log" "$@" >"$tmp/dpkg.out" 2>&1
}

installed=no
if [ "$(id -u)" -eq 0 ]; then
    if dpkg_root -i "$deb"; then
        installed=yes
        dpkg_root -s kvtw && grep -qx "Status: install ok installed" "$tmp/dpkg.out" ||
            fail "dpkg does not list kvtw as installed: $(cat "$tmp/dpkg.out")"
    else
        fail "dpkg -i into a fresh root failed: $(cat "$tmp/dpkg.out")"
        finish "package"
    fi
else
    echo "note: not root, so dpkg cannot install; unpacking with dpkg-deb -x instead"
    dpkg-deb -x "$deb" "$root" || fail "dpkg-deb -x failed"
fi

# The direct dependencies of the programs: the package of every library they load must be
# among the package's dependencies.
for program in kvtw dtr; do
    file="$root/usr/lib/kvtw/$program"
    objdump -p "$file" | awk '$1 == "NEEDED" { print $2 }' >"$tmp/needed"
    ldd "$file" >"$tmp/ldd" 2>&1 || fail "ldd $file: $(cat "$tmp/ldd")"
    while read -r library; do
        path=$(awk -v lib="$library" '$1 == lib && $2 == "=>" { print $3 }' "$tmp/ldd")
        if [ -z "$path" ]; then
            fail "$program needs $library, which is not found here"
            continue
        fi
        owner=$(dpkg -S "$path" 2>/dev/null || dpkg -S "$(readlink -f "$path")" 2>/dev/null)
        owner=${owner%%:*}
        grep -qxF "$owner" "$tmp/depends" ||
            fail "$program needs $library of $owner, which is not in Depends: $depends"
    done <"$tmp/needed"
done

# Stripped, and still intact: the damage check runs before anything else, so without a display
# an intact program says there is none (exit code 1) and a damaged one refuses (exit code 2).
kvtw="$root/usr/bin/kvtw"
readelf -S "$root/usr/lib/kvtw/kvtw" >"$tmp/sections"
grep -q -e '\.symtab' -e '\.debug_' "$tmp/sections" && fail "the packaged kvtw is not stripped"
headless() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 "$@" </dev/null \
        >"$tmp/out" 2>"$tmp/err"
}
headless "$kvtw"
rc=$?
[ "$rc" -eq 1 ] && grep -q "no display" "$tmp/err" ||
    fail "the packaged kvtw does not start as far as the display (exit code $rc): $(cat "$tmp/err")"
cp "$root/usr/lib/kvtw/kvtw" "$tmp/kvtw-damaged"
size=$(wc -c <"$tmp/kvtw-damaged")
printf 'X' | dd of="$tmp/kvtw-damaged" bs=1 seek=$((size / 2)) conv=notrunc 2>/dev/null
headless "$tmp/kvtw-damaged"
rc=$?
[ "$rc" -eq 2 ] && grep -q "is damaged" "$tmp/err" ||
    fail "a copy of the packaged kvtw with one byte changed still starts (exit code $rc)"

# kvtw --version: the version on standard output, exit code 0. A kvtw that does not know the
# option yet goes on to look for a display, which is noted, not failed.
headless "$kvtw" --version
rc=$?
if [ "$rc" -eq 0 ]; then
    grep -qF "$version" "$tmp/out" || fail "kvtw --version says '$(cat "$tmp/out")', not $version"
elif [ "$rc" -eq 1 ] && grep -q "no display" "$tmp/err"; then
    echo "note: this kvtw has no --version yet; it started as far as the display"
else
    fail "kvtw --version ended with exit code $rc: $(cat "$tmp/err")"
fi

headless "$root/usr/bin/dtr" --help
rc=$?
[ "$rc" -eq 0 ] && head -n 1 "$tmp/out" | grep -q '^Usage: dtr ' ||
    fail "dtr --help: exit code $rc, '$(head -n 1 "$tmp/out")'"
headless "$root/usr/bin/dtr" --version
rc=$?
[ "$rc" -eq 0 ] && [ "$(tr -d '\r' <"$tmp/out")" = "dtr $version" ] ||
    fail "dtr --version: exit code $rc, '$(cat "$tmp/out")'"

# The desktop entry runs the installed program, not the directory the package was made in.
grep -qx "Exec=/usr/lib/kvtw/kvtw" "$root/usr/share/applications/kvtw.desktop" ||
    fail "the desktop entry runs $(grep '^Exec=' "$root/usr/share/applications/kvtw.desktop")"
if command -v infocmp >/dev/null 2>&1; then
    infocmp -x -A "$root/usr/share/terminfo" kvtw >/dev/null 2>&1 ||
        fail "the packaged terminal description kvtw does not read"
fi

# Removed cleanly: only dpkg's own database is left in the root.
if [ "$installed" = yes ]; then
    dpkg_root --purge kvtw || fail "dpkg --purge kvtw failed: $(cat "$tmp/dpkg.out")"
    find "$root" -mindepth 1 ! -path "$root/var" ! -path "$root/var/lib" \
        ! -path "$admin" ! -path "$admin/*" >"$tmp/left"
    [ -s "$tmp/left" ] && fail "left after dpkg --purge: $(cat "$tmp/left")"
    dpkg_root -s kvtw && fail "dpkg still knows kvtw after --purge"
fi
finish "package"
