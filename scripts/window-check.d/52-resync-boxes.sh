# A resync between two real windows, the host and a caller who both play the
# Union, leaves the boxes and dialogs of the phase as they stand; a new battle
# closes the Guns Dialog; an empty chat line is not sent.
#
# The host (the Union's Commander) starts the demo, plays the Confederates' turn
# alone and hosts in the Union's first phase; the caller joins as the Union's
# second player. The caller opens the Guns Dialog and makes another hex current
# (a click on the map); the host chooses Resync with Remote: the caller reads the host's
# copy of the battle (the forces' centre is current again), which stands where it
# stood, and its Guns Dialog stays open with no Phase Box. The host's Next opens
# the Arrived Dialog (Wyndle's Brigade, which the run's demo has arrive at once)
# and the caller resyncs: the host reads the caller's copy (its status line is
# the battle's again) and no Phase Box comes over the Arrived Dialog. The host
# places the brigade and starts a new battle of the scenario: the caller's Guns
# Dialog closes (its status line says why). Then the caller's Return in an empty
# chat input, and in one of blanks only, sends nothing; a line with a word
# reaches the host.
rb_home() {
  rm -rf "${out:?}/$1"
  cp -r "$root/game" "$out/$1"
  mkdir -p "$out/$1/config/Vantrel"
  printf "[Options]\nintro=0\nblink=0\nsave=0\n" >"$out/$1/config/Vantrel/kdx.ini"
}
# rb_menu MAIN X Y: the menu at X on the menu bar of that main window opened with a
# click, and once it shows, its item at height Y chosen (both within the window).
# On a loaded machine a click may not open it: it is clicked again, five times at
# most.
rb_menu_area() { import -window "$1" -crop 250x250+"$2"+20 +repage "$out/$3.png"; }
rb_menu_open() { rb_menu_area "$1" "$2" menu-now && ! same menu-closed menu-now; }
rb_menu() {
  local main=$1 x=$2 y=$3
  rb_menu_area "$main" "$x" menu-closed
  for _ in 1 2 3 4 5; do
    xdotool windowactivate --sync "$main"
    xdotool mousemove --window "$main" "$x" 9 click 1
    if poll 30 rb_menu_open "$main" "$x"; then
      xdotool mousemove --window "$main" $((x + 65)) "$y" click 1
      return 0
    fi
    xdotool key Escape
  done
  echo "window-check: the menu at $x never opened"
  return 1
}
# rb_status NAME MAIN: the left of the status bar of that main window (which the
# other main window leaves uncovered), kept as NAME.png; rb_status_not BASE NAME
# MAIN: it is not BASE now.
rb_status() { import -window "$2" -crop 360x22+0+578 +repage "$out/$1.png"; }
rb_status_not() { rb_status "$2" "$3" && ! same "$1" "$2"; }
# rb_coordinates NAME MAIN: the status bar's pane of the current hex of that main
# window, kept as NAME.png; rb_coordinates_is / _not BASE NAME MAIN: it is / is
# not BASE now.
rb_coordinates() { import -window "$2" -crop 100x22+800+578 +repage "$out/$1.png"; }
rb_coordinates_is() { rb_coordinates "$2" "$3" && same "$1" "$2"; }
rb_coordinates_not() { rb_coordinates "$2" "$3" && ! same "$1" "$2"; }
# rb_chat NAME PID: that process's chat window, raised, kept as NAME.png;
# rb_chat_not BASE NAME PID: it differs now from BASE.
rb_chat() {
  local id
  id=$(of_pid "$2" "^Comm Dialog\$")
  [ -n "$id" ] && xdotool windowraise "$id" && import -window "$id" "$out/$1.png"
}
rb_chat_not() { rb_chat "$2" "$3" && ! same "$1" "$2"; }
# rb_chat_input PID: a click into the input of that process's chat window.
rb_chat_input() {
  local id
  id=$(of_pid "$1" "^Comm Dialog\$")
  if [ -n "$id" ]; then
    xdotool windowactivate --sync "$id" mousemove --window "$id" 180 157 click 1
  fi
}
rb_home rbhost
rb_home rbcaller
# The host plays the Confederates' turn alone first: its Next ends their
# Movement, then their Melee Phase; the Union's first phase offers the arrived
# brigade, which the host leaves for later.
start_in rbhost 0 0 900 600
host=$started host_main=$started_main
check "resync boxes: the host's window" [ -n "$host_main" ]
xdotool windowactivate --sync "$host_main" key ctrl+n
pid_key_if "$host" "Phase Box" Return || true
poll 50 pid_shut "$host" "Phase Box" || true
xdotool windowactivate --sync "$host_main" key ctrl+n
pid_key_if "$host" "Union Command Report" Return || true
pid_key_if "$host" "Phase Box" Return || true
pid_key_if "$host" "Arrived Dialog" Escape || true
poll 50 pid_shut "$host" "Arrived Dialog" || true
# Modes > Direct-Play Host, then the caller's Modes > Direct-Play Caller as the
# second Union player ("Play same side as Host player"), at 127.0.0.1.
rb_menu "$host_main" 385 31 || true
pid_key_if "$host" "Player Dialog" Return || true
poll 100 pid_shows "$host" "Comm Dialog" || true
start_in rbcaller 370 290 900 600
caller=$started caller_main=$started_main
check "resync boxes: the caller's window" [ -n "$caller_main" ]
rb_menu "$caller_main" 385 53 || true
pid_key_if "$caller" "Player Dialog" ctrl+a || true
xdotool type Second
xdotool key Tab space Return
pid_key_if "$caller" "IP Address Dialog" ctrl+a || true
xdotool type 127.0.0.1
xdotool key Return
check "resync boxes: the caller joins in the Union's turn" pid_key_if "$caller" "Phase Box" Return
poll 50 pid_shut "$caller" "Phase Box" || true
grab rb-1-joined

