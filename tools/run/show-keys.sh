#!/usr/bin/env bash
# Prints the hotkeys a settings.ini holds (the optional previous-item and stop
# keys only when set), as the program reads them: the "Settings" section, key
# names in any case, the first of a repeated key, the value without
# surrounding blanks.
# Usage: tools/run/show-keys.sh <settings.ini>
set -euo pipefail
file="$1"
values="$( [ -f "$file" ] && awk '
  /^[ \t]*\[/ { section = tolower($0); gsub(/[ \t\r]/, "", section); inside = (section == "[settings]"); next }
  inside && index($0, "=") > 0 {
    key = tolower(substr($0, 1, index($0, "=") - 1)); gsub(/^[ \t]+|[ \t]+$/, "", key)
    value = substr($0, index($0, "=") + 1); sub(/\r$/, "", value); gsub(/^[ \t]+|[ \t]+$/, "", value)
    if (!(key in seen)) { seen[key] = 1; print key "=" value }
  }' "$file" || true)"
key() { printf '%s\n' "$values" | sed -n "s/^$1=//p" | head -n 1; }
next_checklist="$(key key1)"
next_item="$(key key2)"
# The previous-item and stop keys are optional: named only when set.
optional=""
[ -n "$(key key3)" ] && optional+="   Previous item: $(key key3)"
[ -n "$(key key4)" ] && optional+="   Stop: $(key key4)"
keys="Next checklist: ${next_checklist:-not set}   Next item: ${next_item:-not set}$optional"
if [ -z "$next_checklist" ] && [ -z "$next_item" ] && [ -z "$optional" ]; then
  echo "No keys are set yet: Parlanta asks for them when it starts."
elif [ -z "$next_checklist" ] && [ -z "$next_item" ]; then
  echo "$keys   (Parlanta asks for the missing ones when it starts)"
elif [ -z "$next_checklist" ] || [ -z "$next_item" ]; then
  echo "$keys   (Parlanta asks for the missing one when it starts)"
else
  echo "$keys   (Config changes them)"
fi
