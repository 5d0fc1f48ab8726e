#!/usr/bin/env bash
# Seeds generated tasks straight into each running test server's storage and checks
# that the server then lists them all and serves their contents.
# Usage: seed_check.sh SCRIPTS_DIR STATE_DIR
set -euo pipefail
scripts=$1 state=$2
. "$scripts/common.sh"

count=250
for name in baikal radicale; do
  info="$state/$name.env"
  [ -r "$info" ] || die "no $name test server ($info is missing)"
  "$scripts/seed-tasks.sh" "$info" seeded "$count"
  # Seeding again replaces the same items rather than adding copies.
  "$scripts/seed-tasks.sh" "$info" seeded 10

  home=$(env_value "$info" DAV_CALENDAR_HOME_URL)
  user=$(env_value "$info" DAV_USER)
  auth=--$(env_value "$info" DAV_AUTH)
  password=$(env_value "$info" DAV_PASSWORD)
  listing=$(curl -sS --fail "$auth" -u "$user:$password" -X PROPFIND -H 'Depth: 1' "${home}seeded/")
  items=$(grep -o 'seed-seeded-[0-9]*\.ics<' <<<"$listing" | wc -l)
  [ "$items" -eq "$count" ] || die "$name lists $items seeded items, expected $count"
  item=$(curl -sS --fail "$auth" -u "$user:$password" "${home}seeded/seed-seeded-000007.ics")
  grep -q 'DESCRIPTION:Notes for task 7: Grüße' <<<"$item" || die "$name serves item 7 as: $item"
  echo "$name: $items seeded items listed"
done
