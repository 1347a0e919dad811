"""Reading a table of a Markdown file, for the checks that hold the README to the tree."""


def table_rows(path, header_start):
    """The rows, as (line number, cells), of the first table whose header row starts with
    header_start; the separator row is left out. Empty when there is no such table."""
    rows = []
    inside = False
    with open(path, encoding="utf-8") as text:
        for number, line in enumerate(text, 1):
            if not inside:
                inside = line.startswith(header_start)
                continue
            if not line.startswith("|"):
                break
            cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
            if not set(cells[0]) <= set("-: "):
                rows.append((number, cells))
    return rows
