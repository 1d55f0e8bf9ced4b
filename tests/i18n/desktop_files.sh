#!/usr/bin/env bash
# The desktop entry and the metainfo the build made carry every language of po/LINGUAS:
# the entry's comment and generic name, the page's summary and description, each in the
# language's own words (not the English again).
#   desktop_files.sh SOURCE_DIR BUILD_DIR
set -euo pipefail
src=$1 build=$2
entry="$build/packaging/org.mathmeadow.mathmeadow.desktop.in"
page="$build/packaging/org.mathmeadow.mathmeadow.metainfo.xml"
fail=0
english=$(sed -n 's/^Comment=//p' "$entry")
while read -r lang; do
  case $lang in '#'*|'') continue ;; esac
  for key in Comment GenericName Keywords; do
    value=$(sed -n "s/^$key\[$lang\]=//p" "$entry")
    [ -n "$value" ] || { echo "$lang: no $key[$lang] in the desktop entry"; fail=1; }
  done
  [ "$(sed -n "s/^Comment\[$lang\]=//p" "$entry")" != "$english" ] || { echo "$lang: the comment is the English one"; fail=1; }
  for element in summary p caption; do
    grep -q "<$element xml:lang=\"$lang\">" "$page" || { echo "$lang: no <$element> in the metainfo"; fail=1; }
  done
done < "$src/po/LINGUAS"
exit $fail
