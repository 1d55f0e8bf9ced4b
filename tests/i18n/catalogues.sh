#!/usr/bin/env bash
# Every catalogue of po/LINGUAS is complete: it compiles with msgfmt --check, has no
# untranslated and no fuzzy message, and holds every text the sources mark today.
#   catalogues.sh SOURCE_DIR
set -euo pipefail
src=$1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
"$src/scripts/update-po" --pot "$tmp/fresh.pot"
fail=0
while read -r lang; do
  case $lang in '#'*|'') continue ;; esac
  po="$src/po/$lang.po"
  if [ ! -f "$po" ]; then echo "$lang: po/$lang.po is missing"; fail=1; continue; fi
  if ! stats=$(msgfmt --check --statistics -o /dev/null "$po" 2>&1); then
    echo "$lang: msgfmt --check fails:"; echo "$stats"; fail=1; continue
  fi
  case $stats in *untranslated*|*fuzzy*) echo "$lang: $stats"; fail=1 ;; esac
  # Every text of the sources is in the catalogue (a new one needs scripts/update-po).
  if ! out=$(msgcmp --use-untranslated "$po" "$tmp/fresh.pot" 2>&1); then
    echo "$lang: texts of the sources missing from po/$lang.po:"; echo "$out"; fail=1
  fi
  echo "$lang: $stats"
done < "$src/po/LINGUAS"
if ! msgcmp --use-untranslated "$src/po/mathmeadow.pot" "$tmp/fresh.pot" >/dev/null 2>&1; then
  echo "po/mathmeadow.pot is older than the sources: run scripts/update-po"; fail=1
fi
exit $fail
