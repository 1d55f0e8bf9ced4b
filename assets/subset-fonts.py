#!/usr/bin/env python3
"""The faces of the scripts the rounded face lacks, cut to the letters the catalogues use.

  subset-fonts.py OUTDIR LIST MO...

A catalogue names its face in its translation of "Andika" (that one is the system's own).
Each other face is found by fontconfig, in its regular and bold weight, and cut by
fonttools' subsetter to the letters of every catalogue that names it, the printable ASCII
(digits, names) and the full-width punctuation, into OUTDIR/STEM-Regular.otf and -Bold.otf.
LIST gets their paths from OUTDIR's parent (the asset tree), one a line.
"""
import gettext
import os
import subprocess
import sys


def main():
    out, listed, mos = sys.argv[1], sys.argv[2], sys.argv[3:]
    made = []
    letters = {}  # family -> the letters its catalogues use
    for mo in mos:
        with open(mo, "rb") as f:
            catalogue = gettext.GNUTranslations(f)
        family = catalogue.gettext("Andika")
        if family == "Andika":
            continue
        text = letters.setdefault(family, set())
        for key, value in catalogue._catalog.items():
            if key == "" or key == "Andika" or key == "en-us+f3":
                continue
            text.update(value)
    os.makedirs(out, exist_ok=True)
    for family, text in sorted(letters.items()):
        text.update(chr(c) for c in range(0x20, 0x7F))
        text.update("，。！？：")
        chars = "".join(sorted(text))
        stem = family.replace(" ", "")
        for style in ("Regular", "Bold"):
            where = subprocess.run(["fc-match", "-f", "%{file}\t%{index}\t%{family}", f"{family}:style={style}"],
                                   check=True, capture_output=True, text=True).stdout.split("\t")
            if len(where) < 3 or family not in where[2]:
                sys.exit(f"subset-fonts: no face {family!r} ({style}) on this system")
            target = os.path.join(out, f"{stem}-{style}.otf")
            subprocess.run(["pyftsubset", where[0], f"--font-number={where[1]}", f"--text={chars}",
                            f"--output-file={target}", "--no-hinting", "--desubroutinize"], check=True)
            made.append(f"{os.path.basename(out)}/{stem}-{style}.otf")
    with open(listed, "w") as f:
        f.writelines(p + "\n" for p in made)


if __name__ == "__main__":
    main()
