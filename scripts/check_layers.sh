#!/usr/bin/env bash
# Fails when a file includes a header of a layer it may not use.
#
# Every target shares the src/ include root, so an include the wrong way of a
# header that needs nothing linked still compiles; this check closes that gap.
# The rule is the map of layers in README.md ("How the code is laid out"),
# read from there: a line `a -> b, c` lets a use b and c, a chain
# `a -> b -> c` lets a use b and b use c, and words in parentheses are
# comments. A layer may use what the layers it uses may use.
#
# src/<layer> may include headers of the layers it may use. tests/<layer>
# may include what <layer> may, the helpers of tests/support (and, through
# them, what those helpers include), and the few extra layers listed in
# test_extras below. tests/support itself serves every suite and may include
# any layer. bench/ and fuzz/ are not layers and are not checked.
#
# Prints one line per wrong include (file:line: text) and exits 1 if there
# is any.
set -uo pipefail
cd "$(dirname "$0")/.."

# What a suite may use beyond its layer, and why.
declare -A test_extras=(
  # The legacy tables are made with the layouts the demo makes them with.
  [bridge]="demo"
  # The demo's data is checked by running the bridge on it.
  [demo]="bridge"
  # Keys are compared with those of the reference NTX files.
  [expr]="ntx"
)

layers=()
for dir in src/*/; do
  layers+=("$(basename "$dir")")
done
is_layer() {
  local name
  for name in "${layers[@]}"; do
    [ "$name" = "$1" ] && return 0
  done
  return 1
}

# The map: the indented lines with an arrow in the section of README.md.
map=$(awk '/^## How the code is laid out/ { in_section = 1; next }
           /^## / { in_section = 0 }
           in_section && /^    [^ ].*->/' README.md)
if [ -z "$map" ]; then
  echo "check_layers: no map of layers found in README.md" >&2
  exit 1
fi

declare -A uses=()
while IFS= read -r line; do
  line=$(sed -E 's/\([^)]*\)//g' <<<"$line")
  IFS='>' read -r -a parts <<<"${line//->/>}"
  for ((i = 0; i + 1 < ${#parts[@]}; i++)); do
    from=$(xargs <<<"${parts[i]}")
    for to in ${parts[i + 1]//,/ }; do
      if ! is_layer "$from" || ! is_layer "$to"; then
        echo "check_layers: README.md map names '$from -> $to', not both folders of src/" >&2
        exit 1
      fi
      uses[$from]+=" $to"
    done
  done
done <<<"$map"

# allowed[layer]: the layer and everything it reaches through the map.
declare -A allowed=()
for layer in "${layers[@]}"; do
  reach=" $layer "
  queue=("$layer")
  while [ ${#queue[@]} -gt 0 ]; do
    current=${queue[0]}
    queue=("${queue[@]:1}")
    for next in ${uses[$current]:-}; do
      if [[ $reach != *" $next "* ]]; then
        reach+="$next "
        queue+=("$next")
      fi
    done
  done
  allowed[$layer]=$reach
done

# Every include of the checked folders, as "file:line:path" (one grep: a
# process per file would make the check slow).
include_pattern='[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]+)[>"]'
includes=$(grep -rnE --include='*.h' --include='*.cc' "^$include_pattern" src tests |
             sed -E "s/^([^:]+):([0-9]+):$include_pattern.*/\1:\2:\3/")

# support_layers[name.h]: the layers a header of tests/support reaches,
# itself or through the other helpers it includes.
declare -A support_direct=() support_layers=()
while IFS=: read -r file line path; do
  [[ $file == tests/support/* ]] || continue
  support_direct[$(basename "$file")]+=" $path"
done <<<"$includes"
support_reach() {
  local header=$1 seen=$2 reach="" path
  for path in ${support_direct[$header]:-}; do
    if [[ $path == */* ]]; then
      is_layer "${path%%/*}" && reach+=" ${path%%/*}"
    elif [ -f "tests/support/$path" ] && [[ $seen != *" $path "* ]]; then
      reach+=" $(support_reach "$path" "$seen $path ")"
    fi
  done
  echo "$reach"
}
for file in tests/support/*.h; do
  name=$(basename "$file")
  support_layers[$name]=$(support_reach "$name" " $name ")
done

# may[folder]: the layers the files of src/<layer> or tests/<layer> may use.
declare -A may=()
for layer in "${layers[@]}"; do
  may[src/$layer]=${allowed[$layer]}
  may[tests/$layer]=${allowed[$layer]}
  for extra in ${test_extras[$layer]:-}; do
    may[tests/$layer]+="${allowed[$extra]} "
  done
done

wrong=0
while IFS=: read -r file line path; do
  rest=${file#*/}
  folder=${file%%/*}/${rest%%/*}
  [ -n "${may[$folder]+set}" ] || continue
  if [[ $path == */* ]]; then
    layer=${path%%/*}
    if is_layer "$layer" && [[ ${may[$folder]} != *" $layer "* ]]; then
      echo "$file:$line: includes a header of $layer, which it may not use"
      wrong=$((wrong + 1))
    fi
  elif [[ $folder == tests/* ]] && [ -n "${support_layers[$path]+set}" ]; then
    for layer in ${support_layers[$path]}; do
      if [[ ${may[$folder]} != *" $layer "* ]]; then
        echo "$file:$line: includes $path of tests/support, which uses $layer"
        wrong=$((wrong + 1))
      fi
    done
  fi
done <<<"$includes"

if [ "$wrong" -gt 0 ]; then
  echo "check_layers: $wrong includes against the map of layers in README.md"
  exit 1
fi
echo "check_layers: every include follows the map of layers in README.md"
