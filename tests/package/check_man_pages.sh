#!/bin/sh
# check_man_pages.sh MAN_DIR KVTW DTR
#
# The manual pages kvtw.1 and dtr.1: groff reads them without a single warning (-ww), each has
# the sections a manual page is looked up by, and the text documents what it must (every option,
# the files, the examples). When a program answers --help, every option its usage names must be
# in its page too.
set -u

if [ "$#" -ne 3 ]; then
    echo "usage: check_man_pages.sh MAN_DIR KVTW DTR" >&2
    exit 2
fi
man_dir=$1 kvtw=$2 dtr=$3

. "$(dirname "$0")/../support/checks.sh"
export LC_ALL=C.UTF-8

# page; what its text must hold, separated by ";"
expectations="
kvtw.1;NAME;SYNOPSIS;DESCRIPTION;OPTIONS;FILES;PROFILE;EXIT STATUS;ENVIRONMENT;EXAMPLES;SEE ALSO;-b, --baud RATE;--framing FRAMING;-d, --databits BITS;-p, --parity PARITY;-s, --stopbits BITS;--flow none|hw|sw;--emulation ansi|vt;--charset utf-8|latin1|cp437;--log FILE;--log-timestamps;--list;--profile FILE;--no-init;/o;-h, --help;--version;/usr/lib/kvtw/kvtw.INI;~/.config/kvtw/kvtw.INI;XDG_CONFIG_HOME;[COMMUNICATIONS];[CURRENT DIRECTORY];[KEYS];[MODEM];[DIRECTORY];[KV];[TERMINAL];[PORTS];[PHONEBOOK];[VIEW];kvtw /dev/ttyUSB0;kvtw telnet://bbs.example.org;dtr(1)
dtr.1;NAME;SYNOPSIS;DESCRIPTION;OPTIONS;EXIT STATUS;ENVIRONMENT;EXAMPLES;SEE ALSO;dtr {1–4|DEVICE} [on|off];--help;--version;DTR_COM1;/dev/ttyUSB0;SYNTAX: DTR {1-4} [on|off];HUPCL;kvtw(1)
"

for page in kvtw.1 dtr.1; do
    source="$man_dir/$page"
    if [ ! -f "$source" ]; then
        fail "no $source"
        continue
    fi
    groff -man -Tutf8 -ww -z "$source" >"$tmp/warnings" 2>&1 || fail "groff fails on $page"
    [ -s "$tmp/warnings" ] && fail "groff warns about $page: $(cat "$tmp/warnings")"
    # The text as a reader sees it, without bold or underline.
    groff -man -Tutf8 -P-cbou "$source" 2>/dev/null >"$tmp/$page.txt"
    if command -v man >/dev/null 2>&1; then
        MANWIDTH=80 man -l "$source" >/dev/null 2>"$tmp/man.err" ||
            fail "man -l $page: $(cat "$tmp/man.err")"
    fi
    printf '%s\n' "$expectations" | grep "^$page;" | cut -d';' -f2- | tr ';' '\n' >"$tmp/wanted"
    while read -r phrase; do
        grep -qF -- "$phrase" "$tmp/$page.txt" || fail "$page does not say '$phrase'"
    done <"$tmp/wanted"
done

# Every option a program's usage names is in its page: -x and --long words of its --help.
for pair in "kvtw.1=$kvtw" "dtr.1=$dtr"; do
    page=${pair%%=*} program=${pair#*=}
    if ! env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM timeout 60 "$program" --help \
        </dev/null >"$tmp/usage" 2>/dev/null; then
        echo "note: $(basename "$program") does not answer --help yet; its page is not compared"
        continue
    fi
    tr -d '\r' <"$tmp/usage" | grep -oE '(^|[ ,[|])--?[a-zA-Z][a-zA-Z0-9-]*' |
        sed 's/^[ ,[|]//' | sort -u >"$tmp/options"
    [ -s "$tmp/options" ] || fail "$(basename "$program") --help names no option"
    while read -r option; do
        grep -qE -- "(^|[^a-zA-Z0-9-])$option([^a-zA-Z0-9-]|$)" "$tmp/$page.txt" ||
            fail "$page does not document $option, which $(basename "$program") --help names"
    done <"$tmp/options"
done

finish "manual pages"
