"""A seeded generator of hostile pages: IMG tags of every shape, split over every line end, in
and beside comments, raw-text and foreign-content elements, templates, responsive pictures and
<base>, with character references in values and tags cut off at the end of the file. The same
seed gives the same pages."""

import os
import random

from pictures import gif, png

# The pictures beside the pages, and their sizes.
PICTURES = {
    "a.gif": (gif, 32, 16), "b.png": (png, 48, 20), "pics/a.gif": (gif, 34, 18),
    "pics/b.png": (png, 50, 22), "a&b.gif": (gif, 36, 12), "sp ace.gif": (gif, 40, 10),
    "c1.png": (png, 60, 30), "c2.png": (png, 120, 60), "wide.png": (png, 300, 100),
    "narrow.png": (png, 100, 100), "w400.png": (png, 400, 50), "w800.png": (png, 800, 100),
    "logo.png": (png, 500, 73), "space.gif": (gif, 1, 1), "shared/x.png": (png, 70, 7),
}

SOURCES = ["a.gif", "b.png", "pics/a.gif", "./b.png", "a&amp;b.gif", "a&#38;b.gif",
           "a&ampb.gif", " a.gif ", "&#32;b.png&#10;", "sp%20ace.gif", "sp ace.gif",
           "missing.gif", "", "logo.png", "A.GIF", "b.png?v=2", "b.png#top", "&#x61;.gif",
           "space.gif", "shared/../b.png", "pics\\a.gif", "a.gif\t"]
BASES = ["pics/", "./pics/", "pi&#99;s/", " pics/ ", "pics", "pics/index.html", "pics/?q=1#f",
         "shared/../pics/", "http://127.0.0.1:9/", "/nonexistent/", "", "pics\\"]
WORDS = ["alpha", "beta", "a < b", "c > d", "1<2", "x &amp; y", "&lt;img src=a.gif&gt;", "<3",
         "< img src=a.gif>", "a-->b", "--", "<!", "</", "&", "text"]


def write_pictures(folder):
    for name, (make, width, height) in PICTURES.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(make(width, height))


