#!/usr/bin/env bash
# The command line in Spanish: a table of commands and refusals run under
# LANGUAGE=es LANG=es_ES.UTF-8, every line they say to people scanned for
# English words. A message the catalogs lack falls back to its English text
# and fails the battery.
#   tests/spanish_battery.sh FRTGN            fails (exit 1) on any English line
#   tests/spanish_battery.sh FRTGN --count    also counts the distinct message
#                                             templates: Spanish, mixed, English
# What other programs read is left out: the run summary (completed: ...,
# dry run: ..., cancelled), CSV and JSON, the trace log and the procedure's
# own texts.
set -uo pipefail
frtgn=$(realpath "$1")
count=${2:-}
dir=$(mktemp -d /tmp/frtgn-battery-XXXXXX)
trap 'rm -rf "$dir"' EXIT
cd "$dir" || exit 2
export LANGUAGE=es
unset LC_ALL LC_MESSAGES LANG
export LANG=es_ES.UTF-8 2>/dev/null
unset FRTGN_DB
export FRTGN_HOME="$dir"

"$frtgn" demo --db demo.db >/dev/null 2>&1 || { echo "battery: demo failed"; exit 2; }
"$frtgn" demo --db small.db --employees 3 >/dev/null 2>&1
mkdir folder
echo "not a database" >notdb.db
sqlite3 empty.db 'CREATE TABLE X(a);'
printf 'CODIGO,NOMBRE\nE1\n' >bad.csv
run="run --db demo.db --process RET1 --payroll-type 01 --payroll-class 01 --year 2024 --month 04 --period 01"
run2="run --db demo.db --process RET1 --payroll-type 01 --payroll-class 01 --year 2024 --month 04 --period 02"
explain="explain --db demo.db --process RET1 --payroll-type 01 --payroll-class 01 --year 2024 --month 04 --period 01"

