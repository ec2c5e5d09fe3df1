#!/usr/bin/env python3
"""Writes the program's pictures (data/images/*.svg): one line-icon design per action, drawn in the
three colours of the main window (white, blue, orange), plus the home background and the logo.

Run it after changing a design:  python3 tools/images/make_images.py
"""

import pathlib

WHITE = "#FFFFFF"
BLUE = "#0070BD"
ORANGE = "#F8961E"
COLOURS = {"white": WHITE, "blue": BLUE, "orange": ORANGE}

# Each design is SVG content on a 24 x 24 grid, stroked with {c}; round caps and joins throughout.
DESIGNS = {
    # A device with its display and an arrow coming out of it: read a device.
    "ler_dispositivo": """
<rect x="3" y="2.5" width="12" height="19" rx="2"/>
<rect x="5.5" y="5" width="7" height="5" rx="0.8"/>
<circle cx="7" cy="14" r="0.9" fill="{c}"/><circle cx="11" cy="14" r="0.9" fill="{c}"/>
<path d="M15 12h7M19 9l3 3-3 3"/>""",
    # A sheet with a plus: create a configuration.
    "criar_config": """
<path d="M6 2.5h8l5 5v14H6z"/><path d="M14 2.5v5h5"/>
<path d="M12.5 11v7M9 14.5h7"/>""",
    # A pulse trace in a rounded frame: diagnostic.
    "diagnostico": """
<rect x="2.5" y="3.5" width="19" height="17" rx="2.5"/>
<path d="M4.5 12.5h3.5l2-4 3 8 2-6 1.5 2h3"/>""",
    # An open folder: open a configuration.
    "abrir_config": """
<path d="M3 19.5V5.5h6l2 2.5h8v3"/>
<path d="M3 19.5l3-8.5h16l-3 8.5z"/>""",
    "back": """<path d="M20 12H5M11 5l-7 7 7 7"/>""",
    "home": """<path d="M3 11.5L12 4l9 7.5"/><path d="M5.5 9.5V20h13V9.5"/><path d="M10 20v-5.5h4V20"/>""",
    # Three sliders: settings.
    "ajustes": """
<path d="M4 6h16M4 12h16M4 18h16"/>
<circle cx="9" cy="6" r="2" fill="{bg}"/><circle cx="15" cy="12" r="2" fill="{bg}"/>
<circle cx="7" cy="18" r="2" fill="{bg}"/>""",
    # A chip with pins: firmware.
    "firmware": """
<rect x="6" y="6" width="12" height="12" rx="1.5"/><rect x="9.5" y="9.5" width="5" height="5"/>
<path d="M9 3v3M12 3v3M15 3v3M9 18v3M12 18v3M15 18v3M3 9h3M3 12h3M3 15h3M18 9h3M18 12h3M18 15h3"/>""",
    # A star with an outgoing arrow: export a favourite.
    "exportar_favorito": """
<path d="M10 3.5l2.1 4.4 4.8.6-3.5 3.3.9 4.8-4.3-2.4-4.3 2.4.9-4.8L3.1 8.5l4.8-.6z"/>
<path d="M14 19.5h7M18 16.5l3 3-3 3"/>""",
    # A floppy disk: save to a file.
    "salvar": """
<path d="M4 4h13l3 3v13H4z"/><path d="M8 4v5h8V4"/><rect x="7.5" y="13" width="9" height="7"/>""",
    # An arrow into a device: send to the device.
    "enviar_para_dispositivo": """
<rect x="11" y="3" width="10" height="18" rx="2"/>
<path d="M2.5 12h11M10.5 9l3 3-3 3"/>""",
    # Three stacked devices: send in batch.
    "lote": """
<rect x="3" y="9" width="12" height="12" rx="1.5"/>
<path d="M7 6h11v11"/><path d="M11 3h10v10"/>""",
    # Two opposed arrows: convert a model.
    "converter": """
<path d="M4 8h15M15.5 4.5L19 8l-3.5 3.5"/>
<path d="M20 16H5M8.5 12.5L5 16l3.5 3.5"/>""",
    # An open book: manual.
    "manual": """
<path d="M12 6.5C10 5 6.5 4.5 3 5v14c3.5-.5 7 0 9 1.5 2-1.5 5.5-2 9-1.5V5c-3.5-.5-7 0-9 1.5z"/>
<path d="M12 6.5v14"/>""",
    # A headset: support.
    "suporte": """
<path d="M4.5 14v-2a7.5 7.5 0 0 1 15 0v2"/>
<rect x="3" y="13" width="4" height="6" rx="1.5"/><rect x="17" y="13" width="4" height="6" rx="1.5"/>
<path d="M19 19c0 1.5-2 2.5-5 2.5"/>""",
    "aplicar": """<path d="M4 12.5l5 5L20 6.5"/>""",
    # A magnifier with a signal arc: scan again.
    "scan": """
<circle cx="10.5" cy="10.5" r="6"/><path d="M15 15l5.5 5.5"/>
<path d="M8 9a3.5 3.5 0 0 1 5 0"/>""",
    # A sheet with text lines: configuration report.
    "relatorio_config": """
<path d="M6 2.5h12v19H6z"/><path d="M9 7h6M9 10.5h6M9 14h6M9 17.5h3.5"/>""",
    # A rack of slots: edit the expansion modules.
    "editar_modulos": """
<rect x="2.5" y="5" width="19" height="14" rx="1.5"/>
<path d="M7.25 5v14M12 5v14M16.75 5v14"/><path d="M3.5 8h2.5M8.25 8h2.75"/>""",
    # A ramp, a soak and a ramp down: ramp/soak programs.
    "icon_ramps": """
<path d="M3 19h18"/><path d="M3 17l5-10h6l5 10"/>""",
    # A counter-clockwise arrow: restore.
    "restaurar_config": """
<path d="M4.5 12a7.5 7.5 0 1 0 2.2-5.3"/><path d="M4 3.5v4.5h4.5"/>""",
    # An eye: view registers (status words).
    "icon_visualizar_registradores": """
<path d="M2 12s3.5-6.5 10-6.5S22 12 22 12s-3.5 6.5-10 6.5S2 12 2 12z"/><circle cx="12" cy="12" r="3"/>""",
    # A list with bullets: log.
    "log": """
<path d="M9 6h11M9 12h11M9 18h11"/>
<circle cx="5" cy="6" r="1.1" fill="{c}"/><circle cx="5" cy="12" r="1.1" fill="{c}"/>
<circle cx="5" cy="18" r="1.1" fill="{c}"/>""",
}