class Page:
    def __init__(self, rng):
        self.rng = rng
        self.ends = rng.choice(["\n", "\r\n", "\r", "mixed"])
        self.has_base = False

    def end(self):
        return self.rng.choice(["\n", "\r\n", "\r"]) if self.ends == "mixed" else self.ends

    def sep(self):
        """White space between attributes: blanks, tabs, form feeds and line ends."""
        r = self.rng.random()
        if r < 0.45:
            return " "
        if r < 0.55:
            return self.rng.choice(["\t", "\f", "  ", " \t"])
        return self.rng.choice(["", " ", "  "]) + self.end() + self.rng.choice(["", "  ", "\t"])

    def quote(self, value, allow_bare=True):
        rng = self.rng
        bare = allow_bare and value and all(c.isalnum() or c in "._/%-" for c in value)
        if bare and rng.random() < 0.3:
            return value
        if "'" in value:
            return '"' + value + '"'
        if '"' in value or rng.random() < 0.4:
            return "'" + value + "'"
        return '"' + value + '"'

    def attribute(self, name, value):
        if value is None:
            return name
        around = self.rng.choice(["", "", "", " ", self.end()])
        return name + around + "=" + around + self.quote(value)

    def img(self, name=None, src=None, srcset=None):
        rng = self.rng
        attrs = []
        if srcset is not None:
            attrs.append(("srcset", srcset))
        if src is None:
            src = rng.choice(SOURCES)
        if srcset is not None or rng.random() < 0.93:
            attrs.append(("src", src))
        r = rng.random()
        if r < 0.15:
            attrs += [("width", str(rng.choice([10, 32, 100]))), ("height", str(rng.choice([5, 16])))]
        elif r < 0.25:
            attrs.append((rng.choice(["width", "height"]), str(rng.choice([10, 48, 215]))))
        elif r < 0.3:
            attrs.append(("width", rng.choice(["100%", "", "20em"])))
        if rng.random() < 0.5:
            attrs.append(("alt", rng.choice(["", "x", "a>b", "it's", 'say "hi"', "x &amp; y",
                                             "a--", "two" + self.end() + "lines", "a > b", "&quot;",
                                             "-->", "<img src=b.png>"])))
        if rng.random() < 0.3:
            attrs.append((rng.choice(["title", "class", "data-x", "hspace", "ALIGN"]),
                          rng.choice(["t", "x=y", "a b", "c--", "1", "<p>", "don't"])))
        if rng.random() < 0.15:
            attrs.append((rng.choice(["ismap", "hidden"]), None))
        if rng.random() < 0.15:
            attrs.append(("border", rng.choice(["", "0", "2"])))
        if rng.random() < 0.1:
            # A second of a name: the first counts, in a browser and in the run.
            attrs.append((rng.choice(["src", "alt", "width"]), rng.choice(["b.png", "dup", "7"])))
            if srcset is not None:
                attrs = [a for a in attrs if a[0] != "src" or a[1] == src]
        rng.shuffle(attrs)
        name = name or rng.choice(["img", "img", "IMG", "Img"])
        text = "<" + name
        for key, value in attrs:
            key = key.upper() if rng.random() < 0.15 else key
            text += self.sep() + self.attribute(key, value)
        r = rng.random()
        if r < 0.1:
            text += self.sep() + "/"
        elif r < 0.13:
            text += "/"
        return text + rng.choice(["", "", "", " ", self.end()]) + ">"

    def responsive(self):
        rng = self.rng
        r = rng.random()
        if r < 0.2:
            return '<img src="a.gif" srcset="b.png 1x">'
        if r < 0.35:
            return self.img(src="c1.png", srcset="c2.png 2x")
        if r < 0.45:
            return '<img srcset="c1.png, c2.png 2x" alt=x>'
        if r < 0.55:
            return ('<img srcset="w400.png 400w, w800.png 800w" sizes="50vw" src="w800.png"' +
                    self.sep() + "alt=w>")
        if r < 0.7:
            return ('<picture><source srcset="wide.png" media="(min-width: 600px)">' + self.end() +
                    '<img src="narrow.png"></picture>')
        if r < 0.8:
            return "<picture>" + self.img(src="b.png") + "</picture>"
        if r < 0.9:
            return '<img src="a.gif" srcset="c1.png 1.0x, c2.png 2x">'
        return '<img src=a.gif srcset="b&#46;png 1x">'

    def comment(self):
        rng = self.rng
        inner = self.img()
        return rng.choice([
            "<!-- " + inner + " -->", "<!--" + inner + "-->", "<!-->" + inner, "<!--->" + inner,
            "<!---->" + inner, "<!-- a -- b " + inner + " --!>", "<!-- <img title=x-- src=a.gif> -->",
            "<!-- <img src=a.gif title=x-- > -->", "<!x " + inner, "<?php " + inner + " ?>",
            "</ x>" + inner, "</>" + inner, "<!-- " + self.end() + inner + self.end() + "-->",
            "<!DOCTYPE x>" + inner, "<![CDATA[ " + inner + " ]]>",
            "<!-- <img alt='a>b' src=a.gif> -->", "<!--<!-->" + inner])

    def raw_text(self):
        rng = self.rng
        inner = self.img()
        name = rng.choice(["script", "style", "textarea", "title", "xmp", "iframe", "noembed",
                           "noframes", "SCRIPT", "Style"])
        close = rng.choice(["</" + name + ">", "</" + name.upper() + " >", "</" + name + "/>",
                            "</" + name + self.end() + ">"])
        body = rng.choice([inner, "x" + self.end() + inner + self.end(), "</" + name + "x>" + inner,
                           "'" + inner + "'", "<!-- " + inner + " -->"])
        if name.lower() == "script":
            body = "/*" + body + "*/" if rng.random() < 0.3 else body
        return "<" + name + ">" + body + close

    def script_escapes(self):
        rng = self.rng
        inner = self.img()
        return rng.choice([
            "<script><!--<script></script>" + inner + "--></script>",
            "<script><!-- " + inner + " --></script>",
            "<script><!--<script>" + self.end() + inner + self.end() + "</script>--></script>",
            "<script><!--</script>" + inner,
            "<script><!--<script></script></script>" + inner,
            "<script><!--<scriptx></script>" + inner,
            "<script><!--<script>--></script>" + inner,
            "<script><!-->" + "</script>" + inner,
            "<script><!--<SCRIPT>" + inner + "</SCRIPT>--></script>",
            "<script><!--<script/>" + inner + "</script>-->x</script>"])

    def foreign(self):
        rng = self.rng
        inner = self.img()
        return rng.choice([
            "<svg><style>" + inner + "</style></svg>",
            "<svg><script>" + inner + "</script></svg>",
            "<svg><title>" + inner + "</title></svg>",
            "<svg><desc><style>" + inner + "</style></desc></svg>",
            "<svg><foreignObject><style>" + inner + "</style></foreignObject></svg>",
            "<svg><foreignObject><p>" + inner + "</p></foreignObject><style>" + inner + "</style></svg>",
            "<svg><![CDATA[ " + inner + " ]]></svg>",
            "<svg><g>" + inner + "<style>" + inner + "</style></g></svg>",
            "<svg><font color=red><style>" + inner + "</style></font></svg>",
            "<svg><font><style>" + inner + "</style></font></svg>",
            "<svg/><style>" + inner + "</style>",
            "<svg><svg><style>" + inner + "</style></svg><textarea>" + inner + "</textarea></svg>",
            "<math><style>" + inner + "</style></math>",
            "<math><mi><style>" + inner + "</style></mi></math>",
            "<math><mtext><textarea>" + inner + "</textarea></mtext></math>",
            '<math><annotation-xml encoding="text/html"><style>' + inner + "</style></annotation-xml></math>",
            "<math><annotation-xml><style>" + inner + "</style></annotation-xml></math>",
            "<math><annotation-xml><svg><style>" + inner + "</style></svg></annotation-xml></math>",
            '<svg><image href="b.png"/><image src=b.png /></svg>',
            "<svg><p></svg><style>" + inner + "</style>",
            "<svg><g></p><style>" + inner + "</style></svg>",
            "<svg><![CDATA[ x ]]><style>" + inner + "</style></svg>"])

    def other(self):
        rng = self.rng
        inner = self.img()
        return rng.choice([
            "<template>" + inner + "<template>" + inner + "</template></template>",
            "<template><script>" + inner + "</script></template>",
            "<noscript>" + inner + "</noscript>",
            "<table><tr><td>" + inner + "</td></tr></table>",
            "<table>" + inner + "</table>",
            '<p title="' + inner.replace('"', "'") + '">t</p>',
            "<p class=x " + inner + ">p</p>",
            "<image src=b.png>", "<IMAGE" + self.sep() + "src=a.gif alt=i>",
            "<imgx src=a.gif>", "<img-x src=a.gif></img-x>", "<img>", "<img/>",
            "<p>" + inner + self.end() + inner + "</p>",
            '<a href="#">' + inner + "</a>",
            "<select><option>" + inner + "</option></select>",
        ])

    def text(self):
        return " ".join(self.rng.choice(WORDS) for _ in range(self.rng.randint(1, 4)))

    def cut_end(self):
        return self.rng.choice([
            "<img src=a.gif", '<img src="a.gif', '<img alt="x>' + self.end() + "y", "<img ",
            "<script>var x;</script", "<!-- " + self.img(), "<textarea>" + self.img(),
            "<plaintext>" + self.img(), "<svg><![CDATA[" + self.img(), "<title>x",
            "<script><!--<script>" + self.img(), "<style>" + self.img() + "</style",
            "<img src=a.gif alt='x" + self.end()])

    def base(self):
        return '<base href="' + self.rng.choice(BASES) + '">'

    def build(self):
        rng = self.rng
        pieces = []
        if rng.random() < 0.7:
            pieces.append(rng.choice(["<!DOCTYPE html>", "<!doctype HTML>",
                                      '<!DOCTYPE HTML PUBLIC "-//W3C//DTD HTML 4.01//EN">']))
        head = ["<html><head><title>" + self.text() + "</title>"]
        if rng.random() < 0.2:
            head.append(self.base())
            self.has_base = True
        head.append("</head><body>")
        pieces += head if rng.random() < 0.8 else head[1:2] if self.has_base else []
        kinds = [self.img, self.img, self.img, self.responsive, self.comment, self.raw_text,
                 self.script_escapes, self.foreign, self.other, self.text]
        for _ in range(rng.randint(4, 14)):
            piece = rng.choice(kinds)()
            if self.has_base and "<template" in piece:
                continue  # a template's pictures are resolved when it is used, against the
                          # document's base by then: not a case a page's reading decides
            pieces.append(piece)
            if not self.has_base and rng.random() < 0.03:
                pieces.append(self.base())
                self.has_base = True
        if rng.random() < 0.03:
            pieces.append("tail\x1a" + self.img() + self.end())
        if rng.random() < 0.15:
            pieces.append(self.cut_end())
        else:
            pieces.append("</body></html>")
        text = "".join(piece + self.end() for piece in pieces[:-1]) + pieces[-1]
        if rng.random() < 0.7:
            text += self.end()
        return text.encode("latin-1")


def generate(folder, seed, count, prefix="page"):
    """Writes `count` pages and the pictures into `folder`; gives the pages' names."""
    os.makedirs(folder, exist_ok=True)
    write_pictures(folder)
    rng = random.Random(seed)
    names = []
    for number in range(count):
        page = Page(random.Random(rng.getrandbits(64)))
        name = f"{prefix}{number:04d}.htm"
        with open(os.path.join(folder, name), "wb") as out:
            out.write(page.build())
        names.append(name)
    return names
