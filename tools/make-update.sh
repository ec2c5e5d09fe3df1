#!/usr/bin/env bash
# Publishes a signed update of the files in a folder on a local update server, with a test key pair
# made on first use, and points a built program folder at that server.
#
#   tools/make-update.sh [--whatsnew <PT|EN|ES|FR>=<text file>]... <from folder> <server root> <version>
#                        [program folder] [server address]
#
# Each --whatsnew gives the text (UTF-8) that the program's new-version notice shows in that language.
# The files of <from folder> are installed at the same relative paths in the program folder. The
# server root is served as is, for instance with: python3 -m http.server 8081 --directory <server root>
# Defaults: program folder build/bin, server address http://127.0.0.1:8081/, keys in
# <server root>/../update-keys (override with KARVO_UPDATE_KEYS), the publishing tool in the program
# folder (override with KARVO_UPDATE_PUBLISH).
set -euo pipefail
whatsnew=()
while [ $# -gt 0 ] && [ "$1" = "--whatsnew" ]; do
    [ $# -ge 2 ] && [[ "$2" == *=* ]] || { echo "--whatsnew needs <language>=<text file>" >&2; exit 2; }
    whatsnew+=(--whatsnew "${2%%=*}=$(realpath -m -- "${2#*=}")")
    shift 2
done
if [ $# -lt 3 ]; then
    sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
    exit 2
fi
# Folders given relative to where the script is called from, before it moves to the repository.
from="$(realpath -m -- "$1")"
root="$(realpath -m -- "$2")"
version="$3"
program="${4:+$(realpath -m -- "$4")}"
server="${5:-http://127.0.0.1:8081/}"
cd "$(dirname "$0")/.."
program="${program:-build/bin}"
tool="${KARVO_UPDATE_PUBLISH:-$program/karvo-update-publish}"
keys="${KARVO_UPDATE_KEYS:-$(dirname "$root")/update-keys}"
[ -x "$tool" ] || { echo "build first: $tool is missing" >&2; exit 1; }
mkdir -p "$root"
"$tool" keygen "$keys"
"$tool" publish "$keys" "$from" "$root" "$version" orvalis "${whatsnew[@]}"
"$tool" configure "$keys" "$program" "$server"
echo "Published version $version of $(find "$from" -type f | wc -l) files below $root (key $(cat "$keys/update.pub"))."
