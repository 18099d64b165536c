#!/usr/bin/env bash
# A client station whose server is gone: its first relay fails with one
# error box; after it, the ticks' own stops fail without a box (said once in
# the memo), so the operator is never trapped, and his human-length clicks
# (press, 10 to 200 ms, release) on "Souris" and "Deconnexion" take effect,
# each time. TRIALS clicks (default 10).
BASESTATION=$1
TRIALS=${TRIALS:-10}
source "$(dirname "$0")/stations.sh"

start_station one --listen-port "$(free_port)" --server-port "$(free_port)"
click one Connexion Reseau Client Clavier
await_error_box one

holds=(0.01 0.05 0.1 0.15 0.2)
worked=0
dismiss_error_box one
for trial in $(seq "$TRIALS"); do
  hold=${holds[$((trial % ${#holds[@]}))]}
  before=$(port_bytes "$one_PORT_FILE")
  if ((trial % 2)); then
    # "Souris" ends keyboard steering: no tick relays any more, so no box.
    hold_click one Souris "$hold"
    sleep 0.7
    if shows_no_error_box one; then
      worked=$((worked + 1))
      click one Clavier
    fi
  else
    # "Deconnexion" writes 4 and ends the relaying.
    hold_click one Deconnexion "$hold"
    sleep 0.7
    if shows_no_error_box one && [ "$(port_bytes "$one_PORT_FILE")" = "$before 4" ]; then
      worked=$((worked + 1))
      click one Connexion
    fi
  fi
  # Steering is on and the tick's stop fails again, without a box.
  sleep 0.7
  shows_no_error_box one || fail "trial $trial: the tick's own stop raised a box"
done
echo "relay_failure: $worked of $TRIALS held clicks took effect"
[ "$worked" -eq "$TRIALS" ] || fail "$((TRIALS - worked)) held clicks were swallowed"
# And the way out: disconnect, then "Quitter", both held.
hold_click one Deconnexion 0.1
sleep 0.3
hold_click one Quitter 0.1
expect_exit one
echo "relay_failure: 1 passed, 0 failed"
