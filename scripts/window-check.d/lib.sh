# The window check's shared X helpers, sourced by scripts/window-check and so seen
# by every section: the processes of a run, the display (Xvfb and openbox), kdx
# started and its start-up answered, windows looked up, polls with a bound, crops
# of the screen and their comparisons, the checks and their tally, and quitting.
#
# A section, NN-NAME.sh, is sourced in a shell of its own with these variables set
# (begin_section): out, its own folder (its screen grabs, kdx.log, and game
# folders); out/home, a fresh copy of the run's demo game folder; settings, a
# fresh kdx.ini for out/home's games; log, the engine log of a game started in
# out/home; main_title, the demo battle's window title; and the window's parts in
# screen pixels (whole, panel, ...). It starts the games it needs (start_game,
# start_demo, or kdx started in a folder of out with its output into out) and
# ends them (quit, quit_run, end_game); a game it leaves running fails it. Its
# checks go through check or expect; `return` leaves it early.

# ---- processes --------------------------------------------------------------------------

# alive PID: the process is there and no zombie.
alive() { [ -n "$1" ] && ps -o stat= -p "$1" 2>/dev/null | grep -qv Z; }
# stop PID: the process ended, with TERM and after a bound KILL, and waited for
# when it is this shell's child, so that nothing of a run (a server going down
# still holds its display) is left when the next starts.
stop() {
  local pid=$1
  [ -n "$pid" ] || return 0
  if alive "$pid"; then
    kill "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      alive "$pid" || break
      sleep 0.1
    done
    kill -9 "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      alive "$pid" || break
      sleep 0.1
    done
  fi
  wait "$pid" 2>/dev/null || true
}
# remember PID: the process kept in the run's list, where the clean-up and the
# next run (when this one is killed before its clean-up) find it.
remember() { echo "$1" >>"$pids_file"; }
# writers_into FOLDER: the processes whose standard output is a file in the folder:
# every process of the check writes there (the server, the window manager and
# every game into the run's folder, a section's games into the section's), and
# a process that has come to have the id of one since does not.
writers_into() {
  local fd
  for fd in $(find /proc/[0-9]*/fd/1 -maxdepth 0 -lname "$1/*" 2>/dev/null); do
    fd=${fd#/proc/}
    echo "${fd%%/*}"
  done
}
# end_writers FOLDER [PID...]: the processes that write into the folder ended,
# the listed ones left alone; each ended one named.
end_writers() {
  local folder=$1 pid
  shift
  for pid in $(writers_into "$folder"); do
    case " $* " in *" $pid "*) continue ;; esac
    echo "window-check: ending process $pid ($(ps -o comm= -p "$pid" 2>/dev/null || true)) left running"
    stop "$pid"
  done
}

# ---- waits --------------------------------------------------------------------------------