# name | what to scan (all: stdout and stderr; err: stderr only; head: stderr
# and the first line of stdout, a listing's heads) | arguments
cases=(
  "help|all|--help"
  "help run|all|help run"
  "help check|all|help check"
  "help import|all|help import"
  "help novelties|all|help novelties"
  "help user|all|help user"
  "help serve|all|help serve"
  "help audit|all|help audit"
  "run --help|all|run --help"
  "user add --help|all|user add --help"
  "help frob|all|help frob"
  "manpage|all|manpage"
  "no command|all|"
  "not a command|all|frob"
  "missing options|all|run"
  "missing some|all|run --db demo.db --process RET1"
  "not converted|all|$run --copies abc"
  "not expected|all|runs --db demo.db uno dos"
  "excludes|all|$run --print --no-print"
  "out of range|all|demo --db x.db --employees 0"
  "unknown option|all|runs --db demo.db --frob"
  "format refused|all|runs --db demo.db --format xml"
  "db missing|all|runs --db missing.db"
  "db folder|all|runs --db folder"
  "db not sqlite|all|runs --db notdb.db"
  "db no schema|all|runs --db empty.db"
  "db pg down|all|runs --db postgresql://nobody@127.0.0.1:1/x"
  "check|all|check --db demo.db"
  "check process|all|check --db demo.db --process XXX"
  "check empty|all|check --db empty.db"
  "destination|all|$run --destination Foo"
  "disco no file|all|$run --destination Disco"
  "file folder|all|$run --destination Archivo --file folder/nope/x.txt"
  "font|all|$run --destination Disco --file r.pdf --font Nofont,10"
  "app-path|all|$run --headless --app-path /nonexistent/where"
  "copies|all|$run --copies 0"
  "user long|all|$run --headless --user abcdefghijklmnopqrstuvwxyz"
  "process unknown|all|run --db demo.db --process XXXX --payroll-type 01 --payroll-class 01 --year 2024 --month 04 --period 01"
  "year|all|run --db demo.db --process RET1 --payroll-type 01 --payroll-class 01 --year 20x4 --month 04 --period 01"
  "month|all|run --db demo.db --process RET1 --payroll-type 01 --payroll-class 01 --year 2024 --month 13 --period 01"
  "period not in CPR|all|$run2 --headless"
  "dry run|all|$run --headless --dry-run"
  "run|all|$run --headless"
  "run again|all|$run --headless"
  "again advice|all|run --db demo.db --process RET1 --payroll-type 01 --payroll-class 01 --year 2024 --month 05 --period 01 --headless"
  "replace and append|all|$run --headless --replace --append"
  "explain|all|$explain --employee E00012"
  "explain nobody|all|$explain --employee NOPE"
  "runs|head|runs --db demo.db"
  "runs csv|err|runs --db demo.db --format csv"
  "trace|err|trace --db demo.db --run 1"
  "trace none|all|trace --db demo.db --run 99"
  "novelties|head|novelties --db demo.db --run 2"
  "novelties summary|all|novelties --db demo.db --run 2 --summary"
  "novelties none|all|novelties --db demo.db --run 99"
  "spreadsheet|all|novelties --db demo.db --run 2 --spreadsheet"
  "compare|all|novelties --db demo.db --run 2 --compare 1"
  "undo none|all|undo --db demo.db --run 99"
  "undo|all|undo --db demo.db --run 2"
  "undo again|all|undo --db demo.db --run 2"
  "undo dry run|all|undo --db demo.db --run 1"
  "import nvn|all|import --db demo.db --table NVN bad.csv"
  "import unknown|all|import --db demo.db --table FOO bad.csv"
  "import no file|all|import --db demo.db --table EMP nofile.csv"
  "import bad|all|import --db demo.db --table EMP bad.csv"
  "export unknown|all|export --db demo.db --table FOO"
  "export|err|export --db demo.db --table LIQ"
  "demo refused|all|demo --db demo.db"
  "init|all|init --db new.db"
  "init folder|all|init --db folder"
  "user list|all|user list --db demo.db"
  "user add role|all|user add ana --role chief --db demo.db"
  "user remove nobody|all|user remove nobody --db demo.db"
  "user passwd nobody|all|user passwd nobody --db demo.db"
  "serve missing|all|serve --db missing.db"
  "serve listen|all|serve --db demo.db --listen nowhere:x"
  "audit|head|audit --db demo.db"
  "audit format|all|audit --db demo.db --format xml"
  "completion|all|completion tcsh"
  "metafile|all|$run --destination MetaFile --file pages.wmf --no-print --dry-run --quiet"
  "disco|all|$run --destination Disco --file r.pdf --print --dry-run --quiet"
)

