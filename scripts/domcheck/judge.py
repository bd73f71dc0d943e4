"""The verdict on one page: its bytes and the DOM the browser built from it, before and after a
run. A run may change IMG tags only, and an IMG element only by the attributes a run writes."""

import re

# What a finding is about; the summary counts them under these names.
KINDS = {
    "bytes": "bytes outside the IMG tags changed",
    "structure": "the browser builds other nodes (names, nesting, count)",
    "text": "the text of a node changed (text, comment, raw-text element)",
    "attributes": "an attribute of an element other than IMG changed",
    "img-attributes": "an attribute the page gave an IMG changed, or a foreign one was added",
    "img-src": "an IMG shows another picture",
    "img-size": "a width or height written that is not the size of the picture shown",
    "img-missed": "an IMG the browser reads, with a picture it shows, left without its size",
}
# Noted, never failed.
NOTES = {
    "unshown": "a size written for a picture the browser does not show (a metafile, say)",
    "tail": "an IMG after an end-of-text byte (SUB), which the run keeps as it is",
    "before-base": "an IMG before the <base href>, whose picture the browser may take from "
                   "either folder: its size is kept",
    "layout-svg": "an IMG of an SVG picture whose root gives no size (a viewBox alone): the "
                  "browser sizes it from the layout, the run keeps its sizes",
}

# An IMG tag as text, in a comment or in the text of a <noscript> the browser read with scripts
# on: the run rewrites those, and the browser shows neither.
_TAG_TEXT = re.compile(r"<img(?=[\t\n\f\r />])(?:\"[^\"]*\"|'[^']*'|[^>\"'])*>?", re.I)


def _without_tags(text):
    return _TAG_TEXT.sub("<img>", text)


def _tag_end(data, at):
    """Where the tag whose attributes start at `at` ends (its '>'), read by a browser's rules:
    quotes open only where a value begins. None when the text ends first."""
    state = "before-name"
    n = len(data)
    while at < n:
        c = data[at:at + 1]
        if state == "double":
            state = "after-quoted" if c == b'"' else state
        elif state == "single":
            state = "after-quoted" if c == b"'" else state
        elif c == b">":
            return at
        elif state == "before-value":
            state = {b'"': "double", b"'": "single"}.get(c, "before-value" if c in _BLANKS
                                                           else "unquoted")
        elif state == "unquoted":
            state = "before-name" if c in _BLANKS else state
        elif state in ("name", "after-name"):
            state = ("after-name" if c in _BLANKS else "before-name" if c == b"/" else
                     "before-value" if c == b"=" else "name")
        else:  # before-name, after-quoted
            state = "before-name" if c in _BLANKS or c == b"/" else "name"
        at += 1
    return None


_BLANKS = (b" ", b"\t", b"\n", b"\f", b"\r")
_TAG_START = re.compile(rb"<(?:img|image)(?=[\t\n\f\r /])", re.I)


def _split_tags(data):
    """The text between the IMG tags, each tag read to its '>' as a browser reads it."""
    parts, at = [], 0
    for found in _TAG_START.finditer(data):
        if found.start() < at:
            continue
        end = _tag_end(data, found.end())
        if end is None:
            break
        parts.append(data[at:found.start()])
        at = end + 1
    parts.append(data[at:])
    return parts


def compare_bytes(before, after):
    """With every IMG tag cut out, the pages are the same, and hold as many IMG tags."""
    if before == after:
        return []
    old, new = _split_tags(before), _split_tags(after)
    if old == new:
        return []
    for index, (x, y) in enumerate(zip(old, new)):
        if x != y:
            at = sum(len(part) for part in old[:index])
            cut = next((i for i in range(min(len(x), len(y))) if x[i] != y[i]), min(len(x), len(y)))
            return [("bytes", f"after IMG tag {index}, near byte {at + cut}: "
                              f"{x[max(0, cut - 30):cut + 30]!r} -> {y[max(0, cut - 30):cut + 30]!r}")]
    return [("bytes", f"{len(old) - 1} IMG tags before, {len(new) - 1} after")]


def _digits(value):
    return value is not None and value.isdigit() and value.isascii()


def _scaled(given, other, base):
    """given * other / base rounded half up, as a browser keeps a picture's proportions."""
    return (2 * given * other + base) // (2 * base)


def _alt_from_name(src):
    name = src
    dot = name.rfind(".")
    if dot >= 0 and "\\" not in name[dot:] and ":" not in name[dot:]:
        name = name[:dot]
    name = name[name.rfind("/") + 1:]
    return "" if name.upper() == "SPACE" else name


