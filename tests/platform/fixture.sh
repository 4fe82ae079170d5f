#!/bin/sh
# Folders with links for the folder-tool tests, which Windows code can't make
# under Wine: Unix symbolic links to folders, which Wine shows as folder
# reparse points. Made fresh in BUILD/platform-fixtures, which the test prefix
# reaches as B:\platform-fixtures.
#   found/      a found folder: files, a sub-folder, a link to ../precious and
#               a link to the empty ../precious-empty
#   loop/       a found folder whose link a/back -> .. leads back up
#   precious/, precious-empty/   what the links point at; must stay whole
# (Wine shows a link to a file as a plain file, so there is none here.)
set -eu
root="$1/platform-fixtures"
rm -rf "$root"
mkdir -p "$root/precious/inner" "$root/precious-empty" "$root/found/sub" "$root/loop/a"
echo keep > "$root/precious/keep.txt"
echo keep > "$root/precious/inner/deep.txt"
echo x > "$root/found/plain.txt"
echo x > "$root/found/sub/x.txt"
echo x > "$root/loop/a/file.txt"
ln -s ../precious "$root/found/to-precious"
ln -s ../precious-empty "$root/found/to-empty"
ln -s .. "$root/loop/a/back"