# The caller's Guns Dialog; a click on the map makes another hex current.
xdotool windowactivate --sync "$caller_main" key ctrl+a
check "resync boxes: the caller's Guns Dialog opens" poll 100 pid_shows "$caller" "Guns Dialog"
rb_coordinates rb-caller-centre "$caller_main"
xdotool windowactivate --sync "$caller_main" mousemove --window "$caller_main" 365 390 click 1
check "resync boxes: a click makes another hex current" \
  poll 50 rb_coordinates_not rb-caller-centre rb-caller-now "$caller_main"
grab rb-2-guns
# The host's resync: the caller reads the host's battle and keeps his view, the
# hex his click made current.
rb_menu "$host_main" 385 164 || true
check "resync boxes: the host's resync leaves the caller's view where he had it" \
  never rb_coordinates_is rb-caller-centre rb-caller-now "$caller_main"
check "resync boxes: the caller's Guns Dialog stays open" never pid_shut "$caller" "Guns Dialog"
check "resync boxes: the caller gets no Phase Box" pid_shut "$caller" "Phase Box"
grab rb-3-after-hosts-resync
# (A Phase Box shown all the same is answered, so that the checks after it run.)
if pid_shows "$caller" "Phase Box"; then pid_key_if "$caller" "Phase Box" Return || true; fi

# The host's Next asks for the arrived brigade first; the caller's resync comes
# while the Arrived Dialog is up.
xdotool windowactivate --sync "$host_main" key ctrl+n
check "resync boxes: the host's Arrived Dialog opens" poll 100 pid_shows "$host" "Arrived Dialog"
rb_status rb-host-before "$host_main"
grab rb-4-arrived
rb_menu "$caller_main" 385 164 || true
check "resync boxes: the host reads the caller's resync" \
  poll 100 rb_status_not rb-host-before rb-host-now "$host_main"
check "resync boxes: no Phase Box comes over the host's Arrived Dialog" never pid_shows "$host" "Phase Box"
check "resync boxes: the host's Arrived Dialog stays" pid_shows "$host" "Arrived Dialog"
grab rb-5-after-callers-resync
if pid_shows "$host" "Phase Box"; then pid_key_if "$host" "Phase Box" Return || true; fi
# The brigade placed (its row clicked, then OK).
arrived=$(of_pid "$host" "^Arrived Dialog\$")
if [ -n "$arrived" ]; then xdotool mousemove --window "$arrived" 150 16 click 1; fi
pid_key_if "$host" "Arrived Dialog" Return || true
check "resync boxes: the brigade is placed" poll 50 pid_shut "$host" "Arrived Dialog"

# The host's File > New, the battle not saved, the demo scenario for the Union:
# the caller's Guns Dialog closes (and its status line says "The phase of the
# Guns dialog has ended: the dialog was closed", seen in rb-6-new-battle.png).
rb_menu "$host_main" 15 30 || true
pid_key_if "$host" "File Has Changed" n || true
pid_key_if "$host" "New Battle: Choose a Scenario" Return || true
pid_key_if "$host" "New Scenario Dialog" Return || true
check "resync boxes: a new battle closes the caller's Guns Dialog" poll 100 pid_shut "$caller" "Guns Dialog"
xdotool windowactivate --sync "$caller_main"
grab rb-6-new-battle

# The caller's chat: Return in the empty input, then in one of blanks only, sends
# nothing; a line with a word reaches the host.
rb_chat rb-host-chat "$host" || true
rb_chat_input "$caller"
xdotool key Return
xdotool type "   "
xdotool key Return
grab rb-7-blank-lines
check "resync boxes: no empty chat line reaches the host" never rb_chat_not rb-host-chat rb-host-chat-now "$host"
rb_chat_input "$caller"
xdotool key ctrl+a
xdotool type "ready"
xdotool key Return
check "resync boxes: a chat line with a word reaches the host" poll 100 rb_chat_not rb-host-chat rb-host-chat-now "$host"
grab rb-8-chat
stop "$caller"
stop "$host"
