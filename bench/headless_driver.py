"""The headless command driver (quorvel-bench-headless) as the bench's scripts start and talk to it.

A driver runs in a temporary home of its own (data, state and configuration folders inside it),
its data folder holding a copy of a cache file when one is given; it speaks one JSON line per
call on its standard input and answers on its standard output, with event and action lines in
between. Use it as a context manager: leaving it stops a driver still running and removes the
home.
"""
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time


class HeadlessDriver:
    def __init__(self, driver, home_prefix, cache=None):
        self.home = tempfile.mkdtemp(prefix=home_prefix)
        self.process = None
        # The answers read so far and not yet taken: call id -> (perf_counter when read, answer).
        self.answered = {}
        try:
            data = os.path.join(self.home, "data", "app.quorvel.desktop")
            os.makedirs(data)
            if cache:
                shutil.copyfile(cache, os.path.join(data, "tasks-cache.json"))
            env = dict(os.environ, HOME=self.home, XDG_DATA_HOME=os.path.join(self.home, "data"),
                       XDG_STATE_HOME=os.path.join(self.home, "state"),
                       XDG_CONFIG_HOME=os.path.join(self.home, "config"),
                       XDG_SESSION_TYPE="x11", XDG_CURRENT_DESKTOP="Headless")
            self.process = subprocess.Popen([driver, "--hidden"], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            env=env, bufsize=0)
            # Buffered: a bare pipe's readline reads one byte per system call, which would time the
            # reader rather than the program for an answer of a few hundred bytes.
            self.reader = io.BufferedReader(self.process.stdout, 1 << 20)
            while True:
                line = self.reader.readline()
                if not line:
                    sys.exit("bench: the headless driver ended before it was ready")
                if b'"ready"' in line:
                    break
        except BaseException:
            self.close()
            raise

    def __enter__(self):
        return self

    def __exit__(self, *_):
        self.close()

    @property
    def pid(self):
        return self.process.pid

    def send(self, line):
        """Writes one line (a dict) to the driver."""
        self.process.stdin.write((json.dumps(line) + "\n").encode())

    def read_line(self):
        """Reads the next line; an answer (a line starting with its id) is kept in `answered`."""
        line = self.reader.readline()
        if not line:
            sys.exit("bench: the headless driver ended early")
        if line.startswith(b'{"id":'):
            answer = json.loads(line)
            self.answered[answer["id"]] = (time.perf_counter(), answer)
        return line

    def answer_of(self, call_id):
        """Reads until the answer to `call_id` came and takes it."""
        while call_id not in self.answered:
            self.read_line()
        return self.answered.pop(call_id)[1]

    def call(self, call_id, name, args=None):
        """Sends one call and answers its answer."""
        line = {"id": call_id, "call": name}
        if args is not None:
            line["args"] = args
        self.send(line)
        return self.answer_of(call_id)

    def stop(self):
        """Asks the driver to stop, reads what it still writes and waits for its end; answers the
        ended process's resource usage (ru_maxrss: its peak resident memory)."""
        self.send({"control": "stop"})
        self.process.stdin.close()
        self.reader.read()
        _, status, usage = os.wait4(self.process.pid, 0)
        self.process.returncode = os.waitstatus_to_exitcode(status)
        return usage

    def close(self):
        if self.process is not None and self.process.returncode is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)
