#!/usr/bin/env bash
# window_icon.sh BASESTATION MAKE_ICON PICTURE: the window carries the
# station's icon in every size it offers, pixel for pixel the icon the menu
# entry's are made of (MAKE_ICON run on the picture of the base).
BASESTATION=$1 MAKE_ICON=$2 PICTURE=$3
source "$(dirname "$0")/stations.sh"

# argb_pixels PNG: its pixels as the unsigned ARGB numbers X11 icons hold.
argb_pixels() {
  convert "$1" -depth 8 RGBA:- | od -An -v -tu1 | tr -s ' \n' ' ' | {
    read -ra bytes
    local i out=()
    for ((i = 0; i < ${#bytes[@]}; i += 4)); do
      out+=($(((bytes[i + 3] << 24) | (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2])))
    done
    echo "${out[*]}"
  }
}

start_station one --listen-port "$(free_port)"
property=$(DISPLAY=$one_DISPLAY xprop -id "$one_WINDOW" -notype 32c _NET_WM_ICON)
[[ "$property" == "_NET_WM_ICON = "* ]] || fail "the window has no icon: $property"
# One icon after the other: width, height, then width x height pixels.
IFS=', ' read -ra values <<<"${property#*= }"
sizes=()
i=0
while [ "$i" -lt ${#values[@]} ]; do
  width=${values[i]} height=${values[i + 1]}
  [ "$width" -eq "$height" ] || fail "a ${width}x$height icon is not square"
  "$MAKE_ICON" "$PICTURE" "$width" "$E2E_DIR/icon.png"
  [ "${values[*]:i+2:width*height}" = "$(argb_pixels "$E2E_DIR/icon.png")" ] \
    || fail "the window's ${width}px icon is not the menu entry's"
  sizes+=("$width")
  i=$((i + 2 + width * height))
done
[ "${sizes[*]}" = "16 32 48 128" ] || fail "icon sizes '${sizes[*]}', expected '16 32 48 128'"
echo "window_icon: 1 passed, 0 failed"
