# The Comm Dialog minimized leaves the game's window where it is.
#
# The demo started and Modes > Direct-Play Host chosen: the Comm Dialog opens.
# The player minimizes it with its title bar's minimize button, gets it back with
# Modes > Communication Dialog, and minimizes it again with the window manager's
# request to iconify it (what a key or a task bar sends). Each time the chat
# window goes alone: under a window manager without a task bar (openbox here) a
# minimized main window could not be got back, and the main window stays mapped
# and shown, its pixels as before. The program then ends cleanly.
mapped() { xwininfo -id "$1" 2>/dev/null | grep -q "Map State: IsViewable"; }
comm_shown() { [ -n "$(of_pid "$kdx" "^Comm Dialog\$")" ]; }
comm_hidden() { ! comm_shown; }
# The map's upper left, which the chat window (moved to the lower right) leaves free.
map_free=(500 350 190 120)
if start_demo; then
  modes_item "$window" 31 "Player Dialog" || true
  player=$(find_window 100 --name "^Player Dialog$") || true
  [ -n "$player" ] && xdotool windowactivate --sync "$player" key Return
  chat=$(find_window 100 --name "^Comm Dialog$") || true
  check "comm minimize: the Comm Dialog opens on hosting" [ -n "$chat" ]
  if [ -n "$chat" ]; then
    # The chat window away from the map's middle, the main window as it stands.
    xdotool windowmove --sync "$chat" 700 500
    poll 50 settled view || true
    piece main-before map_free
    grab comm-minimize-1-hosting
    # Its title bar's minimize button: openbox lays out minimize, maximize and
    # close at the frame's top right, 16 pixels apart.
    eval "$(xdotool getwindowgeometry --shell "$chat")"
    xdotool mousemove --window "$chat" 0 0
    eval "$(xdotool getmouselocation --shell)"
    xdotool mousemove $((X + WIDTH - 42)) $((Y - 10)) click 1
    check "comm minimize: its minimize button minimizes the Comm Dialog" poll 50 comm_hidden
    grab comm-minimize-2-button
    check "comm minimize: the main window stays mapped after the minimize button" mapped "$window"
    check "comm minimize: the main window shows as before" poll 50 unchanged_from main-before main-after map_free
    # The chat comes back from the menu.
    modes_item "$window" 257 "Comm Dialog" || true
    check "comm minimize: Modes > Communication Dialog shows the chat again" poll 50 comm_shown
    grab comm-minimize-3-back
    # The window manager's iconify request, as a key of its own or a task bar sends it.
    chat=$(of_pid "$kdx" "^Comm Dialog\$")
    [ -n "$chat" ] && xdotool windowminimize "$chat"
    check "comm minimize: an iconify request minimizes the Comm Dialog" poll 50 comm_hidden
    grab comm-minimize-4-iconified
    check "comm minimize: the main window stays mapped after an iconify request" mapped "$window"
    check "comm minimize: the main window still shows as before" poll 50 unchanged_from main-before main-after map_free
  fi
  quit_run "comm minimize"
fi