# poll BOUND COMMAND...: runs the command every tenth of a second until it
# succeeds, at most BOUND times. The pause is only the poll's interval: every wait
# of the check ends as soon as its condition holds. A section whose driver has
# been killed (SIGKILL, which leaves no clean-up) stops at its next poll.
poll() {
  local bound=$1
  shift
  for _ in $(seq "$bound"); do
    "$@" && return 0
    driver_alive || exit 1
    sleep 0.1
  done
  return 1
}
# driver_alive: the driver's shell ($$, in a section's shell too) is running.
driver_alive() {
  local stat
  read -r stat 2>/dev/null <"/proc/$$/stat" || return 1
  stat=${stat##*) }
  [ "${stat%% *}" != Z ]
}
# poll_while PID BOUND COMMAND...: as poll, but false as soon as the process PID
# has ended.
poll_while() {
  local pid=$1 bound=$2
  shift 2
  for _ in $(seq "$bound"); do
    "$@" && return 0
    alive "$pid" || return 1
    sleep 0.1
  done
  return 1
}
# never COMMAND...: the command does not succeed within three seconds of polls.
never() { ! poll 30 "$@"; }

# ---- the display ----------------------------------------------------------------------

# The server on a free display (Xvfb picks it, or WINDOW_CHECK_DISPLAY names it)
# and the window manager on it, which shows the main window without a frame, so
# that its inside lies at the screen's top left; the dialogs keep theirs. The
# display is this run's only while this run's server is up: when the server goes
# (it could not take the display it picked) or the window manager does not come
# up, both are ended and started again, and the output of each is shown. Sets
# xvfb, wm and DISPLAY. xdotool sends a key's press and release a few
# milliseconds apart, but a busy machine can hold it between them for longer than
# the server's autorepeat delay (660 ms), and the key would then come twice: the
# server waits 2 s before it repeats a held key.
server_up() { alive "$xvfb" && xdotool getmouselocation >/dev/null 2>&1; }
start_display() {
  local try why
  cat >"$out/openbox.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
  <focus><focusNew>yes</focusNew><followMouse>no</followMouse></focus>
  <desktops><number>1</number></desktops>
  <keyboard><keybind key="A-F4"><action name="Close"/></keybind></keyboard>
  <applications>
    <application class="kdx" type="normal"><decor>no</decor></application>
  </applications>
</openbox_config>
XML
  for try in 1 2 3; do
    rm -f "$out/display"
    if [ -n "${WINDOW_CHECK_DISPLAY:-}" ]; then
      Xvfb "$WINDOW_CHECK_DISPLAY" -screen 0 1280x900x24 -ardelay 2000 -nolisten tcp >"$out/xvfb.log" 2>&1 8>&- &
      xvfb=$!
      echo "${WINDOW_CHECK_DISPLAY#:}" >"$out/display"
    else
      Xvfb -displayfd 3 -screen 0 1280x900x24 -ardelay 2000 -nolisten tcp 3>"$out/display" >"$out/xvfb.log" 2>&1 8>&- &
      xvfb=$!
    fi
    remember "$xvfb"
    why="the X server never came up"
    if poll_while "$xvfb" 300 test -s "$out/display"; then
      export DISPLAY=:$(head -1 "$out/display")
      if poll_while "$xvfb" 300 server_up; then
        openbox --config-file "$out/openbox.xml" >"$out/openbox.log" 2>&1 8>&- &
        wm=$!
        remember "$wm"
        poll_while "$wm" 300 xdotool get_num_desktops >/dev/null 2>&1 && server_up && return 0
        why="the window manager never came up"
      fi
    fi
    echo "window-check: $why on display ${DISPLAY:-none} (try $try of 3)"
    sed 's/^/window-check:   server: /' "$out/xvfb.log" 2>/dev/null || true
    sed 's/^/window-check:   window manager: /' "$out/openbox.log" 2>/dev/null || true
    stop_display
  done
  return 1
}
# stop_display: the window manager and the server ended.
stop_display() {
  stop "${wm:-}"
  wm=""
  stop "${xvfb:-}"
  xvfb=""
}

# ---- windows --------------------------------------------------------------------------

# The demo battle's title, which its main window bears.
main_title="Kessick's Crossing"
# has_focus WINDOW: the keyboard's input goes to the window.
has_focus() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# find_window BOUND SEARCH...: the first visible window that `xdotool search` finds
# with the arguments, looked for every tenth of a second, at most BOUND times. A
# search walks every window and ends with an X error (BadWindow) when one it looks
# at is destroyed meanwhile, as a box closing while the next opens; so a failed
# search is only one that found nothing yet, and the next look goes on.
find_window() {
  local bound=$1 id
  shift
  for _ in $(seq "$bound"); do
    id=$(xdotool search --onlyvisible "$@" 2>/dev/null | head -1) || true
    if [ -n "$id" ]; then
      echo "$id"
      return 0
    fi
    sleep 0.1
  done
  return 1
}
# shut TITLE / shows TITLE: no visible window's title / some visible window's
# title matches the pattern.
shut() { ! xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
shows() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
# of_pid PID TITLE: the visible window of that process with that title.
of_pid() { xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -1; }
# pid_shows PID TITLE / pid_shut PID TITLE: a visible window of that process whose
# whole title is TITLE shows / does not.
pid_shows() { [ -n "$(of_pid "$1" "^$2\$")" ]; }
pid_shut() { ! pid_shows "$1" "$2"; }
# pid_key_if PID TITLE KEYS...: the process's window whose whole title is TITLE,
# once it shows (within 30 s), takes the keys; false, and said, when it never showed.
pid_key_if() {
  local pid=$1 title=$2 id=""
  shift 2
  for _ in $(seq 300); do
    id=$(of_pid "$pid" "^$title\$")
    [ -n "$id" ] && break
    sleep 0.1
  done
  [ -n "$id" ] || { echo "window-check: \"$title\" never showed"; return 1; }
  xdotool windowactivate --sync "$id" 2>/dev/null || true
  poll 50 has_focus "$id" || true
  xdotool key "$@"
}
# pid_key PID TITLE KEYS...: pid_key_if, where a window that never showed fails the
# section (the screen kept).
pid_key() { pid_key_if "$@" || { grab "missing-${2// /-}"; failed=1; }; }
# shipped_home NAME [LINE]: a fresh game folder NAME in the output with the demo as
# the game ships it (the build's game folder with the shipped files over it, its
# scenario unchanged), and settings of its own: no introduction, no blinking, and
# the settings line LINE when given.
shipped_home() {
  rm -rf "${out:?}/$1"
  mkdir -p "$out/$1"
  cp -r build/release/game/. "$out/$1"/
  rm -rf "$out/$1/Logs" "$out/$1/Saves"
  cp -r game/. "$out/$1"/
  mkdir -p "$out/$1/Saves" "$out/$1/config/Vantrel"
  printf "[Options]\nintro=0\nblink=0\n" >"$out/$1/config/Vantrel/kdx.ini"
  if [ -n "${2:-}" ]; then printf '%s\n' "$2" >>"$out/$1/config/Vantrel/kdx.ini"; fi
}
# start_in NAME X Y W H [VAR=VALUE...]: kdx in the game folder NAME with settings of
# its own (and those variables in its environment), the start-up's file
# selection, A/I selection and first Phase Box answered; its main window at (X, Y),
# W by H. Sets started (the process) and started_main (its main window).
start_in() {
  local name=$1 x=$2 y=$3 w=$4 h=$5
  shift 5
  (cd "$out/$name" && exec env XDG_CONFIG_HOME="$out/$name/config" "$@" ../../kdx -L1 >>"$out/kdx.log" 2>&1) &
  started=$!
  remember "$started"
  pid_key "$started" "File Selection Dialog" Return
  pid_key "$started" "A/I Selection Dialog" Return
  pid_key "$started" "Phase Box" Return
  poll 50 pid_shut "$started" "Phase Box" || true
  started_main=$(of_pid "$started" "^$main_title\$")
  if [ -n "$started_main" ]; then
    xdotool windowmove --sync "$started_main" "$x" "$y" windowsize --sync "$started_main" "$w" "$h"
  fi
}
# boxes: the names of the visible windows with a name other than the main window's.
boxes() {
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    [ -n "$name" ] && [ "$name" != "$main_title" ] && echo "$name"
  done
}
# box_keys TITLE KEYS...: the window of that title, once it shows, takes the keys.
box_keys() {
  local title=$1 id
  shift
  id=$(find_window 300 --name "^$title\$") || {
    echo "window-check: \"$title\" never showed"
    grab "missing-${title// /-}"
    failed=1
    return 0
  }
  xdotool windowactivate --sync "$id"
  poll 50 has_focus "$id" || true
  xdotool key "$@"
}
# play_rebel WHAT: an e-mail game of the demo scenario just started: its New Scenario
# Dialog shows (checked as "WHAT: the New Scenario Dialog shows"), the Local Side's
# Rebel button (its place in the dialog) and OK are pressed, and the first Phase Box
# takes Return.
play_rebel() {
  local dialog
  dialog=$(find_window 600 --name "^New Scenario Dialog$") || true
  check "$1: the New Scenario Dialog shows" [ -n "$dialog" ]
  if [ -n "$dialog" ]; then
    xdotool windowactivate --sync "$dialog"
    xdotool mousemove --window "$dialog" 29 77 click 1
    xdotool key Return
  fi
  box_keys "Phase Box" Return
}
# close_box TITLE KEY: the box of that title, if it is up, takes the key, and is
# gone within a bound.
close_box() {
  local id
  id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1) || true
  [ -n "$id" ] && xdotool windowactivate --sync "$id" key "$2" 2>/dev/null
  poll 50 bash -c "! xdotool search --onlyvisible --name '^$1\$' >/dev/null 2>&1" || true
}
activate() { xdotool windowactivate --sync "$window"; }
# turn_step TITLE NAME [SHOT]: one step of a player ending his phases with Ctrl+N
# until the box TITLE is up; true once it is. The boxes on the way take Return,
# and a Save As on the way is given the file name NAME (and grabbed as SHOT).
turn_step() {
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    case "$name" in
      "$1") return 0 ;;
      "Ask Before Advancing" | "Phase Box" | "Play by E-Mail" | *"Command Report") xdotool windowactivate --sync "$id" key Return 2>/dev/null; return 1 ;;
      "Save As")
        [ -n "${3:-}" ] && grab "$3"
        xdotool windowactivate --sync "$id" 2>/dev/null
        xdotool key ctrl+a type "$2"
        xdotool key Return
        return 1 ;;
    esac
  done
  activate
  xdotool key ctrl+n
  return 1
}
# next_player_moves NAME KEY: one step towards Next's question of the player a
# hot-seat hand-over has just called: the greeting, the replay question (No) and
# the boxes of the turn's start answered, else Ctrl+N to the window; true once the
# question is up (grabbed as NAME, answered with KEY): that player has the move.
next_player_moves() {
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    case "$name" in
      "Ask Before Advancing")
        grab "$1"
        xdotool windowactivate --sync "$id" key "$2" 2>/dev/null
        return 0 ;;
      "Replay Message") xdotool windowactivate --sync "$id" key n 2>/dev/null; return 1 ;;
      "Arrived Dialog") xdotool windowactivate --sync "$id" key Escape 2>/dev/null; return 1 ;;
      "Hot-Seat Play" | "Phase Box" | *"Command Report") xdotool windowactivate --sync "$id" key Return 2>/dev/null; return 1 ;;
    esac
  done
  activate
  xdotool key ctrl+n
  return 1
}
# modes_item MAIN Y TITLE: the item at height Y of the Modes menu of that main
# window (at the screen's top left), chosen again until the window TITLE it opens
# shows: on a loaded machine the menu may not be open yet when the item is
# clicked, and the click then goes nowhere. False when it never showed.
modes_item() {
  local try
  for try in 1 2 3 4 5; do
    xdotool windowactivate --sync "$1"
    xdotool mousemove 385 9 click 1
    sleep 0.3
    xdotool mousemove 450 "$2" click 1
    poll 100 shows "^$3\$" && return 0
    xdotool key Escape
  done
  return 1
}
# menu_item X Y: the main window's menu whose title is at X opened with a click,
# then its item at height Y clicked.
menu_item() {
  activate
  xdotool mousemove "$1" 9 click 1
  sleep 0.3
  xdotool mousemove "$(($1 + 65))" "$2" click 1
}
# type_name DIALOG TEXT: the dialog, when there is one, activated, the text typed
# over its focused field's, and Return.
type_name() {
  [ -n "$1" ] || return 0
  xdotool windowactivate --sync "$1"
  poll 50 has_focus "$1" || true
  xdotool key ctrl+a type "$2"
  xdotool key Return
}
# record_to WHAT FILE: Modes > Record Battle in the main window, the recording named
# FILE (in Saves) in its Save As; checked as "WHAT: Record Battle asks for the
# recording's name" and "WHAT: the recording is started with the battle".
record_to() {
  local dialog
  modes_item "$window" 119 "Save As" || true
  dialog=$(find_window 100 --name "^Save As$") || true
  check "$1: Record Battle asks for the recording's name" [ -n "$dialog" ]
  type_name "$dialog" "$2"
  check "$1: the recording is started with the battle" poll 100 test -s "$out/home/Saves/$2"
}
# replay_from WHAT FILE: File > Replay... (the item above Exit), the save question
# answered No, and the recording FILE (in Saves) named in its Open; checked as
# "WHAT: File > Replay asks for the recording".
replay_from() {
  local dialog
  piece replay-file-menu-closed file_menu
  activate
  xdotool mousemove 15 9 click 1
  poll 30 changed_from replay-file-menu-closed replay-file-menu-open file_menu || true
  xdotool key Up Up Return
  box_keys "File Has Changed" n
  dialog=$(find_window 300 --name "^Open$") || true
  check "$1: File > Replay asks for the recording" [ -n "$dialog" ]
  type_name "$dialog" "$2"
}
# play_boxes SEEN: one look at the boxes that the computer's play or a replay
# brings up: a phase box or a command report takes Return, a replay's report
# Escape (Cancel at the first shows no more); any other box is left up and added
# by name to the file SEEN. True once "End of Battle Replay" is up.
play_boxes() {
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    case "$name" in
      "" | "$main_title") ;;
      "Replay Message") return 0 ;;
      "Report") xdotool windowactivate --sync "$id" key Escape 2>/dev/null ;;
      "Phase Box" | *"Command Report") xdotool windowactivate --sync "$id" key Return 2>/dev/null ;;
      *) echo "$name" >>"$1" ;;
    esac
  done
  return 1
}
# phases: the phases begun, one line of the engine log each.
phases() { grep -c "entering Control::NewPhase()" "$log" 2>/dev/null || true; }
# phases_past SEEN N: one look at the boxes (play_boxes SEEN); true once N phases
# have begun and the screen is still.
phases_past() {
  play_boxes "$1" || true
  [ "$(phases)" -ge "$2" ] && settled whole
}
# main_window: the main window (by its title: the start-up's dialogs share its
# class, and one just closing may still be found by that) at the screen's top
# left, 1200 by 800, active, and laid out and drawn again at that size.
main_window() {
  window=$(find_window 300 --name "^$main_title\$") || true
  xdotool windowmove --sync "$window" 0 0
  xdotool windowsize --sync "$window" 1200 800
  activate
  poll 100 settled whole || true
}

