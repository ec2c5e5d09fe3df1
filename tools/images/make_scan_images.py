#!/usr/bin/env python3
"""Writes the scan screen's pictures (data/images/*.svg): the media tab icons in white and orange,
the generic device pictures (colour, grey, default), the plus and group icons.

Run it after changing a design:  python3 tools/images/make_scan_images.py
"""

import pathlib

WHITE = "#FFFFFF"
BLUE = "#0070BD"
ORANGE = "#F8961E"
GREY = "#9AA5AD"
OUT = pathlib.Path(__file__).resolve().parents[2] / "data" / "images"

# Line icons on a 24 x 24 grid, stroked with {c}.
TABS = {
    # A USB plug: the trident.
    "USB": """<path d="M12 3v15"/><path d="M9.5 5.5L12 3l2.5 2.5"/><path d="M12 14l-5-3V8"/>
<path d="M12 11.5l5-3V6"/><circle cx="7" cy="7" r="1.2"/><rect x="15.8" y="4.6" width="2.4" height="2.4"/>
<circle cx="12" cy="19.5" r="1.8"/>""",
    "bluetooth": """<path d="M7 7.5l10 9-5 4.5V3l5 4.5-10 9"/>""",
    # Three computers on a line: a network.
    "TCP": """<rect x="8" y="3" width="8" height="6" rx="1"/><path d="M12 9v4M4 13h16M4 13v3M12 13v3M20 13v3"/>
<rect x="2" y="16" width="4" height="4" rx="0.6"/><rect x="10" y="16" width="4" height="4" rx="0.6"/>
<rect x="18" y="16" width="4" height="4" rx="0.6"/>""",
    # Devices on a two-wire bus.
    "RS485": """<path d="M2 8h20M2 11h20"/><path d="M6 11v4M12 11v4M18 11v4"/>
<rect x="4" y="15" width="4" height="5" rx="0.6"/><rect x="10" y="15" width="4" height="5" rx="0.6"/>
<rect x="16" y="15" width="4" height="5" rx="0.6"/>""",
}


def icon(body, colour, size=24):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 24 24" '
            f'fill="none" stroke="{colour}" stroke-width="1.6" stroke-linecap="round" '
            f'stroke-linejoin="round">{body}</svg>\n')


def device(face, accent):
    """A panel-mounted controller with a display and keys, 150 x 96."""
    return f"""<svg xmlns="http://www.w3.org/2000/svg" width="150" height="96" viewBox="0 0 150 96">
<rect x="35" y="6" width="80" height="84" rx="8" fill="{face}" stroke="#4A5963" stroke-width="2"/>
<rect x="45" y="16" width="60" height="30" rx="3" fill="#1E2A33"/>
<text x="75" y="38" font-family="DejaVu Sans" font-size="18" font-weight="bold" fill="{accent}"
 text-anchor="middle">88.8</text>
<circle cx="55" cy="64" r="6" fill="{accent}"/><circle cx="75" cy="64" r="6" fill="{accent}"/>
<circle cx="95" cy="64" r="6" fill="{accent}"/>
<rect x="50" y="78" width="50" height="4" rx="2" fill="#4A5963"/>
</svg>
"""


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    files = {}
    for name, body in TABS.items():
        if name == "bluetooth":
            files["50px_bluetooth_white_icon"] = icon(body, WHITE, 50)
            files["50px_bluetooth_orange_icon"] = icon(body, ORANGE, 50)
        else:
            files[f"50px_white_{name}_icon"] = icon(body, WHITE, 50)
            files[f"50px_orange_{name}_icon"] = icon(body, ORANGE, 50)
    files["device_color"] = device("#E9EEF2", ORANGE)
    files["device_gray"] = device("#D5D9DC", GREY)
    files["default"] = device("#EEF1F3", "#C4CBD0")
    files["Q40M12_color"] = device("#E9EEF2", BLUE)
    plus = '<path d="M12 4v16M4 12h16"/>'
    files["icon_add_white_25px"] = icon(plus, WHITE, 25)
    files["icon_add_blue_25px"] = icon(plus, BLUE, 25)
    files["icon_add_orange_25px"] = icon(plus, ORANGE, 25)
    people = '<circle cx="9" cy="8" r="3"/><path d="M3 20c0-3.5 2.7-6 6-6s6 2.5 6 6"/>'
    files["icon_group_no_blue_20px"] = icon(people, BLUE, 20)
    files["icon_group_add_blue_20px"] = icon(people + '<path d="M19 8v6M16 11h6"/>', BLUE, 20)
    for name, text in files.items():
        (OUT / f"{name}.svg").write_text(text)


if __name__ == "__main__":
    main()
