"""Prints what an HTML parser finds in pages: one line "E tag" per element name and
"A tag attribute" per attribute name (sorted, each once), then "T text" with all the text
between tags, character references resolved. Pages are read as Latin-1, as the program writes
them. Usage: page_elements.py FILE..."""
import sys
from html.parser import HTMLParser


class Collector(HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.found = set()
        self.text = []

    def handle_starttag(self, tag, attrs):
        self.found.add("E " + tag)
        for name, _ in attrs:
            self.found.add("A %s %s" % (tag, name))

    handle_startendtag = handle_starttag

    def handle_data(self, data):
        self.text.append(data)


def main():
    c = Collector()
    for name in sys.argv[1:]:
        with open(name, "rb") as f:
            c.feed(f.read().decode("latin-1"))
    c.close()
    for line in sorted(c.found):
        print(line)
    print("T " + "".join(c.text).replace("\r", " ").replace("\n", " "))
    return 0


if __name__ == "__main__":
    sys.exit(main())