# ---- starting a game --------------------------------------------------------------------

# start_game: kdx started in the home folder, the start-up's questions answered:
# the battle (the demo scenario is the first listed) and who plays each side, both
# with Return once the dialog has the keyboard; then the first phase's box, which
# closes on any key. False, and the section failed, when a dialog never showed.
# Sets kdx.
start_game() {
  (cd "$out/home" && exec ../../kdx -L1 >>"$out/kdx.log" 2>&1) &
  kdx=$!
  remember "$kdx"
  local title dialog box
  for title in "File Selection Dialog" "A/I Selection Dialog"; do
    dialog=$(find_window 600 --name "$title") || true
    if [ -z "$dialog" ]; then
      echo "window-check: \"$title\" never showed"
      grab "missing-${title// /-}"
      failed=1
      return 1
    fi
    xdotool windowactivate --sync "$dialog"
    poll 50 has_focus "$dialog" || true
    xdotool key Return
    poll 50 bash -c "! xdotool search --onlyvisible --name '$title' >/dev/null 2>&1" || true
  done
  box=$(find_window 300 --name "^Phase Box$") || true
  if [ -n "$box" ]; then
    xdotool windowactivate --sync "$box" key Return
    poll 50 bash -c "! xdotool search --onlyvisible --name '^Phase Box$' >/dev/null 2>&1" || true
  fi
}
# host_from_selection WHAT: kdx started in the home folder (a copy of it made first
# as home-caller, for a caller), and Direct-Play Host chosen in its File Selection
# Dialog with the Player Dialog's default name. WHAT begins the check that the dialog
# showed. False when it never showed. Sets kdx and selection.
host_from_selection() {
  rm -rf "$out/home-caller"
  cp -r "$out/home" "$out/home-caller"
  (cd "$out/home" && exec ../../kdx -L1 >>"$out/kdx.log" 2>&1) &
  kdx=$!
  remember "$kdx"
  selection=$(find_window 600 --name "^File Selection Dialog$") || true
  check "$1: the File Selection Dialog shows" [ -n "$selection" ]
  [ -n "$selection" ] || return 1
  xdotool windowactivate --sync "$selection"
  poll 50 has_focus "$selection" || true
  # Direct-Play Host, the second of the Mode buttons.
  xdotool mousemove --window "$selection" 179 67 click 1
  xdotool key Return
  box_keys "Player Dialog" Return
}
# caller_dials: kdx started as a caller (-c) in home-caller, with the Player
# Dialog's default name, dialling this machine; the host's Multi-Player Message
# (it asks for the key) answered. Sets caller.
caller_dials() {
  (cd "$out/home-caller" && exec ../../kdx -L1 -c >>"$out/kdx-caller.log" 2>&1) &
  caller=$!
  remember "$caller"
  box_keys "Player Dialog" Return
  box_keys "IP Address Dialog" ctrl+a
  xdotool type 127.0.0.1
  xdotool key Return
  box_keys "Multi-Player Message" Return
}
# start_demo: start_game, then the main window placed (main_window) and the 2D
# Normal View chosen, with whose hex pitch the probe below reckons.
start_demo() {
  start_game || return 1
  main_window
  xdotool key 3
  poll 30 settled view || true
}

