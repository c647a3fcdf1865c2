# What the shell check scripts share, sourced at their start: a temporary directory, $tmp,
# removed however the script ends, and the failures counted: fail says one, finish ends the
# script with the count (exit 1) or with what was checked (exit 0).
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT
trap 'exit 1' HUP INT PIPE TERM
failures=0

fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# finish WHAT: "WHAT as expected" when nothing failed.
finish() {
    if [ "$failures" -ne 0 ]; then
        echo "$failures check(s) failed"
        exit 1
    fi
    echo "$1 as expected"
    exit 0
}
