#!/bin/sh
# Instructions per cursor key in the file window, counted by callgrind: the program runs in a
# private tmux server over a folder of 200 files; instrumentation is switched on after start-up, KEYS
# keys (Down and Up in turn, one every 50 ms, each drawn before the next) are typed, and the
# count is divided by KEYS. The same span with no key typed is counted too (the idle cost of the
# mouse polling), and is left in the figure rather than taken out.
#
#   bench/callgrind_key_down.sh [build-dir] [keys]
set -eu
build=$(CDPATH= cd -- "${1:-build}" && pwd)
keys=${2:-100}
command -v valgrind >/dev/null || { echo "valgrind is not installed"; exit 0; }
command -v tmux >/dev/null || { echo "tmux is not installed"; exit 0; }
work=$(mktemp -d /tmp/kstr-callgrind-XXXXXX)
sock=kstr-callgrind-$$
trap 'tmux -L $sock kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
mkdir "$work/files"
i=0
while [ $i -lt 200 ]; do echo $i >"$work/files/file$i.txt"; i=$((i + 1)); done
dos="$build/dos"

count() {  # $1: label, $2: keys to type
  out="$work/callgrind.$1"
  tmux -L $sock -f /dev/null new-session -d -s cg -x 80 -y 25 \
    "cd '$work/files' && exec env PATH='$dos':\$PATH COMSPEC='$dos/COMMAND.COM' KSTRDRIVES='C=$work;Z=/' TERM=xterm-256color LANG=C.UTF-8 valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file='$out' '$dos/KSTR.EXE' 'C:\\FILES' 'C:\\FILES'"
  sleep 8  # start-up under valgrind
  if tmux -L $sock capture-pane -p -t cg | grep -q "WARNING - NO archive"; then
    tmux -L $sock send-keys -t cg Enter
    sleep 3
  fi
  pid=$(tmux -L $sock display-message -p -t cg '#{pane_pid}')  # valgrind itself (exec)
  callgrind_control -i on "$pid" >/dev/null
  n=0
  while [ $n -lt "$keys" ]; do
    if [ "$2" -gt 0 ]; then
      if [ $((n % 2)) -eq 0 ]; then tmux -L $sock send-keys -t cg Down; else tmux -L $sock send-keys -t cg Up; fi
    fi
    sleep 0.05
    n=$((n + 1))
  done
  sleep 1
  tmux -L $sock capture-pane -p -t cg >"$work/screen.$1"
  callgrind_control -i off "$pid" >/dev/null
  tmux -L $sock send-keys -t cg M-x
  sleep 4
  tmux -L $sock kill-server 2>/dev/null || true
  callgrind_annotate "$out" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1; exit }'
}

typed=$(count keys 1)
idle=$(count idle 0)
echo "instructions with $keys cursor keys: $typed"
echo "instructions in the same span with no key: $idle"
echo "per cursor key: $((typed / keys)) (idle share $((idle / keys)))"