# File name pattern and colours of each picture the main window names.
PICTURES = [
    ("ler_dispositivo", "{v}_icon_80px", ["blue", "white"]),
    ("criar_config", "{v}_icon_80px", ["blue", "white"]),
    ("diagnostico", "{v}_icon_80px", ["blue", "white", "orange"]),
    ("abrir_config", "{v}_icon_80px", ["blue", "white"]),
    ("back", "{v}_icon", ["blue", "white"]),
    ("home", "{v}_icon_20px", ["blue", "white"]),
    ("ajustes", "{v}_icon_20px", ["blue", "white"]),
    ("firmware", "{v}_icon_20px", ["blue", "white"]),
    ("exportar_favorito", "{v}_icon_20px", ["blue", "white"]),
    ("salvar", "{v}_icon_20px", ["blue", "white"]),
    ("enviar_para_dispositivo", "{v}_icon_20px", ["blue", "white"]),
    ("lote", "{v}_icon_20px", ["blue", "white"]),
    ("converter", "{v}_icon_20px", ["blue", "white"]),
    ("manual", "{v}_icon_20px", ["blue", "white"]),
    ("suporte", "{v}_icon_20px", ["blue", "white"]),
    ("aplicar", "{v}_icon_20px", ["blue", "white", "orange"]),
    ("scan", "{v}_icon_20px", ["blue", "white"]),
    ("relatorio_config", "{v}_icon_20px", ["blue", "white"]),
    ("editar_modulos", "{v}_icon_20px", ["blue", "white"]),
    ("icon_ramps", "{v}_20px", ["blue", "white"]),
    ("restaurar_config", "{v}_icon_20px", ["orange", "white"]),
    ("icon_visualizar_registradores", "{v}_20px", ["blue", "white"]),
    ("log", "{v}_icon_20px", ["blue", "white"]),
]


def icon(design, colour, size):
    # The sliders' knobs are filled with the face they sit on, so that the line behind them breaks.
    background = BLUE if colour == WHITE else WHITE
    body = DESIGNS[design].strip().replace("{c}", colour).replace("{bg}", background)
    stroke = "1.6" if size <= 24 else "1.3"
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{size}" height="{size}" viewBox="0 0 24 24" '
        f'fill="none" stroke="{colour}" stroke-width="{stroke}" stroke-linecap="round" '
        f'stroke-linejoin="round">\n{body}\n</svg>\n'
    )


BACKGROUND = """<svg xmlns="http://www.w3.org/2000/svg" width="1280" height="720" viewBox="0 0 1280 720">
<defs>
<linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">
<stop offset="0" stop-color="#FFFFFF"/><stop offset="1" stop-color="#E6F0F8"/>
</linearGradient>
</defs>
<rect width="1280" height="720" fill="url(#sky)"/>
<path d="M0 600 C 320 540 640 660 1280 560 L1280 720 L0 720 Z" fill="#0070BD" opacity="0.10"/>
<path d="M0 650 C 400 600 800 700 1280 620 L1280 720 L0 720 Z" fill="#0070BD" opacity="0.14"/>
</svg>
"""

LOGO = """<svg xmlns="http://www.w3.org/2000/svg" width="320" height="80" viewBox="0 0 320 80">
<g fill="none" stroke="#0070BD" stroke-width="6" stroke-linecap="round">
<circle cx="40" cy="40" r="26"/>
<path d="M27 40h26M40 27v26" stroke="#F8961E"/>
</g>
<text x="84" y="54" font-family="DejaVu Sans" font-size="42" font-weight="bold" fill="#0070BD">Orvalis</text>
</svg>
"""


def main():
    folder = pathlib.Path(__file__).resolve().parents[2] / "data" / "images"
    folder.mkdir(parents=True, exist_ok=True)
    for design, pattern, variants in PICTURES:
        size = 80 if pattern.endswith("80px") else 20
        for variant in variants:
            name = f"{design}_{pattern.format(v=variant)}.svg"
            (folder / name).write_text(icon(design, COLOURS[variant], size), encoding="utf-8")
    (folder / "bg_orvalis_1280px.svg").write_text(BACKGROUND, encoding="utf-8")
    (folder / "logo_orvalis.svg").write_text(LOGO, encoding="utf-8")


if __name__ == "__main__":
    main()