# ---- the screen ----------------------------------------------------------------------------

# The window's parts, in screen pixels (the window's inside at the top left of the
# screen, 1200 by 800), as width, height, x, y: the whole window, the hex panel, its
# first unit box's picture and name, the status bar's pane of the hex's
# coordinates, the map view; the File menu (dropped down below its title at the
# window's top left) and the A/I menu.
whole=(1200 800 0 0)
panel=(184 600 2 118)
box1=(92 115 5 232)
coordinates=(90 18 1100 781)
view=(990 640 190 120)
file_menu=(120 170 5 20)
ai_menu=(290 245 334 20)
# A point of the map view, right of the hex panel, below the menu bar.
x0=$((188 + 300)) y0=300
# crop NAME X Y W H: a piece of the screen, kept as NAME.png.
crop() { import -window root -crop "${4}x${5}+${2}+${3}" +repage "$out/$1.png"; }
# piece NAME AREA: the area of the screen, kept as NAME.png.
piece() { local -n area=$2; crop "$1" "${area[2]}" "${area[3]}" "${area[0]}" "${area[1]}"; }
# grab NAME: the whole screen, kept as NAME.png.
grab() { import -window root "$out/$1.png"; }
# same A B: the two pieces are equal pixel for pixel.
same() { [ "$(compare -metric AE "$out/$1.png" "$out/$2.png" null: 2>&1)" = "0" ]; }
# changed_from BASE NAME AREA / unchanged_from BASE NAME AREA: the area now
# differs from / equals the piece BASE (grabbed again as NAME).
changed_from() { piece "$2" "$3"; ! same "$1" "$2"; }
unchanged_from() { piece "$2" "$3"; same "$1" "$2"; }
# uniform NAME AREA: the area (grabbed as NAME) is of one colour: nothing shows there.
uniform() { piece "$1" "$2"; [ "$(convert "$out/$1.png" -format %k info:)" = 1 ]; }
not_uniform() { ! uniform "$@"; }
# settled AREA: two grabs of the area a poll apart are equal, so that the window
# has done drawing there.
settled() {
  piece settle-now "$1"
  if [ -f "$out/settle-last.png" ] && same settle-last settle-now; then
    return 0
  fi
  mv "$out/settle-now.png" "$out/settle-last.png"
  return 1
}

