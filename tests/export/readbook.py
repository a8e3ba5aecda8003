#!/usr/bin/env python3
"""Reads a workbook with an independent reader (xlrd for .xls, openpyxl for .xlsx) and prints
what the export tests check, as JSON: per sheet its name, cells (value, type, font, fill,
alignment, number format), merged ranges, column widths and hidden columns, row heights, page
breaks and print settings. Usage: readbook.py FILE [MAXROWS]"""
import json
import sys


def xls_print_setup(path):
    """The print settings of each worksheet, read from the records themselves (xlrd skips
    them): grid lines printed, fit to pages, orientation, pages wide and tall."""
    import struct
    from xlrd import compdoc
    with open(path, "rb") as f:
        doc = compdoc.CompDoc(f.read())
    stream = doc.get_named_stream("Workbook")
    sheets = []
    current = None
    pos = 0
    while pos + 4 <= len(stream):
        rtype, size = struct.unpack_from("<HH", stream, pos)
        body = stream[pos + 4:pos + 4 + size]
        pos += 4 + size
        if rtype == 0x0809 and struct.unpack_from("<H", body, 2)[0] == 0x0010:
            current = {"gridlines": False, "fitToPage": False, "landscape": False,
                       "fitWidth": None, "fitHeight": None, "margins": None}
            sheets.append(current)
        elif current is None:
            continue
        elif rtype == 0x002B:
            current["gridlines"] = struct.unpack_from("<H", body)[0] == 1
        elif rtype == 0x0081:
            current["fitToPage"] = bool(struct.unpack_from("<H", body)[0] & 0x0100)
        elif rtype == 0x00A1:
            paper, scale, start, fit_w, fit_h, flags = struct.unpack_from("<6H", body)
            current["paper"] = paper
            current["fitWidth"] = fit_w
            current["fitHeight"] = fit_h
            current["landscape"] = not (flags & 0x0002) and not (flags & 0x0004)
        elif rtype == 0x0026:
            current["margins"] = round(struct.unpack_from("<d", body)[0] * 25.4, 2)
        elif rtype == 0x000A:
            current = None
    return sheets


def xls_title_rows(book, index):
    """The rows a sheet prints at the top of every page ("1:1"), or None."""
    for name in book.name_obj_list:
        if name.builtin and name.name == "Print_Titles" and name.scope == index:
            ref = name.result.value[0].coords  # sheet_lo, sheet_hi, rlo, rhi, clo, chi
            return "%d:%d" % (ref[2] + 1, ref[3])
    return None


def read_xls(path, max_rows):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    setups = xls_print_setup(path)
    out = []
    for index, sh in enumerate(book.sheets()):
        cells = {}
        for r in range(min(sh.nrows, max_rows)):
            for c in range(sh.ncols):
                cell = sh.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                xf = book.xf_list[sh.cell_xf_index(r, c)]
                font = book.font_list[xf.font_index]
                fill = None
                if xf.background.fill_pattern == 1:
                    fill = book.colour_map.get(xf.background.pattern_colour_index)
                cells["%d,%d" % (r, c)] = {
                    "type": {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
                             xlrd.XL_CELL_BLANK: "blank"}.get(cell.ctype, str(cell.ctype)),
                    "value": cell.value,
                    "font": font.name, "points": font.height / 20.0, "bold": bool(font.bold),
                    "italic": bool(font.italic), "fontColour": book.colour_map.get(font.colour_index),
                    "fill": list(fill) if fill else None,
                    "h": ["general", "left", "center", "right"][xf.alignment.hor_align]
                    if xf.alignment.hor_align < 4 else str(xf.alignment.hor_align),
                    "v": ["top", "center", "bottom"][xf.alignment.vert_align]
                    if xf.alignment.vert_align < 3 else str(xf.alignment.vert_align),
                    "wrap": bool(xf.alignment.text_wrapped),
                    "border": [xf.border.left_line_style, xf.border.top_line_style,
                               xf.border.right_line_style, xf.border.bottom_line_style],
                    "format": book.format_map[xf.format_key].format_str,
                }
        out.append({
            "name": sh.name, "rows": sh.nrows, "cols": sh.ncols, "cells": cells,
            "merges": [[rlo, clo, rhi - 1, chi - 1] for rlo, rhi, clo, chi in sh.merged_cells],
            "hidden": sorted(c for c, info in sh.colinfo_map.items() if info.hidden),
            "widths": {str(c): info.width for c, info in sh.colinfo_map.items()},
            "defaultRowHeight": sh.default_row_height / 20.0,
            "rowHeights": {str(r): info.height / 20.0 for r, info in sh.rowinfo_map.items()
                           if info.height_mismatch},
            "pageBreaks": [b[0] for b in sh.horizontal_page_breaks],
            "frozenRows": sh.horz_split_pos if sh.panes_are_frozen else 0,
            "titleRows": xls_title_rows(book, index),
            "print": setups[index] if index < len(setups) else {},
        })
    return out


