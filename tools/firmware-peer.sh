#!/usr/bin/env bash
# A simulated Marlox Connect I/O module for trying a firmware update from ./run.sh: its application
# answers the program's reads, and on the update's restart command it becomes its serial bootloader on
# the same port. Puts the module's description and a firmware image beside the built program (the
# description is the shipped KC480's under the module's identity), then runs the peer until Ctrl+C.
#   tools/firmware-peer.sh [port-link]        (default /tmp/orvalis-marlox-connect)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/bin
link="${1:-/tmp/orvalis-marlox-connect}"
if [ ! -x "$bin/bootpeer" ] || [ ! -x "$bin/fwgen" ] || [ ! -f "$bin/descriptors/KC480.kdd" ]; then
    echo "Build first: ./run.sh (or ./test.sh)." >&2
    exit 1
fi
for kind in kdd kid; do
    sed -e 's|<DeviceIdentifier>480</DeviceIdentifier>|<DeviceIdentifier>768</DeviceIdentifier>|' \
        -e 's|<ProductName>KC480</ProductName>|<ProductName>Marlox Connect</ProductName>|' \
        "$bin/descriptors/KC480.$kind" > "$bin/descriptors/MarloxConnect.$kind"
done
images="$(mktemp -d)"
"$bin/fwgen" "$images" --bootloader-id 0190 --version 113 --size 4000 > /dev/null
mkdir -p "$bin/firmwares"
cp "$images/good.cbin" "$bin/firmwares/Marlox Connect_v113.cbin"
rm -rf "$images"
cat <<TEXT
Start the program beside it with the port known to the firmware library:
    ORVALIS_SERIAL_PORTS=$link ./run.sh
the USB page of "Read device" lists that port: open the module from its tile and press the
configuration screen's firmware-update button, or press Ctrl+Shift+F12 on the home screen; pick
"Marlox Connect_v113.cbin" and apply. The peer's port:
TEXT
# The module is back from each restart within the 5 s the library waits for it.
exec "$bin/bootpeer" --family marlox-connect --description "$bin/descriptors/MarloxConnect.kdd" \
    --link "$link" --time-scale 0.4
