#!/bin/sh
# check_install.sh CMAKE BUILD_DIR PROGRAM_DIR BIN_DIR DATA_DIR KVTW MAP_FILE HELP_FILE ICON
#                  TERMINFO_FILE
#
# Installs the build twice into a fresh temporary directory, once with --prefix (a prefix with a
# blank in it, which the desktop entry must quote) and once staged under DESTDIR, and checks
# what lands where: the program directory with kvtw byte for byte as built (its checksum trailer
# intact), the bin links, the icon, the desktop entry and the terminal description (its source
# beside the program, compiled under share/terminfo when tic is here). A third install, with
# no tic to be found, must still succeed and say why nothing was compiled. A fourth, with
# --strip, must give a stripped kvtw that still passes its damage check. The directories are
# the install directories as configured, relative to the prefix or absolute.
set -u

if [ "$#" -ne 10 ]; then
    echo "usage: check_install.sh CMAKE BUILD_DIR PROGRAM_DIR BIN_DIR DATA_DIR KVTW MAP_FILE" \
        "HELP_FILE ICON TERMINFO_FILE" >&2
    exit 2
fi
cmake=$1 build=$2 program_dir=$3 bin_dir=$4 data_dir=$5
built_kvtw=$6 built_map=$7 built_help=$8 built_icon=$9 built_terminfo=${10}

. "$(dirname "$0")/../support/checks.sh"

