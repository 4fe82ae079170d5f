#!/bin/sh
# Trees for the backup tests that Windows code can't build under Wine: a
# found folder holding Unix symbolic links (which Wine shows as links) to a
# "precious" folder and file outside it, and a folder whose link loops back.
# Made fresh in BUILD/results-fixtures, which the test prefix reaches as
# B:\results-fixtures.
set -eu
root="$1/results-fixtures"
rm -rf "$root"
mkdir -p "$root/found" "$root/precious" "$root/loop/a"
echo precious > "$root/precious/secret.txt"
echo real > "$root/found/real.txt"
ln -s ../precious "$root/found/link"
ln -s ../precious/secret.txt "$root/found/filelink.txt"
ln -s .. "$root/loop/a/back"
ln -s . "$root/loop/a/self"
echo x > "$root/loop/a/file.txt"
