#!/bin/sh
# Usage: idle_wakeups.sh BINARY ARGS... : idle context switches per second of all threads over 10 s.
dir=$(mktemp -d)
fifo=$dir/in
mkfifo $fifo
(cd $dir && "$@" < $fifo > /dev/null 2>&1) &
exec 3>$fifo
sleep 2
pid=$(pgrep -P $! | head -1); [ -z "$pid" ] && pid=$!
count() { cat /proc/$pid/task/*/status | awk '/ctxt_switches/ {s+=$2} END {print s}'; }
a=$(count); sleep 10; b=$(count)
echo "$* : $(( (b - a) )) switches in 10 s, threads: $(ls /proc/$pid/task | wc -l)"
echo quit >&3; exec 3>&-
wait
rm -rf $dir
