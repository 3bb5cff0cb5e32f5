#!/usr/bin/env python3
"""Writes library/SeparatorCharacters.inc: the code point ranges of the
characters that may be a decimal separator, from this Python's Unicode
database. Run it again (with Debian's /usr/bin/python3) to move to a newer
Unicode version; the table's first line says which one it holds.

A separator is written between the digits of every answer, so it must not
read as a part of the number or the expression: it is a punctuation mark or
a symbol (general categories P and S) that is not a bracket (Ps, Pe) nor one
of the language's signs and operators. Letters, digits, spaces, marks,
format and control characters and unassigned code points are refused.
"""
import sys
import unicodedata

ALLOWED = {"Pc", "Pd", "Po", "Pi", "Pf", "Sm", "Sc", "Sk", "So"}
OPERATORS = set("+-*/^")


def allowed(code):
    character = chr(code)
    return unicodedata.category(character) in ALLOWED and character not in OPERATORS


def ranges():
    start = None
    for code in range(0x110001):
        inside = code <= 0x10FFFF and allowed(code)
        if inside and start is None:
            start = code
        elif not inside and start is not None:
            yield start, code - 1
            start = None


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "library/SeparatorCharacters.inc"
    rows = list(ranges())
    with open(out, "w", encoding="ascii") as table:
        table.write(f"// Unicode {unicodedata.unidata_version}: made by scripts/separator_table.py; "
                    "do not edit.\n")
        for first, last in rows:
            table.write(f"{{0x{first:X}, 0x{last:X}}},\n")
    print(f"{out}: {len(rows)} ranges")


if __name__ == "__main__":
    main()
