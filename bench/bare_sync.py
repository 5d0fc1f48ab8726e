#!/usr/bin/env python3
"""The floor of a first synchronisation: the bare requests of the best order the server allows.

Usage: bare_sync.py SERVER_ENV PREFIX [BOUND...]
Against a running test server (the server.env its start script wrote), for each BOUND (default
1 2 4 8): one PROPFIND Depth 1 listing of the task list (entity tags), then multigets of 100 of
its hrefs, BOUND at once, each answer read whole and nothing else done with it. Prints, as
"key<TAB>value" lines, PREFIX.listing.s (the listing alone, the best of the runs),
PREFIX.bound.N.s (listing and multigets, wall seconds) and PREFIX.objects (objects the multigets
brought). A run whose answers are not all 207 prints no figure for it. Authentication is the
server's (Digest with a nonce reused, as the program does, or Basic); the password is read from
the file, never from the command line.
"""
import concurrent.futures
import hashlib
import http.client
import itertools
import os
import re
import sys
import threading
import time
import urllib.parse
from xml.sax.saxutils import escape

CHUNK = 100
LISTING_BODY = ('<?xml version="1.0" encoding="utf-8"?>\n'
                '<d:propfind xmlns:d="DAV:">\n'
                '  <d:prop><d:resourcetype/><d:getetag/><d:getcontenttype/></d:prop>\n'
                '</d:propfind>').encode()
MULTIGET_HEAD = ('<?xml version="1.0" encoding="utf-8"?>\n'
                 '<c:calendar-multiget xmlns:d="DAV:" xmlns:c="urn:ietf:params:xml:ns:caldav">\n'
                 '  <d:prop><d:getetag/><c:calendar-data/></d:prop>\n')


def read_env(path):
    values = {}
    with open(path, encoding="utf-8") as env:
        for line in env:
            key, _, value = line.rstrip("\n").partition("=")
            values[key] = value
    return values


class Server:
    """One request per connection (PHP's built-in server closes each after its answer)."""

    def __init__(self, env):
        self.user = env["DAV_USER"]
        self.password = env["DAV_PASSWORD"]
        self.digest = env.get("DAV_AUTH", "digest") != "basic"
        self.tasks_url = urllib.parse.urlsplit(env["DAV_TASKS_URL"])
        self.challenge = None
        self.count = itertools.count(1)
        self.lock = threading.Lock()

    def _authorization(self, method, path):
        if not self.digest:
            import base64
            return "Basic " + base64.b64encode(f"{self.user}:{self.password}".encode()).decode()
        if self.challenge is None:
            return None
        md5 = lambda text: hashlib.md5(text.encode()).hexdigest()  # noqa: E731
        realm, nonce, qop = self.challenge
        with self.lock:
            nc = f"{next(self.count):08x}"
        cnonce = os.urandom(8).hex()
        ha1 = md5(f"{self.user}:{realm}:{self.password}")
        ha2 = md5(f"{method}:{path}")
        if qop:
            response = md5(f"{ha1}:{nonce}:{nc}:{cnonce}:auth:{ha2}")
            extra = f', qop=auth, nc={nc}, cnonce="{cnonce}"'
        else:
            response = md5(f"{ha1}:{nonce}:{ha2}")
            extra = ""
        return (f'Digest username="{self.user}", realm="{realm}", nonce="{nonce}", uri="{path}", '
                f'response="{response}"{extra}')

    def _take_challenge(self, header):
        params = dict(re.findall(r'(\w+)="?([^",]*)"?', header or ""))
        qop = "auth" if "auth" in params.get("qop", "").split(",") else None
        self.challenge = (params.get("realm", ""), params.get("nonce", ""), qop)

    def request(self, method, path, depth, body):
        for _ in range(2):
            headers = {"Depth": depth, "Content-Type": "application/xml; charset=utf-8"}
            authorization = self._authorization(method, path)
            if authorization:
                headers["Authorization"] = authorization
            connection = http.client.HTTPConnection(self.tasks_url.hostname, self.tasks_url.port, timeout=300)
            try:
                connection.request(method, path, body=body, headers=headers)
                answer = connection.getresponse()
                data = answer.read()
            finally:
                connection.close()
            if answer.status == 401 and self.digest:
                with self.lock:
                    self._take_challenge(answer.getheader("WWW-Authenticate"))
                continue
            return answer.status, data
        return answer.status, data


def listing(server):
    status, data = server.request("PROPFIND", server.tasks_url.path, "1", LISTING_BODY)
    if status != 207:
        raise RuntimeError(f"the listing answered {status}")
    own = urllib.parse.unquote(server.tasks_url.path).rstrip("/")
    hrefs = re.findall(r"<(?:\w+:)?href>([^<]*)</(?:\w+:)?href>", data.decode())
    return [h for h in hrefs if urllib.parse.unquote(h).rstrip("/") != own]


def multiget(server, hrefs):
    body = MULTIGET_HEAD + "".join(f"  <d:href>{escape(h)}</d:href>\n" for h in hrefs) + "</c:calendar-multiget>"
    status, data = server.request("REPORT", server.tasks_url.path, "1", body.encode())
    if status != 207:
        raise RuntimeError(f"a multiget answered {status}")
    return len(re.findall(rb"<(?:\w+:)?calendar-data[ >]", data))


def one_run(server, bound):
    start = time.monotonic()
    hrefs = listing(server)
    listed = time.monotonic() - start
    chunks = [hrefs[i:i + CHUNK] for i in range(0, len(hrefs), CHUNK)]
    with concurrent.futures.ThreadPoolExecutor(max_workers=bound) as pool:
        objects = sum(pool.map(lambda chunk: multiget(server, chunk), chunks))
    return time.monotonic() - start, listed, objects


def main():
    if len(sys.argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    server = Server(read_env(sys.argv[1]))
    prefix = sys.argv[2]
    bounds = [int(b) for b in sys.argv[3:]] or [1, 2, 4, 8]
    # The nonce first (its challenge is no part of the floor), by a listing of the home's depth 0.
    if server.digest:
        server.request("PROPFIND", server.tasks_url.path, "0", LISTING_BODY)
    for bound in bounds:
        try:
            seconds, listed, objects = one_run(server, bound)
        except (OSError, RuntimeError, http.client.HTTPException) as error:
            print(f"bare requests, {bound} at once: {error}", file=sys.stderr)
            continue
        print(f"{prefix}.listing.s\t{listed:.3f}")
        print(f"{prefix}.bound.{bound}.s\t{seconds:.3f}")
        print(f"{prefix}.objects\t{objects}")
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main())
