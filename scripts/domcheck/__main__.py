"""scripts/dom-check: the DOM Chromium builds from each page before and after a run of ostrabel.

Page sets: examples/site, the tag-shape fixtures (tests/fixtures/dom) and seeded hostile pages
(run plainly, with /r and with /a). Each page is copied, the copy rewritten by the binary, and
both are read by one headless Chromium, scripts on and off. Exits non-zero when a finding is
left; prints a count per kind of finding."""

import argparse
import collections
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

import hostile
import judge
from chromium import Chromium

REPO = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
READ_DOM = open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "read_dom.js")).read()


def page_names(folder):
    found = []
    for root, _, files in os.walk(folder):
        for name in files:
            if name.lower().endswith((".htm", ".html")):
                found.append(os.path.relpath(os.path.join(root, name), folder))
    return sorted(found)


def build_sets(work, seed, count):
    """Gives (set name, options, pages) with every set written below work/before."""
    before = os.path.join(work, "before")
    sets = []
    for name, source in (("site", os.path.join(REPO, "examples/site")),
                         ("fixtures", os.path.join(REPO, "tests/fixtures/dom"))):
        if os.path.isdir(source):
            shutil.copytree(source, os.path.join(before, name))
            sets.append((name, [], page_names(os.path.join(before, name))))
    generated = [("hostile", [], count), ("hostile-r", ["/r"], max(1, count // 8)),
                 ("hostile-a", ["/a"], max(1, count // 8))]
    for number, (name, options, pages) in enumerate(generated):
        folder = os.path.join(before, name)
        sets.append((name, options, hostile.generate(folder, seed * 10 + number, pages)))
    return sets


def run_binary(binary, work, sets):
    """Rewrites every page of the `after` copy, one run per page, in the page's folder."""
    failures = []
    for name, options, pages in sets:
        for page in pages:
            folder = os.path.join(work, "after", name, os.path.dirname(page))
            done = subprocess.run([binary, *options, os.path.basename(page)], cwd=folder,
                                  stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=60)
            if done.returncode != 0:
                failures.append((name, page, done.stdout.decode("latin-1")[-500:]))
    return failures


def read_all(jobs, work, sets, tabs):
    """Reads every page before and after, scripts on and off; `tabs` browsers in parallel."""
    results = {}
    lock = threading.Lock()
    queue = [(name, page, scripts) for name, _, pages in sets for page in pages
             for scripts in (True, False)]

    def worker():
        browser = Chromium()
        try:
            while True:
                with lock:
                    if not queue:
                        return
                    name, page, scripts = queue.pop(0)
                read = {}
                for side in ("before", "after"):
                    url = "file://" + os.path.join(work, side, name, page)
                    read[side] = browser.read_page(url, scripts, READ_DOM)
                with lock:
                    results[(name, page, scripts)] = read
        finally:
            browser.close()

    threads = [threading.Thread(target=worker) for _ in range(tabs)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    return results


def main():
    parser = argparse.ArgumentParser(prog="scripts/dom-check")
    parser.add_argument("binary")
    parser.add_argument("--seed", type=int, default=26)
    parser.add_argument("--pages", type=int, default=400, help="hostile pages (plain run)")
    parser.add_argument("--browsers", type=int, default=2)
    parser.add_argument("--keep", help="keep the pages and the findings in this folder")
    parser.add_argument("--json", help="write every finding to this file")
    parser.add_argument("--quiet", action="store_true", help="only the summary")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    started = time.monotonic()
    work = args.keep or tempfile.mkdtemp(prefix="dom-check-")
    if args.keep and os.path.exists(work):
        shutil.rmtree(work)
    os.makedirs(work, exist_ok=True)
    try:
        sets = build_sets(work, args.seed, args.pages)
        shutil.copytree(os.path.join(work, "before"), os.path.join(work, "after"))
        failed_runs = run_binary(binary, work, sets)
        read = read_all(None, work, sets, args.browsers)
        findings = collections.Counter()
        pages_with = collections.defaultdict(set)
        noted = collections.Counter()
        report = []
        total_pages = 0
        roots = (os.path.join(work, "before"), os.path.join(work, "after"))
        for name, page, output in failed_runs:
            findings["run"] += 1
            pages_with["run"].add((name, page))
            report.append({"page": f"{name}/{page}", "kind": "run", "detail": output})
        for name, options, pages in sets:
            for page in pages:
                total_pages += 1
                with open(os.path.join(roots[0], name, page), "rb") as f:
                    old = f.read()
                with open(os.path.join(roots[1], name, page), "rb") as f:
                    new = f.read()
                found = [(k, d, None) for k, d in judge.compare_bytes(old, new)]
                for scripts in (True, False):
                    pair = read[(name, page, scripts)]
                    if pair["before"] is None or pair["after"] is None:
                        found.append(("structure", "the page did not load", scripts))
                        continue
                    for dom in pair.values():
                        judge.mark_noscript_text(dom)
                    problems, notes = judge.compare_dom(pair["before"], pair["after"], options,
                                                        scripts, roots)
                    found += [(k, d, scripts) for k, d in problems]
                    for kind, detail in notes:
                        noted[kind] += 1
                        report.append({"page": f"{name}/{page}", "kind": "note:" + kind,
                                       "detail": detail, "scripts": scripts})
                seen = set()
                for kind, detail, scripts in found:
                    # The same finding with scripts on and off is one finding.
                    if (kind, detail) in seen:
                        continue
                    seen.add((kind, detail))
                    findings[kind] += 1
                    pages_with[kind].add((name, page))
                    mode = "" if scripts is None else " (scripts on)" if scripts else \
                        " (scripts off)"
                    report.append({"page": f"{name}/{page}", "kind": kind,
                                   "detail": detail + mode})
        if not args.quiet:
            for entry in report:
                if not entry["kind"].startswith("note:"):
                    print(f"dom-check: {entry['page']}: {entry['kind']}: {entry['detail']}")
        if args.json:
            with open(args.json, "w") as out:
                json.dump(report, out, indent=1)
        print(f"dom-check: {total_pages} pages, each read before and after a run with scripts on "
              f"and off, in {time.monotonic() - started:.0f} s")
        for kind in list(judge.KINDS) + ["run"]:
            if findings[kind]:
                print(f"dom-check: {findings[kind]:5d} x {kind} on {len(pages_with[kind])} pages: "
                      f"{judge.KINDS.get(kind, 'the run failed')}")
        for kind, count in noted.items():
            print(f"dom-check: note: {count} x {judge.NOTES[kind]}")
        if not findings:
            print("dom-check: every page builds the same DOM after the run, its IMG elements "
                  "completed")
        return 1 if findings else 0
    finally:
        if not args.keep:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