def _srcset_widths(srcset):
    """Whether a srcset names a candidate by width (400w): the browser sizes it from `sizes`."""
    return srcset is not None and re.search(r"\d\s*w\s*(,|$)", srcset) is not None


def _density_one(srcset):
    """Whether a srcset of densities has a candidate of density 1 (1x, or no descriptor)."""
    for candidate in re.split(r",(?:\s|$)", srcset):
        parts = candidate.split()
        if len(parts) == 1:
            return True
        if len(parts) == 2 and parts[1].endswith("x"):
            try:
                if float(parts[1][:-1]) == 1:
                    return True
            except ValueError:
                pass
    return False


def _svg_without_size(url):
    """An SVG file whose root element gives neither width nor height."""
    from urllib.parse import unquote, urlparse
    parsed = urlparse(url)
    if parsed.scheme != "file" or not parsed.path.lower().endswith(".svg"):
        return False
    try:
        with open(unquote(parsed.path), "rb") as f:
            head = f.read(1 << 16)
    except OSError:
        return False
    root = re.search(rb"<svg\b[^>]*>", head)
    return root is not None and not re.search(rb"\s(width|height)\s*=", root.group(0))


def compare_img(before, after, shown, options, scripts):
    """One IMG element before and after a run; `shown` is what the browser shows after it."""
    problems, notes = [], []
    old, new = dict(before["a"]), dict(after["a"])
    retag_all = "/r" in options
    alt_from_name = "/a" in options
    src = old.get("src", "")
    srcset = old.get("srcset")
    # The browser sizes the picture itself: a picture with a source, a srcset by width, or one of
    # densities that holds no density 1 where the IMG has no src to be it.
    fixed = shown["sourced"] or _srcset_widths(srcset) or (
        srcset is not None and not _density_one(srcset) and not src.strip())
    spacer = "SPACE.GIF" in src.upper()
    # The sizes: kept, or written as the picture shows.
    given = {k: old.get(k) or "" for k in ("width", "height")}
    anew = retag_all and not spacer
    one = [k for k in given if given[k]]
    natural = dict(zip(("width", "height"), shown["natural"]))
    for key in ("width", "height"):
        other = "height" if key == "width" else "width"
        if old.get(key) == new.get(key) or (key not in old and new.get(key) == ""):
            continue
        if key not in new:
            problems.append(("img-attributes", f"{key}={old[key]!r} dropped"))
            continue
        if fixed:
            problems.append(("img-size", f"{key} {old.get(key)!r} -> {new[key]!r} on a picture "
                                         "the browser sizes itself (a picture with a source, or "
                                         "a srcset by width)"))
            continue
        # Written: both without given sizes or under /r; the missing one of a whole number.
        scaled = not anew and one == [other] and _digits(given[other])
        if not (anew or not one or scaled) or new[key] == "":
            problems.append(("img-attributes", f"{key} given as {old.get(key)!r} became "
                                               f"{new[key]!r}"))
            continue
        if not shown["loaded"]:
            notes.append(("unshown", f"{key}={new[key]!r} for {src!r}"))
            continue
        expected = str(natural[key])
        if scaled and natural[other] > 0:
            expected = str(_scaled(int(given[other]), natural[key], natural[other]))
        if new[key] != expected:
            problems.append(("img-size", f"{key}={new[key]!r}, the picture shown "
                                         f"({shown['current'].rsplit('/', 1)[-1]}) is "
                                         f"{natural['width']} x {natural['height']}: "
                                         f"{expected} expected"))
    # The other attributes the page gave stay; the run adds src, alt and border where missing.
    for key, value in old.items():
        if key in ("width", "height"):
            continue
        if key not in new:
            problems.append(("img-attributes", f"{key}={value!r} dropped"))
        elif new[key] != value and not (
                key == "border" and value == "" and new[key] == "0") and not (
                key == "alt" and value == "" and alt_from_name and
                new[key] == _alt_from_name(src)):
            problems.append(("img-attributes", f"{key}={value!r} became {new[key]!r}"))
    added_ok = {"src": [""], "alt": ["", _alt_from_name(src)] if alt_from_name else [""],
                "border": ["0"]}
    for key, value in new.items():
        if key in old or key in ("width", "height"):
            continue
        if value not in added_ok.get(key, []):
            problems.append(("img-attributes", f"{key}={value!r} added"))
    # A page's IMG, read with scripts off (every IMG then comes from a tag of the page), gets its
    # size when the browser shows its picture and the page leaves the size to it.
    missing = not new.get("width") or not new.get("height")
    leaves = len(one) == 0 or len(one) == 1 and _digits(given[one[0]])
    if missing and leaves and shown["loaded"] and not fixed and not scripts:
        if shown["tail"]:
            notes.append(("tail", f"{src!r}"))
        elif _svg_without_size(shown["current"]):
            notes.append(("layout-svg", f"{src!r}"))
        elif shown["beforeBase"]:
            notes.append(("before-base", f"{src!r}"))
        else:
            problems.append(("img-missed", f"<img {' '.join(f'{k}={v!r}' for k, v in old.items())}>"
                                           f" shows {shown['current'].rsplit('/', 1)[-1]} "
                                           f"({shown['natural'][0]} x {shown['natural'][1]})"))
    return problems, notes