out="$dir/said.txt"
: >"$out"
# one line of a case: its name, then the line
say() { while IFS= read -r line; do printf '%s\t%s\n' "$1" "$line"; done; }
for c in "${cases[@]}"; do
  name=${c%%|*}
  rest=${c#*|}
  scan=${rest%%|*}
  args=${rest#*|}
  # shellcheck disable=SC2086
  if [ "$scan" = all ]; then
    "$frtgn" $args </dev/null 2>&1 | say "$name" >>"$out"
  elif [ "$scan" = head ]; then
    { "$frtgn" $args </dev/null 2>&3 | head -1; } 3>&1 | say "$name" >>"$out"
  else
    "$frtgn" $args </dev/null 2>&1 >/dev/null | say "$name" >>"$out"
  fi
done
# on a terminal: the progress line and the question to print
# (the employee's name after the code is the company's data, not a message)
script -qec "$frtgn $run --destination Disco --file t.pdf --dry-run" /dev/null <<<"n" 2>&1 |
  tr '\r' '\n' | sed -E 's/\b(E[0-9]{5}) .*$/\1/' | say "terminal" >>"$out"
# a lock another program holds
(echo 'BEGIN EXCLUSIVE;'; sleep 5) | sqlite3 small.db &
for _ in $(seq 50); do
  sqlite3 small.db 'BEGIN IMMEDIATE; ROLLBACK;' 2>/dev/null || break
  sleep 0.1
done
"$frtgn" run --db small.db --process RET1 --payroll-type 01 --payroll-class 01 --year 2024 --month 04 --period 01 \
  --headless --wait 0 2>&1 | say "lock" >>"$out"
wait

# A line as its template: values, options, commands, paths and codes left out.
template() {
  sed -E -e 's/\x1b\[[0-9;]*[A-Za-z]//g' \
    -e 's/\\-/-/g; s/\\f[BIR]//g; s/\\e/\\/g; s/\\&//g; s/^\.[A-Z]+ ?//' \
    -e 's/^[[:space:]]*frtgn [^:]*$//' \
    -e "s/'[^']*'//g; s/\"[^\"]*\"//g; s/\`[^\`]*\`//g" \
    -e 's#[[:alnum:]_.~-]*/[^[:space:],;:)]*##g' \
    -e 's/--?[[:alnum:]][[:alnum:]-]*//g' \
    -e 's/\bfrtgn( [a-z]+)?//g' \
    -e 's/^[[:space:]]+[a-z]+[[:space:]]{2,}/ /' \
    -e 's/[[:alnum:]_-]+\.(db|csv|pdf|txt|wmf|wsy)\b//g' \
    -e 's/\b[[:upper:]][[:upper:][:digit:]_:,.]+\b//g' \
    -e 's/[0-9][0-9.,:%]*/0/g' -e 's/[[:space:]]+/ /g; s/^ //; s/ $//'
}
english='\b(the|is|are|was|were|not|of|and|with|to|there|this|that|from|for|by|has|have|been|cannot|can|which|when|would|its|it|or|be|found|required|expected|command|commands|file|database|table|run|runs|row|rows|novelties|employee|employees|period|user|users|password|failed|option|options|usage|print|help|list|value|exported|registered|undone|stopped|imported|into|only|every|one|each|line|page|show|shows|gives|without|after|before|see|also|name|names|exit|status|default|write|writes|read|reads|lists|given|missing|refused|done|none|all|any|more|than|other|subcommand|subcommands|positionals|excludes|needs|message|program|version|display|and|yes|converted|convert|expected|arguments)\b'
spanish='\b(el|la|los|las|de|del|un|una|que|es|en|no|se|por|para|con|sin|su|sus|al|y|o|ya|hay|ninguna|ningún|está)\b|[áéíóúñ¿¡]'

summary='^(completed: |dry run: |cancelled$)'
fails=0
declare -A seen
es=0 mixed=0 en=0
while IFS=$'\t' read -r name line; do
  [[ $line =~ $summary ]] && continue
  # the PostgreSQL client library speaks its own words after the frame
  [ "$name" = "db pg down" ] && line=${line%%: connection to server*}
  # the progress line ends with the employee in hand: a code and a name
  [ "$name" = terminal ] && line=$(printf '%s\n' "$line" | sed -E 's/  [[:upper:]][[:digit:]]+ .*$//')
  t=$(printf '%s\n' "$line" | template)
  [ -z "$t" ] && continue
  words=$(printf '%s\n' "$t" | grep -oiE "$english" | wc -l)
  sp=$(printf '%s\n' "$t" | grep -oiE "$spanish" | wc -l)
  if [ "$words" -gt 0 ]; then
    echo "English in '$name': $line"
    fails=$((fails + 1))
  fi
  # a help page, the man page and a listing count as one template each
  case $name in
    help* | *--help | manpage | runs | novelties* | compare | explain | "user list" | audit) key="$name" ;;
    *) key="$t" ;;
  esac
  [ "$words" -eq 0 ] && [ "$sp" -eq 0 ] && [ "$key" = "$t" ] && continue
  kind=es
  if [ "$words" -gt 0 ] && [ "$sp" -gt 0 ]; then kind=mixed; elif [ "$words" -gt 0 ]; then kind=en; fi
  prev=${seen[$key]:-}
  # a page is as English as its most English line
  if [ -z "$prev" ] || [ "$prev" = es ] || [ "$kind" = en ]; then seen[$key]=$kind; fi
done <"$out"
if [ "$count" = --count ]; then
  for k in "${seen[@]}"; do case $k in es) es=$((es + 1)) ;; mixed) mixed=$((mixed + 1)) ;; en) en=$((en + 1)) ;; esac; done
  echo "templates: $((es + mixed + en)): $es Spanish, $mixed mixed, $en English (cases: ${#cases[@]} + 2)"
fi
if [ "$fails" -gt 0 ]; then
  echo "battery: $fails lines in English"
  exit 1
fi
echo "battery: every line in Spanish"