# The installed path of an install directory: absolute as it is, else under the prefix.
installed() {
    case $1 in
    /*) printf '%s\n' "$1" ;;
    *) printf '%s\n' "$2/$1" ;;
    esac
}

# The same file: installed as a byte-identical copy of the built one.
same() {
    cmp -s "$1" "$2" || fail "$2 differs from the built $1"
}

# check ROOT PREFIX: the layout one install wrote under ROOT (DESTDIR, or "") for PREFIX.
check() {
    root=$1 prefix=$2
    program=$(installed "$program_dir" "$prefix")
    bin=$(installed "$bin_dir" "$prefix")
    data=$(installed "$data_dir" "$prefix")

    for name in kvtw dtr quv.clr kvtw.HLP kvtw.terminfo; do
        [ -f "$root$program/$name" ] || fail "no $name in the program directory $root$program"
    done
    for name in kvtw dtr; do
        [ -x "$root$program/$name" ] || fail "$root$program/$name is not executable"
    done
    same "$built_kvtw" "$root$program/kvtw"
    same "$built_map" "$root$program/quv.clr"
    same "$built_help" "$root$program/kvtw.HLP"
    same "$built_terminfo" "$root$program/kvtw.terminfo"

    # The compiled terminal descriptions, readable by infocmp from the installed directory.
    if command -v tic >/dev/null 2>&1; then
        for name in kvtw kvtw-ansikeys; do
            infocmp -x -A "$root$data/terminfo" "$name" >/dev/null 2>"$tmp/infocmp.log" ||
                fail "no compiled $name under $root$data/terminfo: $(cat "$tmp/infocmp.log")"
        done
    fi

    # bin/kvtw and bin/dtr: relative links that resolve to the programs themselves.
    for name in kvtw dtr; do
        link="$root$bin/$name"
        if [ ! -L "$link" ]; then
            fail "$link is not a symbolic link"
            continue
        fi
        case $(readlink "$link") in
        /*) fail "$link is an absolute link: $(readlink "$link")" ;;
        esac
        [ "$(readlink -f "$link")" = "$(readlink -f "$root$program/$name")" ] ||
            fail "$link does not lead to $root$program/$name"
    done

    # The icon: a PNG of 32 x 32 pixels, 8-bit RGBA (colour type 6), so it can be transparent.
    icon="$root$data/icons/hicolor/32x32/apps/kvtw.png"
    header=$(od -An -tx1 -N26 "$icon" 2>/dev/null | tr -s ' \n' '  ' | sed 's/^ //; s/ $//')
    [ "$header" = "89 50 4e 47 0d 0a 1a 0a 00 00 00 0d 49 48 44 52 00 00 00 20 00 00 00 20 08 06" ] ||
        fail "$icon is not a 32 x 32 RGBA PNG (header: $header)"
    same "$built_icon" "$icon"

    # The desktop entry: its Exec names the installed kvtw, without DESTDIR.
    entry="$root$data/applications/kvtw.desktop"
    if [ ! -f "$entry" ]; then
        fail "no desktop entry $entry"
        return
    fi
    for line in '[Desktop Entry]' Type=Application Name=KVTW Icon=kvtw Terminal=false; do
        grep -qxF "$line" "$entry" || fail "$entry has no line $line"
    done
    exec_lines=$(grep -c '^Exec=' "$entry")
    [ "$exec_lines" = 1 ] || fail "$entry has $exec_lines Exec lines"
    runs=$(sed -n 's/^Exec=//p' "$entry" | sed 's/^"\(.*\)"$/\1/')
    [ "$runs" = "$program/kvtw" ] || fail "$entry runs '$runs', not $program/kvtw"
    if [ ! -f "$root$runs" ] || [ ! -x "$root$runs" ]; then
        fail "$entry runs $runs, which is not an executable file"
    fi
    if command -v desktop-file-validate >/dev/null 2>&1; then
        desktop-file-validate "$entry" >"$tmp/validate.log" 2>&1 ||
            fail "desktop-file-validate rejects $entry: $(cat "$tmp/validate.log")"
    fi
}

# run_install ROOT PREFIX: cmake --install into PREFIX, staged under ROOT when it is not "".
run_install() {
    if [ -n "$1" ]; then
        DESTDIR=$1 "$cmake" --install "$build" --prefix "$2" >"$tmp/install.log" 2>&1
    else
        "$cmake" --install "$build" --prefix "$2" >"$tmp/install.log" 2>&1
    fi || {
        cat "$tmp/install.log"
        fail "cmake --install ${1:+DESTDIR=$1 }--prefix $2 failed"
        return 1
    }
}

# An absolute install directory would put files outside the temporary directory when not
# staged, so then only the staged install runs.
case "/$program_dir:/$bin_dir:/$data_dir" in
//* | *://*) echo "note: an install directory is absolute; checking the staged install only" ;;
*)
    prefix="$tmp/my prefix"
    run_install "" "$prefix" && check "" "$prefix"
    ;;
esac

run_install "$tmp/stage" /usr/local && check "$tmp/stage" /usr/local

# Without tic the install goes on: the source is installed, nothing compiled, and it says so.
export KVTW_TIC="$tmp/no-such-tic"
run_install "$tmp/notic" /usr/local
unset KVTW_TIC
[ -f "$tmp/notic$(installed "$program_dir" /usr/local)/kvtw.terminfo" ] ||
    fail "an install without tic left out kvtw.terminfo"
[ -e "$tmp/notic$(installed "$data_dir" /usr/local)/terminfo" ] &&
    fail "an install without tic made $(installed "$data_dir" /usr/local)/terminfo"
grep -q "tic not found" "$tmp/install.log" || fail "an install without tic does not say so"

# A stripped install (--strip): kvtw is smaller than built, has no symbols, and still passes its
# damage check, which runs before anything else: without a display an intact program says there
# is none (exit code 1), a damaged one refuses (exit code 2).
if DESTDIR="$tmp/strip" "$cmake" --install "$build" --prefix /usr/local --strip \
    >"$tmp/install.log" 2>&1; then
    stripped="$tmp/strip$(installed "$program_dir" /usr/local)/kvtw"
    [ "$(wc -c <"$stripped")" -lt "$(wc -c <"$built_kvtw")" ] ||
        fail "kvtw installed with --strip is not smaller than built"
    if command -v readelf >/dev/null 2>&1; then
        readelf -S "$stripped" | grep -q '\.symtab' && fail "kvtw installed with --strip has symbols"
    fi
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$stripped" </dev/null \
        >/dev/null 2>"$tmp/start.log"
    rc=$?
    [ "$rc" -eq 1 ] && grep -q "no display" "$tmp/start.log" ||
        fail "kvtw installed with --strip fails at start (exit code $rc): $(cat "$tmp/start.log")"
else
    cat "$tmp/install.log"
    fail "cmake --install --strip failed"
fi

finish "install layout"
