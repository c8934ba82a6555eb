# Reads a file the program wrote with the standard tool for its kind and
# checks that both names of the encoding check come back exactly, with no
# character encoded twice. Prints one line saying what is wrong and exits
# 1, or exits 0.
#   python3 read_texts.py KIND FILE [N]
# With N only the Nth name (from 1) is looked for.
# KIND: csv, text, html, xlsx, pdf, odt, transcript; "routes-csv" and
# "routes-xlsx" also want each heading over its values, no page heading as
# a row, and (workbook) the balance of C1 a number shown with two decimals.
import csv
import html.parser
import subprocess
import sys
import xml.dom.minidom
import zipfile

NAMES = ["Caf\u00e9 M\u00fcller", "Zo\u00eb, \"the\" \u0152uvre \u20ac"]
TWICE = ["\u00c3", "\u00c5", "\u00e2\u201a"]  # what UTF-8 read as Windows-1252 starts with


def fail(why):
    print(f"{sys.argv[2]}: {why}")
    sys.exit(1)


def csv_rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f, strict=True))


def xlsx_rows(path):
    import openpyxl
    sheet = openpyxl.load_workbook(path).active
    return [list(row) for row in sheet.iter_rows()]


class Html(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.charset = None
        self.text = ""

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "meta" and "charset" in a:
            self.charset = a["charset"].lower()
        if tag == "meta" and a.get("http-equiv", "").lower() == "content-type":
            self.charset = a.get("content", "").lower().split("charset=")[-1]

    def handle_data(self, data):
        self.text += data


def texts_of(node):
    if node.nodeType == node.TEXT_NODE:
        yield node.data
    for child in node.childNodes:
        yield from texts_of(child)


def routes(rows, values):
    """The heading row, and C1's row: Balance over 125.50, no page heading."""
    heading = next((r for r in rows if "Balance" in values(r)), None)
    if heading is None:
        fail(f"no heading row with Balance: {rows}")
    names = values(heading)
    for r in rows:
        if any(str(v).startswith(("Page ", "Date :", "Time :")) for v in values(r)):
            fail(f"a page heading became a row: {values(r)}")
    c1 = next((r for r in rows if values(r)[:1] == ["C1"]), None)
    if c1 is None:
        fail(f"no row of C1: {rows}")
    if values(c1)[names.index("Name")] != NAMES[0]:
        fail(f"the name of C1 is not under Name: {names} {values(c1)}")
    return c1[names.index("Balance")]


def main():
    kind, path = sys.argv[1], sys.argv[2]
    if kind in ("csv", "routes-csv"):
        rows = csv_rows(path)
        if [] in rows:
            fail(f"an empty record: {rows}")
        text = "\n".join("\t".join(r) for r in rows)
        if kind == "routes-csv" and routes(rows, lambda r: r) != "125.50":
            fail("the balance of C1 under Balance is not 125.50")
    elif kind in ("xlsx", "routes-xlsx"):
        rows = xlsx_rows(path)
        text = "\n".join("\t".join(str(c.value) for c in r if c.value is not None) for r in rows)
        if kind == "routes-xlsx":
            cell = routes(rows, lambda r: [c.value if c.value is not None else "" for c in r])
            if cell.value != 125.5 or cell.number_format != "0.00":
                fail(f"the balance of C1 is {cell.value!r} shown as {cell.number_format}")
    elif kind == "html":
        raw = open(path, "rb").read()
        probe = Html()
        probe.feed(raw.decode("ascii", "replace"))
        if probe.charset is None:
            fail("no character set is declared")
        page = Html()
        page.feed(raw.decode(probe.charset))
        text = page.text
    elif kind == "pdf":
        text = subprocess.run(["pdftotext", "-layout", path, "-"], capture_output=True,
                              check=True).stdout.decode("utf-8")
    elif kind == "odt":
        with zipfile.ZipFile(path) as z:
            dom = xml.dom.minidom.parseString(z.read("content.xml"))
        text = "\n".join(texts_of(dom))
    elif kind == "text":
        text = open(path, encoding="utf-8").read()
    elif kind == "transcript":
        # texts are quoted there, a quote written \"
        text = open(path, encoding="utf-8").read().replace('\\"', '"')
    else:
        fail(f"unknown kind {kind}")
    wanted = NAMES if len(sys.argv) < 4 else [NAMES[int(sys.argv[3]) - 1]]
    for name in wanted:
        if name not in text:
            fail(f"{name!r} is not in it: {text[:2000]!r}")
    for twice in TWICE:
        if twice in text:
            fail(f"a character is encoded twice ({twice!r}): {text[:2000]!r}")


main()
