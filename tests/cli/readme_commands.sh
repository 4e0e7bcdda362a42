#!/usr/bin/env bash
# Runs the command lines of README.md's examples exactly as written, in order, in one shell:
# every line of a fenced block that starts with "export PATH=", "frostwick" or "build/". They
# run in a fresh folder laid out like the checkout after a build (tests/ and build/ in it),
# with a fresh home folder. Each must succeed; each frostwick-cli command must print
# something (graph: write a PNG), and an export must print readings.
#   readme_commands.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

mapfile -t commands < <(awk '/^```/ { fenced = !fenced; next } fenced' "$src/README.md" |
                        grep -E '^(export PATH=|frostwick|build/)')
[ ${#commands[@]} -ge 4 ] || fail "found only ${#commands[@]} example commands in README.md"

ln -s "$src/tests" "$work/tests"
ln -s "$build" "$work/build"
mkdir "$work/home"
cd "$work"
export HOME=$work/home
unset XDG_DATA_HOME XDG_CONFIG_HOME DISPLAY WAYLAND_DISPLAY QT_QPA_PLATFORM
PATH=/usr/local/bin:/usr/bin:/bin # the README puts the programs on it

for command in "${commands[@]}"; do
  echo "\$ $command"
  eval "$command" >"$work/out" 2>"$work/err" || { cat "$work/err"; fail "$command"; }
  head -n 8 "$work/out"
  read -r program verb _ <<<"$command"
  if [ "$program" = frostwick-cli ] && [ "$verb" = graph ]; then
    out=${command##*-o }
    out=${out%% *}
    [ "$(head -c 8 "$out" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] ||
      fail "$command wrote no PNG"
  elif [ "$program" = frostwick-cli ]; then
    [ -s "$work/out" ] || fail "$command printed nothing"
  fi
  if [ "$program" = frostwick-cli ] && [ "$verb" = export ]; then
    readings=$(grep -cE ',[-+]?[0-9]' "$work/out" || true)
    [ "$readings" -ge 10 ] || fail "$command printed $readings readings"
  fi
done
echo "${#commands[@]} README commands ran"