def read_xlsx(path, max_rows):
    import openpyxl
    book = openpyxl.load_workbook(path)
    out = []
    for ws in book.worksheets:
        cells = {}
        for row in ws.iter_rows(max_row=min(ws.max_row, max_rows)):
            for cell in row:
                if cell.value is None and not cell.has_style:
                    continue
                fill = None
                if cell.fill is not None and cell.fill.fill_type == "solid":
                    rgb = cell.fill.fgColor.rgb
                    fill = [int(rgb[-6:-4], 16), int(rgb[-4:-2], 16), int(rgb[-2:], 16)]
                t = {"s": "text", "n": "number"}.get(cell.data_type, cell.data_type)
                cells["%d,%d" % (cell.row - 1, cell.column - 1)] = {
                    "type": "blank" if cell.value is None else t,
                    "value": cell.value if cell.value is not None else "",
                    "font": cell.font.name, "points": float(cell.font.sz or 0),
                    "bold": bool(cell.font.b), "italic": bool(cell.font.i),
                    "fill": fill,
                    "h": cell.alignment.horizontal or "general",
                    "v": cell.alignment.vertical or "bottom",
                    "wrap": bool(cell.alignment.wrap_text),
                    "format": cell.number_format,
                }
        from openpyxl.utils import column_index_from_string
        dims = {column_index_from_string(k) - 1: d for k, d in ws.column_dimensions.items()}
        out.append({
            "name": ws.title, "rows": ws.max_row, "cols": ws.max_column, "cells": cells,
            "merges": [[m.min_row - 1, m.min_col - 1, m.max_row - 1, m.max_col - 1]
                       for m in ws.merged_cells.ranges],
            "hidden": sorted(c for c, d in dims.items() if d.hidden),
            "widths": {str(c): d.width for c, d in dims.items()},
            "defaultRowHeight": ws.sheet_format.defaultRowHeight,
            "rowHeights": {str(r - 1): d.height for r, d in ws.row_dimensions.items() if d.height},
            "pageBreaks": [b.id for b in ws.row_breaks.brk],
            "frozenRows": (ws[ws.freeze_panes].row - 1) if ws.freeze_panes else 0,
            "titleRows": ws.print_title_rows.replace("$", "") if ws.print_title_rows else None,
            "print": {
                "gridlines": bool(ws.print_options.gridLines),
                "fitToPage": bool(ws.sheet_properties.pageSetUpPr is not None
                                  and ws.sheet_properties.pageSetUpPr.fitToPage),
                "landscape": ws.page_setup.orientation == "landscape",
                # Both default to 1 page in the file format when not written.
                "fitWidth": 1 if ws.page_setup.fitToWidth is None else int(ws.page_setup.fitToWidth),
                "fitHeight": 1 if ws.page_setup.fitToHeight is None else int(ws.page_setup.fitToHeight),
                "paper": None if ws.page_setup.paperSize is None else int(ws.page_setup.paperSize),
                "margins": round(ws.page_margins.left * 25.4, 2),
            },
        })
    return out


def main():
    path = sys.argv[1]
    max_rows = int(sys.argv[2]) if len(sys.argv) > 2 else 1 << 30
    sheets = read_xlsx(path, max_rows) if path.lower().endswith(".xlsx") else read_xls(path, max_rows)
    json.dump({"sheets": sheets}, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
