#!/usr/bin/env bash
# Starts the program twice with one home under a real X server and window manager, and leaves
# it each time through the menu bar (Alt+F, X). The second start must have its menu bar and
# toolbars back, so the menu is what ends the program both times.
# two_starts.sh QUIDDEX SAMPLE
set -u
bin=$1; sample=$2
for tool in Xvfb xdotool openbox xprop; do
  command -v $tool >/dev/null || { echo "skipped: $tool is not installed"; exit 77; }
done
tmp=$(mktemp -d)
trap 'kill $p $wm $xpid 2>/dev/null; rm -rf "$tmp"' EXIT
export HOME=$tmp/home XDG_CONFIG_HOME=$tmp/home/.config XDG_DATA_HOME=$tmp/home/.local/share XDG_RUNTIME_DIR=$tmp/run
mkdir -p "$HOME" "$XDG_RUNTIME_DIR"; chmod 700 "$XDG_RUNTIME_DIR"
cp "$sample" "$tmp/Sample.qdx"
unset QT_QPA_PLATFORM
exec 3<> "$tmp/displayfd"
Xvfb -displayfd 3 -screen 0 1280x900x24 -nolisten tcp >/dev/null 2>&1 & xpid=$!
for _ in $(seq 50); do [ -s "$tmp/displayfd" ] && break; sleep 0.1; done
export DISPLAY=:$(head -n1 "$tmp/displayfd")
openbox >/dev/null 2>&1 & wm=$!
# Keys reach the window only once the window manager runs and has given it the focus.
for _ in $(seq 100); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break; sleep 0.1; done
p=""
for run in 1 2; do
  "$bin" "$tmp/Sample.qdx" >"$tmp/run$run.log" 2>&1 & p=$!
  # A search fails outright when a window goes away under it (start-up makes and drops a few),
  # so search again until the window is there.
  win=""
  for _ in $(seq 600); do
    win=$(xdotool search --onlyvisible --name 'Quiddex' 2>/dev/null | head -n1)
    [ -n "$win" ] && break
    kill -0 $p 2>/dev/null || break
    sleep 0.1
  done
  if [ -z "$win" ]; then
    if kill -0 $p 2>/dev/null; then echo "start $run: no window appeared in 60 s"; else wait $p; echo "start $run: the program ended without a window (exit $?)"; fi
    cat "$tmp/run$run.log"; exit 1
  fi
  # Qt fires a window's shortcuts (the menu bar's Alt+F among them) only once it counts the
  # window as active; on a loaded machine the window manager's activation can come late, and
  # the keys then type into the focused box. A click on the status bar activates the window as
  # a user's would. Three tries; without a menu bar none ends the program.
  eval "$(xdotool getwindowgeometry --shell "$win")"
  for try in 1 2 3; do
    sleep 1.5
    xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win" 2>/dev/null
    xdotool mousemove --window "$win" $((WIDTH / 2)) $((HEIGHT - 6)) click 1
    sleep 0.5
    xdotool key --delay 300 Escape alt+f x
    for _ in $(seq 50); do kill -0 $p 2>/dev/null || break; sleep 0.1; done
    kill -0 $p 2>/dev/null || break
  done
  if kill -0 $p 2>/dev/null; then
    echo "start $run: File > Exit through the menu bar did not end the program (menu bar missing?)"
    echo "focused window: $(xdotool getwindowfocus getwindowname 2>&1)"
    sed -n '/^\[tb_/,/^$/p' "$XDG_CONFIG_HOME/Quiddex/Quiddex Settings.ini" 2>/dev/null | head -40
    exit 1
  fi
  wait $p
  [ -f "$XDG_CONFIG_HOME/Quiddex/Quiddex Settings.ini" ] || { echo "start $run: no settings file written"; exit 1; }
  echo "start $run: left through the menu bar"
done
