#!/usr/bin/env bash
# The message catalogs of frtgn (po/es.po, po/en.po): lists the message ids
# of the sources (the texts in _("...") and N_("...")) and merges them into
# the catalogs, new ones untranslated in es.po and copied as they are into
# en.po (the ids are the English texts). Translate what msgmerge marks.
#   scripts/update_po.sh             update po/*.po
#   scripts/update_po.sh --pot FILE  only write the list of ids (the build does)
set -euo pipefail
cd "$(dirname "$0")/.."
pot_of_sources() {
  find src -name '*.cpp' -o -name '*.h' | LC_ALL=C sort |
    xgettext --language=C++ --from-code=UTF-8 --keyword=_ --keyword=N_ --omit-header --no-location \
      --add-comments=TRANSLATORS: --files-from=- -o "$1"
  touch "$1"  # xgettext writes nothing when no text is marked
}
if [ "${1:-}" = "--pot" ]; then
  pot_of_sources "$2"
  exit 0
fi
pot=$(mktemp)
trap 'rm -f "$pot"' EXIT
pot_of_sources "$pot"
for lang in es en; do
  msgmerge --quiet --update --backup=none --no-location --no-fuzzy-matching "po/$lang.po" "$pot"
done
msgen --no-location po/en.po | msgattrib --no-obsolete --no-location -o po/en.po -
msgattrib --no-obsolete --no-location -o po/es.po po/es.po
