#!/bin/sh
# Found folders with links for the backup tests, which Windows code can't
# make under Wine: Unix symbolic links to folders, which Wine shows as folder
# reparse points. Made fresh on drive C: of the test prefix (the build folder
# is a removable drive there, whose items backup and restore leave alone), as
# C:\vorlund-backup-fixtures.
#   backup/found/   a found folder: real.txt and a link to ../../precious
#   backup/loop/    a found folder whose links a/back -> .. and a/self -> .
#                   lead back up
#   precious/       what the link points at; must stay whole and out of the
#                   archive
set -eu
root="$1/wineprefix/drive_c/vorlund-backup-fixtures"
rm -rf "$root"
mkdir -p "$root/precious/inner" "$root/backup/found" "$root/backup/loop/a"
echo keep > "$root/precious/keep.txt"
echo keep > "$root/precious/inner/deep.txt"
echo real > "$root/backup/found/real.txt"
ln -s ../../precious "$root/backup/found/link"
echo x > "$root/backup/loop/a/file.txt"
ln -s .. "$root/backup/loop/a/back"
ln -s . "$root/backup/loop/a/self"