# ---- checks -----------------------------------------------------------------------------

# check NAME COMMAND...: the command succeeds; said, and tallied for the summary.
check() {
  local name=$1
  shift
  if "$@"; then
    echo "window-check: $name: ok"
    tally ok "$name"
  else
    echo "window-check: $name: FAILED"
    tally FAILED "$name"
    failed=1
  fi
}
tally() { printf '%s\t%s\t%s\n' "$section" "$1" "$2" >>"$checks_file"; }
# The gestures the map view writes into the engine log (its DEBUG lines).
gestures() { grep -c "gesture $1 at" "$log" 2>/dev/null || true; }
# expect NAME KIND COUNT: the log holds that many lines of the gesture.
expect() {
  local name=$1 kind=$2 want=$3 got
  got=$(gestures "$kind")
  if [ "$got" != "$want" ]; then
    echo "window-check: $name: $want \"$kind\" lines expected, $got found"
    tally FAILED "$name"
    failed=1
  else
    echo "window-check: $name: ok"
    tally ok "$name"
  fi
}
# has_gestures KIND COUNT: the log holds that many lines of the gesture.
has_gestures() { [ "$(gestures "$1")" -ge "$2" ]; }
# wait_gestures KIND COUNT: until the log holds that many lines of the gesture.
wait_gestures() { poll 50 has_gestures "$1" "$2" || true; }

