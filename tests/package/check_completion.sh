#!/usr/bin/env bash
# check_completion.sh COMPLETION_DIR
#
# The bash completion of kvtw and dtr, loaded in a plain bash (no bash-completion package
# needed): a table of command lines, the word being completed last, and the words offered.
set -u

if [ "$#" -ne 1 ]; then
    echo "usage: check_completion.sh COMPLETION_DIR" >&2
    exit 2
fi
dir=$1
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# shellcheck source=/dev/null
source "$dir/kvtw" || fail "bash cannot load $dir/kvtw"
# shellcheck source=/dev/null
source "$dir/dtr" || fail "bash cannot load $dir/dtr"
[[ $(complete -p kvtw 2>/dev/null) == "complete -F _kvtw kvtw" ]] || fail "kvtw is not completed"
[[ $(complete -p dtr 2>/dev/null) == "complete -F _dtr dtr" ]] || fail "dtr is not completed"

# The serial devices this machine has now, as the completion should offer them.
devices=""
for device in /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*; do
    [[ -e $device ]] && devices+=" $device"
done

# offered LINE: what completing the last word of LINE offers, sorted, one blank between. The
# words are split at blanks, and at "=" as bash does; a trailing blank starts an empty word.
offered() {
    local line=$1
    line=${line//=/ = }
    read -r -a COMP_WORDS <<<"$line"
    [[ $1 == *" " || $1 == *= ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    local function
    function=$(complete -p "${COMP_WORDS[0]}" | sed 's/.*-F \([^ ]*\).*/\1/')
    "$function" 2>/dev/null
    printf '%s\n' "${COMPREPLY[@]}" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'
}

sorted() {
    printf '%s\n' "$@" | sed '/^$/d' | sort | tr '\n' ' ' | sed 's/ $//'
}

# line | the words offered
while IFS='|' read -r line want; do
    [[ -z $line ]] && continue
    # shellcheck disable=SC2086
    want=$(sorted $want)
    got=$(offered "$line")
    [[ $got == "$want" ]] || fail "'$line' offers '$got', not '$want'"
done <<EOF_CASES
kvtw --fl|--flow
kvtw --flow |none hw sw
kvtw --flow h|hw
kvtw --flow=|none hw sw
kvtw --flow=s|sw
kvtw --emulation |ansi vt
kvtw --charset |utf-8 latin1 cp437
kvtw --charset u|utf-8
kvtw -b 11|115200
kvtw --baud 9|9600 921600
kvtw --baud=23|230400
kvtw --framing 7|7N1 7E1 7O1 7N2 7E2 7O2
kvtw -d |7 8
kvtw -p |none even odd mark space
kvtw -s |1 2
kvtw --log-|--log-timestamps
kvtw --li|--list
kvtw --no|--no-init
kvtw --v|--version
kvtw --e|--emulation
kvtw -b 115200 --fr|--framing
kvtw --pr|--profile
kvtw tel|telnet://
kvtw ss|ssh://
kvtw --help |$devices
kvtw |$devices
kvtw -b 9600 |$devices
dtr |1 2 3 4 --help --version$devices
dtr --|--help --version
dtr 2 |on off
dtr 2 o|on off
dtr 2 of|off
dtr /dev/ttyUSB0 |on off
dtr 2 on |
dtr --help |
dtr --version |
EOF_CASES

# Files for --log and --profile.
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
touch "$work/board.log" "$work/board.INI"
got=$(offered "kvtw --log $work/board.")
[[ $got == "$work/board.INI $work/board.log" ]] || fail "--log offers '$got'"
got=$(offered "kvtw --profile $work/board.I")
[[ $got == "$work/board.INI" ]] || fail "--profile offers '$got'"

if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed"
    exit 1
fi
echo "completion as expected"
