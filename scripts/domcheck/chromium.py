"""Headless Chromium driven over the DevTools protocol on a pipe (fds 3 and 4 of the browser):
no extra Python packages, one browser start for every page."""

import json
import os
import select
import shutil
import subprocess
import tempfile
import time


class BrowserGone(Exception):
    pass


class Chromium:
    def __init__(self):
        self.profile = tempfile.mkdtemp(prefix="dom-check-profile-")
        to_browser_r, to_browser_w = os.pipe()
        from_browser_r, from_browser_w = os.pipe()

        def give_pipes():
            # Duplicated first: os.pipe may itself have handed out 3 or 4.
            read_end, write_end = os.dup(to_browser_r), os.dup(from_browser_w)
            os.dup2(read_end, 3)
            os.dup2(write_end, 4)

        args = ["chromium", "--headless", "--disable-gpu", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--hide-scrollbars", "--window-size=1024,768", "--remote-debugging-pipe",
                "--user-data-dir=" + self.profile, "about:blank"]
        if os.getuid() == 0:
            args.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(args, preexec_fn=give_pipes, close_fds=False,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        os.close(to_browser_r)
        os.close(from_browser_w)
        self.to_browser, self.from_browser = to_browser_w, from_browser_r
        self.buffer = b""
        self.last_id = 0
        self.pending = []  # events read while waiting for an answer
        target = self.call("Target.createTarget", {"url": "about:blank"})
        self.session = self.call("Target.attachToTarget",
                                 {"targetId": target["targetId"], "flatten": True})["sessionId"]
        self.call("Page.enable", session=True)
        self.call("Network.enable", session=True)
        # Every page meets the pictures as if for the first time: a cached picture of another
        # density would change which srcset candidate is chosen.
        self.call("Network.setCacheDisabled", {"cacheDisabled": True}, session=True)

    def close(self):
        try:
            self.process.kill()
            self.process.wait(10)
        finally:
            os.close(self.to_browser)
            os.close(self.from_browser)
            shutil.rmtree(self.profile, ignore_errors=True)

    def _send(self, method, params, session):
        self.last_id += 1
        message = {"id": self.last_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        os.write(self.to_browser, json.dumps(message).encode() + b"\0")
        return self.last_id

    def _read(self, deadline):
        while b"\0" not in self.buffer:
            wait = deadline - time.monotonic()
            if wait <= 0:
                return None
            ready, _, _ = select.select([self.from_browser], [], [], wait)
            if not ready:
                return None
            chunk = os.read(self.from_browser, 1 << 20)
            if not chunk:
                raise BrowserGone("the browser closed its pipe")
            self.buffer += chunk
        message, self.buffer = self.buffer.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, params=None, session=False, timeout=30):
        wanted = self._send(method, params, session)
        deadline = time.monotonic() + timeout
        while True:
            message = self._read(deadline)
            if message is None:
                raise TimeoutError(method)
            if message.get("id") == wanted:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]
            if "method" in message:
                self.pending.append(message)

    def _wait_event(self, name, deadline):
        while True:
            for index, message in enumerate(self.pending):
                if message.get("method") == name:
                    del self.pending[index]
                    return message
            message = self._read(deadline)
            if message is None:
                return None
            if "method" in message:
                self.pending.append(message)

    def read_page(self, url, scripts, expression, timeout=15):
        """Loads `url` with scripts on or off and gives what `expression` (a promise) yields
        once the page's load event has fired; None when the page does not load in time."""
        self.call("Emulation.setScriptExecutionDisabled", {"value": not scripts}, session=True)
        self.pending.clear()
        deadline = time.monotonic() + timeout
        self.call("Page.navigate", {"url": url}, session=True)
        if self._wait_event("Page.loadEventFired", deadline) is None:
            return None
        result = self.call("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, session=True,
                           timeout=max(1, deadline - time.monotonic()))
        if "exceptionDetails" in result:
            raise RuntimeError(f"{url}: {result['exceptionDetails']}")
        return result["result"]["value"]
