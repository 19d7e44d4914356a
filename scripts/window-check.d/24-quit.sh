# Quitting a changed battle: the battle changed (a stack selected with N and turned
# with Ctrl+H), the window closed with Alt+F4 (the window manager's close, as the
# title bar's X) or File > Exit, and "File Has Changed" answered: the process ends
# within a bound, with 0, and writes the settings back (the speeds, which only the
# exit writes, are then in kdx.ini); with Yes the battle is saved first, under the
# name given in Save As (quit, in lib.sh).

if start_game; then
  quit "Alt+F4 and No" alt+f4 n
fi
fresh_settings
if start_game; then
  quit "Alt+F4 and Yes" alt+f4 y quit.btl
fi
fresh_settings
if start_game; then
  quit "File Exit and No" exit n
fi
