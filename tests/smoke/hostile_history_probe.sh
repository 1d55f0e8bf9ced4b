#!/bin/sh
# A probe of the history's files, the report and the lock under hostile surroundings: each
# case lays out a data directory with good records and a good history of 40 units, spoils
# one thing around it, runs the game (a start and a quit in the control mode) and the
# report, and prints what they said, their exit status and what the directory holds after.
# A measurement for a person to read, never a test: nothing here passes or fails.
#
#   tests/smoke/hostile_history_probe.sh GAME MAKE_HISTORY [CASE...]
#
# MAKE_HISTORY is build/bench/make_history. Needs the sqlite3 shell; the cases of a full
# disk and of a read-only directory need root (a small tmpfs, a run as "nobody") and are
# skipped without it. Every run has a time limit: a hang shows as status 124.
set -u
GAME=$(realpath "$1")
MAKE=$(realpath "$2")
shift 2
WORK=$(mktemp -d /tmp/hostile-probe-XXXXXX)
chmod 755 "$WORK"
trap 'mountpoint -q "$WORK/small" 2>/dev/null && umount "$WORK/small"; rm -rf "$WORK"' EXIT
H=mathmeadow_history.sqlite
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy

fresh() {
    rm -rf "$WORK/D" "$WORK/O"
    mkdir -p "$WORK/O"
    "$MAKE" "$WORK/D" 40
}

# run LABEL [launcher...] -- ARGS: one run of the game with a 10 s limit, its output shortened.
run() {
    label=$1
    shift
    launcher=""
    while [ "$1" != "--" ]; do launcher="$launcher $1"; shift; done
    shift
    out=$(printf 'quit\n' | timeout -k 2 10 $launcher "$GAME" "$@" 2>&1)
    status=$?
    printf '  %s: status %s\n' "$label" "$status"
    {
        printf '%s\n' "$out" | grep -v '^{' | grep -v '^ *$'
        # The control mode's log lines of the history, the records and the lock.
        printf '%s\n' "$out" | grep -o '"log":\[[^]]*\]' | sed 's/^"log":\["//; s/"\]$//; s/","/\n/g' |
            grep -E 'history|record|lock'
    } | sed 's/^/      /' | head -n 12
}

game() { run "game" "$@" -- --headless --control --data-dir "$WORK/D"; }
report() { run "report" "$@" -- --report --data-dir "$WORK/D"; }
units() {
    n=$(sqlite3 "file:$1?immutable=1" 'SELECT count(*) FROM units' 2>&1)
    printf '  units in %s: %s\n' "$(basename "$1")" "$n"
}
listing() { printf '  in D: %s\n' "$(ls -A "$WORK/D" | grep -v '^zorblm' | tr '\n' ' ')"; }
entry() { # mode level ms
    printf '"{\\"version\\":1,\\"mode\\":\\"%s\\",\\"level\\":%s,\\"date\\":\\"2026-12-24T12:00:00Z\\",\\"ms\\":%s,\\"shown\\":[[7,8,15],[3,4,7]],\\"hidden\\":[2,2],\\"wrong\\":[[],[]]}"' "$1" "$2" "$3"
}
old_json() { # bad level, bad ms: six bad entries and one good one of 8 s
    e=$(entry addition "$1" "$2")
    printf '{"entries":[%s,%s,%s,%s,%s,%s,%s]}' "$e" "$e" "$e" "$e" "$e" "$e" "$(entry addition 2 8000)"
}
is_root() { [ "$(id -u)" = 0 ]; }

