#!/bin/sh
# Trees for the walk tests that Windows code can't build under Wine: a link
# loop (Unix symbolic links, which Wine shows as directories) and a tree whose
# deepest paths are longer than the Windows path limit. Made fresh in
# BUILD/scan-fixtures, which the test prefix reaches as B:\scan-fixtures.
set -eu
root="$1/scan-fixtures"
rm -rf "$root"
mkdir -p "$root/loop/a"
ln -s .. "$root/loop/a/back"
ln -s . "$root/loop/a/self"
echo x > "$root/loop/a/file.txt"
long="$root/long"
part=$(printf 'd%.0s' $(seq 1 90))
mkdir -p "$long/$part/$part/$part"
echo x > "$long/short.txt"
echo x > "$long/$part/$part/$part/deep.txt"