# ---- hexes on the map -------------------------------------------------------------------

# The 2D Normal View: hexes 52 pixels apart, rows 60 high.
pitch=52 rowh=60
# probe: a right click with no unit selected (so refused), whose log line tells the
# current hex (cc, cr) and the hex (pc, pr) under the point (px, py). A click that
# writes no new line fails, its hexes -1: the last line in the log would tell of
# an earlier click.
px=260 py=300
probe() {
  local n line
  n=$(gestures poke)
  xdotool mousemove "$px" "$py" click 3
  pc=-1 pr=-1 cc=-1 cr=-1
  if ! poll 50 has_gestures poke $((n + 1)); then
    echo "window-check: a right click at $px,$py writes its gesture line: FAILED"
    failed=1
    return 0
  fi
  line=$(grep "gesture poke at" "$log" | sed -n "$((n + 1))p")
  read -r pc pr cc cr <<<"$(sed -n 's/.*gesture poke at \(-*[0-9]*\),\(-*[0-9]*\), current hex \(-*[0-9]*\),\(-*[0-9]*\).*/\1 \2 \3 \4/p' <<<"$line")" || true
}
# at C R: the screen point (hx, hy) of hex (C, R) at the place inside it that the
# probe's point has inside its hex; odd columns sit half a row higher.
at() {
  hx=$((px + pitch * ($1 - pc)))
  hy=$((py + rowh * ($2 - pr) - rowh / 2 * ($1 % 2 - pc % 2)))
}
# key_to_panel K: a key to the window, then the panel's change awaited.
key_to_panel() {
  piece before-key panel
  xdotool key "$1"
  poll 30 changed_from before-key after-key panel || true
}
# select_first_stack: Next Stack, and the first unit of the stack it goes to
# selected in the panel.
select_first_stack() {
  key_to_panel n
  piece first-stack panel
  xdotool mousemove "$((box1[2] + 45))" "$((box1[3] + 45))" click 1
  poll 30 changed_from first-stack first-stack-selected panel || true
}