case_fifo_json() {
    echo "1. a FIFO as the old JSON history"
    fresh; mkfifo "$WORK/D/mathmeadow_history.json"; game; listing
    rm "$WORK/D/$H"; mkfifo "$WORK/D/mathmeadow_history.json" 2>/dev/null; report
}
case_zero_json() {
    echo "2. the old JSON history a link to /dev/zero (address space held to 1 GB)"
    fresh; ln -s /dev/zero "$WORK/D/mathmeadow_history.json"
    game prlimit --as=1000000000; listing
    rm -f "$WORK/D/$H" "$WORK/D"/mathmeadow_history.json*; ln -s /dev/zero "$WORK/D/mathmeadow_history.json"
    report prlimit --as=1000000000
    rm -f "$WORK/D"/mathmeadow_history.json*
    ln -s "$WORK/O/big.json" "$WORK/D/mathmeadow_history.json"
    head -c 20000000 /dev/zero | tr '\0' ' ' > "$WORK/O/big.json"
    echo "   the old JSON history a link to a file of 20 MB elsewhere"; report
}
case_link_sqlite() {
    echo "3. the history a link to another history elsewhere"
    fresh; "$MAKE" "$WORK/O" 5; mv "$WORK/O/$H" "$WORK/O/other.sqlite"; rm "$WORK/D/$H"; ln -s "$WORK/O/other.sqlite" "$WORK/D/$H"
    game; listing; printf '  in O: %s\n' "$(ls -A "$WORK/O" | tr '\n' ' ')"; units "$WORK/O/other.sqlite"; report
}
case_fifo_sqlite() {
    echo "4. a FIFO as the SQLite history"
    fresh; rm "$WORK/D/$H"; mkfifo "$WORK/D/$H"; report; game; listing; game
}
case_full_disk() {
    echo "5a. a full disk at start"
    is_root || { echo "  skipped: needs root for a small tmpfs"; return; }
    fresh; mkdir -p "$WORK/small"; mount -t tmpfs -o size=160k tmpfs "$WORK/small"
    cp "$WORK/D"/* "$WORK/small/"; head -c 10000000 /dev/zero > "$WORK/small/filler" 2>/dev/null
    run game -- --headless --control --data-dir "$WORK/small"
    printf '  in the disk: %s\n' "$(ls -A "$WORK/small" | tr '\n' ' ')"; units "$WORK/small/$H"
    run report -- --report --data-dir "$WORK/small"
    rm "$WORK/small/filler"; run "game, with space again" -- --headless --control --data-dir "$WORK/small"
    units "$WORK/small/$H"
    umount "$WORK/small"
}
case_companion_links() {
    for c in wal shm; do
        echo "5b. a -$c that is a link"
        fresh; ln -s "$WORK/O/elsewhere-$c" "$WORK/D/$H-$c"; game; listing
        printf '  in O: %s\n' "$(ls -A "$WORK/O" | tr '\n' ' ')"; units "$WORK/D/$H"; report
    done
}
case_readonly_dir() {
    echo "5c/8b. a read-only data directory"
    is_root || { echo "  skipped: needs root to run as nobody"; return; }
    fresh; chown -R nobody "$WORK/D"; chmod 555 "$WORK/D"
    game setpriv --reuid=nobody --regid=nogroup --clear-groups; listing; units "$WORK/D/$H"
    report setpriv --reuid=nobody --regid=nogroup --clear-groups; listing
}
case_schema() {
    echo "6a. the exercises table dropped"
    fresh; sqlite3 "$WORK/D/$H" 'DROP TABLE exercises' >/dev/null; game; listing; game; report
    echo "6b. our application_id, user_version 0 and a units table of another kind"
    fresh; rm "$WORK/D/$H"
    sqlite3 "$WORK/D/$H" 'PRAGMA application_id=1296910385; CREATE TABLE units(x); INSERT INTO units VALUES(1)' >/dev/null
    report; game; listing; report
}
case_counts() {
    echo "7a. six old entries of level -5 and one good one of 8 s"
    fresh; rm "$WORK/D/$H"; old_json -5 8000 > "$WORK/D/mathmeadow_history.json"
    report | grep -E "status|left out|time played"
    game; listing; report | grep -E "status|left out|time played"
    echo "7b. six old entries of 1e308 ms and one good one"
    fresh; rm "$WORK/D/$H"; old_json 2 1e308 > "$WORK/D/mathmeadow_history.json"
    report | grep -E "status|could not be true|time played"
}
case_journal() {
    echo "8a. a -journal beside a good history"
    fresh; head -c 4096 /dev/urandom > "$WORK/D/$H-journal"; report | head -n 8; listing
    echo "8c. what a report leaves beside a good history"
    fresh; report | head -n 3; listing
}
case_lock_link() {
    echo "9. a .lock that is a link"
    fresh; ln -s "$WORK/O/elsewhere.lock" "$WORK/D/.lock"
    (sleep 3; echo quit) | timeout 10 "$GAME" --headless --control --data-dir "$WORK/D" > "$WORK/first.out" 2>&1 &
    sleep 1
    run "second game" -- --headless --control --data-dir "$WORK/D"
    wait
    printf '  first game said: %s\n' "$(grep -v '^{' "$WORK/first.out" | head -n 2 | tr '\n' ' ')"
    printf '  .lock is now: %s\n' "$(stat -c %F "$WORK/D/.lock")"
    echo "9b. a .lock that is a hard link to a record"
    fresh; ln "$WORK/D/zorblm_levels_addition.json" "$WORK/D/.lock"; game
    printf '  the record now starts: %s\n' "$(head -c 40 "$WORK/D/zorblm_levels_addition.json")"
}
case_html() {
    echo "10. --html over a record of the data directory"
    fresh; before=$(md5sum < "$WORK/D/zorblm_levels_addition.json")
    run "report --html" -- --report --html "$WORK/D/zorblm_levels_addition.json" --data-dir "$WORK/D"
    [ "$before" = "$(md5sum < "$WORK/D/zorblm_levels_addition.json")" ] && echo "  the record is unchanged" ||
        echo "  the record was replaced"
    ln -s "$WORK/D/zorblm_levels_addition.json" "$WORK/O/page.html"
    run "report --html through a link" -- --report --html "$WORK/O/page.html" --data-dir "$WORK/D"
    run "report --html elsewhere" -- --report --html "$WORK/O/report.html" --data-dir "$WORK/D"
}

case_more() {
    echo "11. more: a .lock that is a directory, a .lock FIFO, a -journal FIFO, the history a directory, an old JSON history of 17 MB"
    fresh; mkdir "$WORK/D/.lock"; game
    fresh; mkfifo "$WORK/D/.lock"; game; printf '  .lock is now: %s\n' "$(stat -c %F "$WORK/D/.lock")"
    fresh; mkfifo "$WORK/D/$H-journal"; game; units "$WORK/D/$H"
    fresh; rm "$WORK/D/$H"; mkdir "$WORK/D/$H"; game; listing; report | head -n 3
    fresh; head -c 17000000 /dev/zero | tr '\0' ' ' > "$WORK/D/mathmeadow_history.json"; game; listing
}

ALL="fifo_json zero_json link_sqlite fifo_sqlite full_disk companion_links readonly_dir schema counts journal lock_link html more"
for c in ${*:-$ALL}; do
    "case_$c"
    echo
done
