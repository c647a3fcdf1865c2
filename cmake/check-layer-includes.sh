#!/bin/sh
# The compiler launcher of a layer (cmake/Layers.cmake): runs the compile, then looks at every
# file it read, as the compiler's dependency file lists them, and fails the compile when one of
# them breaks the layer rule:
# - a file of the source tree outside the folders the layer may use, however it was reached
#   (a relative include such as "../transfer/TransferState.h" finds it beside the including file,
#   and "link/../transfer/..." through the include root's links);
# - a file of src/ named by a path that climbs with "..": every include is written from the
#   include root ("terminal/AnsiWindow.h"), so that it is plain which layer it reaches. Files
#   the build generates (Qt's moc files) name headers relative to themselves and are let be.
#
# check-layer-includes.sh SOURCE_DIR BINARY_DIR LAYER FOLDERS COMPILER ARGS...
# FOLDERS are those of the layer's include root, separated by ":"; "platform" stands for the
# platform layer's own headers without its subfolders, as in the root.
set -u
set -f # paths are never patterns
source_tree=$1
binary_tree=$2
source_dir=$(realpath "$1")
binary_dir=$(realpath "$2")
layer=$3
folders=$4
shift 4

named=$(mktemp)
resolved=$(mktemp)
own_depfile=""
trap 'rm -f "$named" "$resolved"; [ -z "$own_depfile" ] || rm -f "$own_depfile"' EXIT

# The dependency file the build asks for, or one of our own when it asks for none.
depfile=""
object=""
source=""
previous=""
for argument in "$@"; do
  case $previous in
    -MF) depfile=$argument ;;
    -o) object=$argument ;;
    -c) source=$argument ;;
  esac
  previous=$argument
done
if [ -z "$depfile" ]; then
  own_depfile=$(mktemp)
  depfile=$own_depfile
  set -- "$@" -MD -MF "$depfile"
fi

"$@" || exit $?
if [ ! -f "$depfile" ]; then
  echo "$source: the compiler wrote no dependency file ($depfile): the includes of $layer" \
    "cannot be checked" >&2
  [ -z "$object" ] || rm -f "$object"
  exit 1
fi

source_file=$(realpath -m "$source")
# The files read, one a line, as absolute paths as the compiler named them (the target and the
# line continuations dropped); only those of the two trees are looked at.
sed -e 's/\\$//' -e '1s/^[^:]*://' "$depfile" | tr -s ' \t' '\n\n' | grep -v '^$' |
  sed "s|^[^/]|$PWD/&|" | grep -e "^$source_tree/" -e "^$binary_tree/" -e "^$source_dir/" -e "^$binary_dir/" \
  >"$named" || true
tr '\n' '\0' <"$named" | xargs -0 -r realpath -m -- >"$resolved"

failed=0
while IFS="$(printf '\t')" read -r path real; do
  case $real in
    "$binary_dir"/*) continue ;; # made by the build (the header checks)
    "$source_dir"/*) ;;
    *) continue ;;
  esac
  [ "$real" = "$source_file" ] && continue
  relative=${real#"$source_dir"/src/}
  allowed=0
  if [ "$relative" != "$real" ]; then
    folder_of=$(dirname "$relative")
    old_ifs=$IFS
    IFS=:
    for folder in $folders; do
      if [ "$folder" = platform ]; then
        [ "$folder_of" = platform ] && allowed=1
      else
        case $relative in "$folder"/*) allowed=1 ;; esac
      fi
    done
    IFS=$old_ifs
  fi
  shown=${real#"$source_dir"/}
  if [ $allowed -eq 0 ]; then
    echo "$source: $layer may not include $shown: the layer uses only" \
      "$(echo "$folders" | sed 's/:/, /g')" >&2
    failed=1
  else
    # What the build generates (Qt's moc files) names our headers relative to itself; only
    # the include root's folders and the source tree are held to the rule.
    climbs_from=${path%%/../*}
    case $climbs_from in
      "$binary_tree"/layers/* | "$binary_dir"/layers/*) ;;
      "$binary_tree"/* | "$binary_dir"/*) path=$real ;;
    esac
    case $path in
      */../*)
        echo "$source: $layer includes $shown by a path that climbs with \"..\"" \
          "($path); name it from the include root: \"$relative\"" >&2
        failed=1
        ;;
    esac
  fi
done <<EOF_PAIRS
$(paste "$named" "$resolved")
EOF_PAIRS

if [ $failed -ne 0 ]; then
  # The object must not stand as built, or the next build would not try again.
  [ -z "$object" ] || rm -f "$object"
  exit 1
fi
exit 0