def _describe(node):
    if node["k"] == "e":
        return f"<{node['ns'] + ':' if node['ns'] != 'html' else ''}{node['n']}> at depth {node['d']}"
    return f"{node['k']} {node.get('v')!r:.60} at depth {node['d']}"


def compare_dom(before, after, options, scripts, roots):
    """Node for node: everything but the IMG elements' attributes is the same."""
    problems, notes = [], []
    if before["compat"] != after["compat"]:
        problems.append(("structure", f"rendering mode {before['compat']} -> {after['compat']}"))
    b, a = before["nodes"], after["nodes"]
    for index in range(max(len(b), len(a))):
        x = b[index] if index < len(b) else None
        y = a[index] if index < len(a) else None
        if x is None or y is None or any(x.get(k) != y.get(k) for k in ("k", "d", "ns", "n")):
            problems.append(("structure", f"node {index}: {_describe(x) if x else 'none'} -> "
                                          f"{_describe(y) if y else 'none'}"))
            return problems, notes
        if x["k"] in ("t", "c"):
            same = x["v"] == y["v"]
            if not same and (x["k"] == "c" or scripts and x.get("in_noscript")):
                same = _without_tags(x["v"]) == _without_tags(y["v"])
            if not same:
                problems.append(("text", f"node {index} ({x['k']}): {x['v']!r:.200} -> "
                                         f"{y['v']!r:.200}"))
        elif x["k"] == "e" and "img" in x:
            shown = dict(after["images"][y["img"]])
            was = before["images"][x["img"]]
            # The picture shown: the same file where the tag names one, the same size where a
            # srcset lets the browser choose among candidates (it may take one it holds already).
            old = was["current"].replace(roots[0], "")
            new = shown["current"].replace(roots[1], "")
            if "srcset" in dict(x["a"]):
                if (was["loaded"], was["natural"]) != (shown["loaded"], shown["natural"]):
                    problems.append(("img-src", f"{old!r} ({was['natural']}) -> {new!r} "
                                                f"({shown['natural']})"))
            elif was["loaded"] != shown["loaded"] or (
                    was["loaded"] and not _same_picture(old, new, was, shown)
                    and not shown["beforeBase"]):
                problems.append(("img-src", f"{old!r} -> {new!r}"))
            found, noted = compare_img(x, y, shown, options, scripts)
            problems += found
            notes += noted
        elif x["k"] == "e" and x["a"] != y["a"]:
            problems.append(("attributes", f"<{x['n']}> {x['a']!r:.200} -> {y['a']!r:.200}"))
        elif x["k"] not in ("e", "t", "c") and x.get("v") != y.get("v"):
            problems.append(("structure", f"node {index}: {x.get('v')!r} -> {y.get('v')!r}"))
    return problems, notes


def _same_picture(old, new, was, shown):
    """Whether two current sources show the same picture. Chromium's image cache hands an IMG
    whose address has a #fragment the entry of the same file loaded without it (or the other way
    round) depending on which load ends first, so currentSrc may lose or gain the fragment between
    two loads of one page. A raster picture is the same file either way; an SVG's fragment may
    choose a view, so it counts there."""
    if old == new:
        return True
    old_file, new_file = old.split("#", 1)[0], new.split("#", 1)[0]
    return (old_file == new_file and not old_file.lower().endswith(".svg")
            and was["natural"] == shown["natural"])


def mark_noscript_text(dom):
    """Marks the text nodes inside a <noscript>: read with scripts on, their text holds tags."""
    inside_depth = None
    for node in dom["nodes"]:
        if inside_depth is not None and node["d"] <= inside_depth:
            inside_depth = None
        if node["k"] == "e" and node["n"] == "noscript" and node["ns"] == "html" and \
                inside_depth is None:
            inside_depth = node["d"]
        elif inside_depth is not None and node["k"] == "t":
            node["in_noscript"] = True