# ---- menus and phases ---------------------------------------------------------------------

# open_ai_menu NAME: the A/I menu opened with a click, grabbed as NAME once open.
open_ai_menu() {
  piece menu-closed ai_menu
  xdotool mousemove 344 9 click 1
  poll 30 changed_from menu-closed "$1" ai_menu || true
}
# answer: true once the Arrived dialog is up; else one step towards it: the
# questions on the way (asking before advancing, the command report, the phase
# box) answered, the automatic save's file name cancelled.
answer() {
  local id
  if id=$(xdotool search --onlyvisible --name "^Arrived Dialog$" 2>/dev/null | head -1) && [ -n "$id" ]; then
    return 0
  fi
  for title in "^Ask Before Advancing$" "Command Report$" "^Phase Box$"; do
    id=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -1) || true
    [ -n "$id" ] && xdotool windowactivate --sync "$id" key Return 2>/dev/null
  done
  id=$(xdotool search --onlyvisible --name "Save" 2>/dev/null | head -1) || true
  [ -n "$id" ] && xdotool windowactivate --sync "$id" key Escape 2>/dev/null
  return 1
}
# phase_box_answered: true once a phase box has come and taken Return; else one
# step of answer.
phase_box_answered() {
  local id
  id=$(xdotool search --onlyvisible --name "^Phase Box$" 2>/dev/null | head -1) || true
  if [ -n "$id" ]; then
    xdotool windowactivate --sync "$id" key Return 2>/dev/null
    return 0
  fi
  answer || true
  return 1
}
# to_arrivals: from the Confederates' first phase, Next ends their turn and the
# next Next their Melee Phase; the Union's turn starts with Wyndle's Brigade
# arrived (the run's demo has it arrive at once). True once the Arrived dialog is
# up, which is left open.
to_arrivals() {
  activate
  xdotool key ctrl+n
  poll 300 phase_box_answered || true
  poll 50 bash -c "! xdotool search --onlyvisible --name '^Phase Box$' >/dev/null 2>&1" || true
  activate
  xdotool key ctrl+n
  poll 300 answer
}

# ---- quitting ----------------------------------------------------------------------------

