# The menus from the keyboard alone, the mouse never used: F10 opens the File
# menu, whose Save As (its fourth item) is reached with Down and chosen with
# Return: the Save As dialog shows, and Escape closes it. Alt pressed and released
# alone does the same. F10 and Escape close the menu and give the keys back to the
# window: F9 then pauses at once, which the status line says, and F9 again goes
# on. Alt with a key (Alt+Z, Scheduled) opens that command's
# dialog and no menu; nor does Alt+1 (a zoom, no window) open one. At the end
# F10, Up (Exit, the menu's last item) and Return, then No to "File Has
# Changed", end the program, with 0.

# The status line's text, left of the status bar's other panes.
status_text=(600 18 5 781)

start_demo || return 0

# menu_opened NAME: the File menu has dropped down since menu-closed was grabbed.
menu_opened() { poll 30 changed_from menu-closed "$1" file_menu; }
# save_as_by_keys NAME KEY...: the keys open the File menu, Down four times and
# Return choose Save As, whose dialog must show; Escape closes it.
save_as_by_keys() {
  local name=$1 dialog
  shift
  activate
  poll 50 has_focus "$window" || true
  calm_menu
  xdotool key "$@"
  check "menu keys: $name opens the File menu" menu_opened "menu-$name"
  grab "menu-keys-$name-open"
  xdotool key Down Down Down Down Return
  dialog=$(find_window 300 --name "^Save As$") || true
  check "menu keys: $name, Down and Return choose Save As: its dialog shows" [ -n "$dialog" ]
  grab "menu-keys-$name-save-as"
  [ -n "$dialog" ] || return 0
  xdotool windowactivate --sync "$dialog"
  poll 50 has_focus "$dialog" || true
  xdotool key Escape
  check "menu keys: Escape closes the Save As dialog" poll 100 shut "^Save As$"
  poll 30 unchanged_from menu-closed "menu-$name-closed" file_menu || true
}
# calm_menu: the File menu's place, no menu over it, kept as menu-closed.
calm_menu() {
  rm -f "$out/settle-last.png"
  poll 30 settled file_menu || true
  piece menu-closed file_menu
}

save_as_by_keys F10 F10
save_as_by_keys Alt alt

# F10, Escape, then F9 (Pause): the pause's words in the status line at once.
activate
calm_menu
piece status-before status_text
xdotool key F10
check "menu keys: F10 opens the File menu before Escape" menu_opened menu-escape-open
xdotool key Escape
check "menu keys: Escape closes the File menu" poll 30 unchanged_from menu-closed menu-escape-closed file_menu
xdotool key F9
check "menu keys: F10, Escape, F9 pauses at once" poll 30 changed_from status-before status-paused status_text
grab menu-keys-escape-f9
xdotool key F9
poll 30 unchanged_from status-before status-going-on status_text || true

# Alt with a command's key is that command's, never the menus'.
activate
calm_menu
xdotool key alt+z
check "menu keys: Alt+Z opens the Scheduled Dialog" poll 100 shows "^Scheduled Dialog$"
check "menu keys: Alt+Z opens no menu" never changed_from menu-closed menu-alt-z file_menu
grab menu-keys-alt-z
close_box "Scheduled Dialog" Escape

# Alt with a key that opens no window (Alt+1, the 2D Extreme Zoom-Out View) opens
# no menu either; Alt+3 gives the 2D Normal View back.
activate
calm_menu
xdotool key alt+1
check "menu keys: Alt+1 opens no menu" never changed_from menu-closed menu-alt-1 file_menu
grab menu-keys-alt-1
xdotool key alt+3
poll 30 settled view || true

# File > Exit from the keyboard ends the program.
activate
calm_menu
xdotool key F10
menu_opened menu-exit || true
xdotool key Up Return
box_keys "File Has Changed" n
poll 300 gone "$kdx" || grab menu-keys-not-ended
check "menu keys: F10, Up, Return (Exit) and No end the program" gone "$kdx"
code=none
if gone "$kdx"; then
  code=0
  wait "$kdx" || code=$?
  kdx=""
fi
check "menu keys: it ends with 0" [ "$code" = 0 ]
end_game
