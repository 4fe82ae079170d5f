#!/bin/sh
# Trees for the backup tests that Windows code can't build under Wine: a
# found folder holding a Unix symbolic link to a "precious" folder outside it
# (Wine shows a link to a folder as a reparse point; a link to a file it shows
# as a plain file, so there is none here), and a folder whose links loop back.
# Made fresh in BUILD/results-fixtures, which the test prefix reaches as
# B:\results-fixtures.
set -eu
root="$1/results-fixtures"
rm -rf "$root"
mkdir -p "$root/found" "$root/precious" "$root/loop/a"
echo precious > "$root/precious/secret.txt"
echo real > "$root/found/real.txt"
ln -s ../precious "$root/found/link"
ln -s .. "$root/loop/a/back"
ln -s . "$root/loop/a/self"
echo x > "$root/loop/a/file.txt"
