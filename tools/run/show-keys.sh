#!/usr/bin/env bash
# Prints the hotkeys a settings.ini holds, as the program reads them: the
# "Settings" section, key names in any case, the first of a repeated key, the
# value without surrounding blanks.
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
if [ -z "$next_checklist" ] && [ -z "$next_item" ]; then
  echo "No keys are set yet: Parlanta asks for them when it starts."
elif [ -z "$next_checklist" ] || [ -z "$next_item" ]; then
  echo "Next checklist: ${next_checklist:-not set}   Next item: ${next_item:-not set}   (Parlanta asks for the missing one when it starts)"
else
  echo "Next checklist: $next_checklist   Next item: $next_item   (Config changes them)"
fi
