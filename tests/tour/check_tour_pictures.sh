#!/usr/bin/env bash
# The tour's committed PCX pictures are what make_images.sh draws, byte for byte, and
# every picture there is has its drawing script: redraws them into WORK_DIR and compares.
#   check_tour_pictures.sh KEMU TOUR_DIR WORK_DIR
set -u
kemu=$(realpath "$1") tour=$(realpath "$2") work=$3

rm -rf "$work"
mkdir -p "$work"
work=$(realpath "$work")
bash "$tour/make_images.sh" "$kemu" "$work" || exit 1

committed=$(cd "$tour" && find pictures slides -name '*.pcx' | sort)
drawn=$(cd "$work" && find pictures slides -name '*.pcx' | sort)
if [ "$committed" != "$drawn" ]; then
  echo "pictures committed and drawn differ:"
  diff <(echo "$committed") <(echo "$drawn")
  exit 1
fi
failed=0
for picture in $committed; do
  cmp -s "$tour/$picture" "$work/$picture" ||
    { echo "$picture differs from what make_images.sh draws"; failed=1; }
done
[ "$failed" -eq 0 ] && echo "the tour's pictures are what make_images.sh draws"
exit "$failed"