# fresh_settings: the game's settings as the check starts them: the introduction
# off (its curtain and cover screen would stand in front of the window being
# driven) and the current hex's outline still (a blinking one would make every
# grab of the map differ).
fresh_settings() { printf "[Options]\nintro=0\nblink=0\n" >"$settings"; }
gone() { ! alive "$1"; }
settings_written() { grep -q '^delay=' "$settings"; }
# The battle changed (a stack selected with N and turned with Ctrl+H), the window
# closed with Alt+F4 (the window manager's close, as the title bar's X) or File >
# Exit, and "File Has Changed" answered: the process ends within a bound, with 0,
# and writes the settings back (the speeds, which only the exit writes, are then in
# kdx.ini); with Yes the battle is saved first, under the name given in Save As.
# quit NAME HOW ANSWER [SAVE]: HOW is alt+f4 or exit, ANSWER y or n; SAVE names the
# battle file Yes saves into.
quit() {
  local name=$1 how=$2 answer=$3 save=${4:-} box dialog code
  # The main window by its title: the start-up's dialogs share its class, and one
  # just closing may still be found by that.
  window=$(find_window 300 --name "^$main_title\$") || true
  xdotool windowmove --sync "$window" 0 0
  activate
  local before=written
  settings_written || before=none
  check "$name: the settings are written at the exit only" [ "$before" = none ]
  key_to_panel n
  xdotool key ctrl+h
  if [ "$how" = exit ]; then
    # The File menu opened with a click; its last item is Exit.
    piece file-menu-closed file_menu
    xdotool mousemove 15 9 click 1
    poll 30 changed_from file-menu-closed file-menu-open file_menu || true
    xdotool key Up Return
  else
    xdotool key alt+F4
  fi
  box=$(find_window 300 --name "^File Has Changed$") || true
  check "$name: \"File Has Changed\" asks" [ -n "$box" ]
  grab "quit-$name"
  if [ -n "$box" ]; then
    xdotool windowactivate --sync "$box"
    poll 50 has_focus "$box" || true
    xdotool key "$answer"
  fi
  if [ -n "$save" ]; then
    dialog=$(find_window 300 --name "^Save As$") || true
    if [ -n "$dialog" ]; then
      xdotool windowactivate --sync "$dialog"
      poll 50 has_focus "$dialog" || true
      xdotool key ctrl+a type "$save"
      xdotool key Return
    fi
  fi
  check "$name: the program ends" poll 300 gone "$kdx"
  code=none
  if gone "$kdx"; then
    code=0
    wait "$kdx" || code=$?
  fi
  check "$name: it ends with 0" [ "$code" = 0 ]
  check "$name: the settings are written" settings_written
  [ -z "$save" ] || check "$name: the battle is saved" test -s "$out/home/Saves/$save"
  [ "$code" = none ] || kdx=""
}
# end_run: one step towards the end of a game: the boxes up (its own, or those
# the computer's play brings up) are closed, the window is closed (Alt+F4 now and
# then, while no box is up) and "File Has Changed" answered No. True once kdx has
# ended; poll it with tries=0.
tries=0
end_run() {
  gone "$kdx" && return 0
  local id name
  for id in $(xdotool search --onlyvisible --name '.' 2>/dev/null); do
    name=$(xdotool getwindowname "$id" 2>/dev/null) || continue
    case "$name" in
      "File Has Changed") xdotool windowactivate --sync "$id" key n 2>/dev/null; return 1 ;;
      "" | "$main_title") ;;
      *) xdotool windowactivate --sync "$id" key Escape 2>/dev/null; return 1 ;;
    esac
  done
  if [ $((tries++ % 20)) = 0 ]; then
    window=$(xdotool search --onlyvisible --name "^$main_title\$" 2>/dev/null | head -1) || true
    [ -n "$window" ] && xdotool windowactivate --sync "$window" key alt+F4 2>/dev/null
  fi
  return 1
}
# quit_run NAME: the window closed as end_run closes it; the program ends with 0.
quit_run() {
  tries=0
  check "$1: the program ends" poll 600 end_run
  local code=none
  if gone "$kdx"; then
    code=0
    wait "$kdx" || code=$?
    kdx=""
  fi
  check "$1: it ends with 0" [ "$code" = 0 ]
}
# end_game: the game ended as end_run ends it, where what the section checks is
# not its end; the section fails when it does not end.
end_game() {
  [ -n "$kdx" ] || return 0
  tries=0
  if poll 600 end_run; then
    wait "$kdx" 2>/dev/null || true
  else
    echo "window-check: $section: the game did not end when closed"
    grab "not-ended"
    failed=1
    stop "$kdx"
  fi
  kdx=""
}

# ---- sections ------------------------------------------------------------------------------

# begin_section NAME: the section's folder (out), a fresh copy of the run's demo
# game folder in it, fresh settings of its own, no game running yet.
begin_section() {
  section=$1
  out=$root/$1
  rm -rf "$out"
  mkdir -p "$out/config/Vantrel"
  cp -r "$root/game" "$out/home"
  settings=$out/config/Vantrel/kdx.ini
  fresh_settings
  export XDG_CONFIG_HOME=$out/config
  log=$out/home/Logs/engine.log
  kdx="" window="" failed=0 tries=0
}
