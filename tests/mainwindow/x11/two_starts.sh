#!/usr/bin/env bash
# Starts the program twice with one home under a real X server and window manager, and leaves
# it each time through the menu bar (Alt+F, X). The second start must have its menu bar and
# toolbars back, so the menu is what ends the program both times.
# two_starts.sh QUIDDEX SAMPLE
set -u
bin=$1; sample=$2
for tool in Xvfb xdotool openbox; do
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
sleep 0.5
p=""
for run in 1 2; do
  "$bin" "$tmp/Sample.qdx" >"$tmp/run$run.log" 2>&1 & p=$!
  win=$(timeout 20 xdotool search --sync --onlyvisible --name 'Quiddex' 2>/dev/null | head -n1)
  [ -n "$win" ] || { echo "start $run: no window appeared"; cat "$tmp/run$run.log"; exit 1; }
  xdotool windowactivate --sync "$win" 2>/dev/null || xdotool windowfocus --sync "$win"
  sleep 1.5
  xdotool key --delay 300 alt+f x
  for _ in $(seq 100); do kill -0 $p 2>/dev/null || break; sleep 0.1; done
  if kill -0 $p 2>/dev/null; then
    echo "start $run: File > Exit through the menu bar did not end the program (menu bar missing?)"
    sed -n '/^\[tb_/,/^$/p' "$XDG_CONFIG_HOME/Quiddex/Quiddex Settings.ini" 2>/dev/null | head -40
    exit 1
  fi
  wait $p
  [ -f "$XDG_CONFIG_HOME/Quiddex/Quiddex Settings.ini" ] || { echo "start $run: no settings file written"; exit 1; }
  echo "start $run: left through the menu bar"
done
