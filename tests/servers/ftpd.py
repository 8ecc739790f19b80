#!/usr/bin/python3
"""FTP server for the tests, on 127.0.0.1 and a free port.

Prints "READY port=N pid=P" on stdout once it listens. Writes one line per
control command received to WORK/commands.log, in order ("PASS ****" masked),
plus "CONNECT" and "DISCONNECT" for each control connection.

Faults come from WORK/control.json (re-read at every command, so the test may
change them while the server runs) and from --set on the command line:
  "refuse":         ["STOR page.htm", "MKD *", "DELE"]  answered with 550; the
                    argument is matched (glob) against the whole argument or its
                    last path component; no argument matches every use
  "drop_stor_after": N   after N bytes of an upload, close the data and the
                    control connection without a reply (the file keeps N bytes)
  "delay_ms":       N    wait N ms before every reply, the greeting included
  "stor_rate":      N    take uploads at N bytes per second at most (a slow link)
  "extra_listing":  ["../x.htm", "sub/", ...]  names added to every LIST reply as
                    they stand ("/" at the end: a folder), as a hostile or broken
                    server would list them; the files themselves are not made
  "no_rename_over": true RNTO onto an existing file is answered with 550, as
                    servers that will not replace a file by a rename do
  "drop_once":      {"STOR *.htm.*": 2000}  the first upload matching each pattern
                    (as in "refuse") is cut after N bytes as drop_stor_after does;
                    each pattern fires once in the server's life
  "reply_once":     {"STOR *.pbn.*": "421 Try again later."}  the first command
                    matching each pattern gets that reply instead; a 421 also
                    closes the control connection
  "stall":          ["STOR *", "CWD *", "QUIT"]  the command is logged as
                    "STALL <line>" and never answered (other connections go on)
  "stall_greeting": true  connections are accepted and get no greeting
  "size_offset":    N    SIZE answers the file's size plus N
"""

import argparse
import fnmatch
import json
import logging
import os
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

from pyftpdlib.authorizers import DummyAuthorizer  # noqa: E402
from pyftpdlib.filesystems import AbstractedFS  # noqa: E402
from pyftpdlib.handlers import DTPHandler, FTPHandler  # noqa: E402
from pyftpdlib.ioloop import RetryError  # noqa: E402
from pyftpdlib.servers import FTPServer  # noqa: E402

FULL_PERMISSIONS = "elradfmwMT"


class CommandLog:
    def __init__(self, path):
        self._file = open(path, "a", encoding="utf-8", newline="\n")
        self._lock = threading.Lock()

    def write(self, line):
        with self._lock:
            self._file.write(line + "\n")
            self._file.flush()


def refused(patterns, cmd, arg):
    return matching(patterns, cmd, arg) is not None


def matching(patterns, cmd, arg):
    """The first pattern that matches the command, or None."""
    base = arg.rstrip("/").rsplit("/", 1)[-1]
    for pattern in patterns:
        want_cmd, _, want_arg = pattern.partition(" ")
        if want_cmd.upper() != cmd:
            continue
        if not want_arg or fnmatch.fnmatchcase(arg, want_arg) or fnmatch.fnmatchcase(base, want_arg):
            return pattern
    return None


class OnceFaults:
    """Patterns of drop_once and reply_once that have fired, for the server's life."""

    _fired = set()
    _lock = threading.Lock()

    @classmethod
    def take(cls, kind, table, cmd, arg):
        """The value of the first pattern in table that matches and has not fired yet."""
        with cls._lock:
            for pattern, value in (table or {}).items():
                if (kind, pattern) in cls._fired or matching([pattern], cmd, arg) is None:
                    continue
                cls._fired.add((kind, pattern))
                return value
        return None


class FaultDTPHandler(DTPHandler):
    """Data channel that can cut an upload short and take the session down with it."""

    def handle_read(self):
        limit = getattr(self.cmd_channel, "drop_after", None)
        rate = getattr(self.cmd_channel, "stor_rate", None) or 0
        dropping = limit is not None and limit >= 0
        if not self.receive or (not dropping and rate <= 0):
            return DTPHandler.handle_read(self)
        try:
            chunk = self.recv(min(self.ac_in_buffer_size, max(1, rate // 20)) if rate > 0
                              else self.ac_in_buffer_size)
        except RetryError:
            return
        except socket.error:
            return self.handle_error()
        if not chunk:
            self.transfer_finished = True
            return
        if rate > 0:
            self._throttle(len(chunk), rate)
        if not dropping:
            self.tot_bytes_received += len(chunk)
            self.file_obj.write(chunk)
            return
        room = limit - self.tot_bytes_received
        self.tot_bytes_received += len(chunk)
        if len(chunk) < room:
            self.file_obj.write(chunk)
            return
        self.file_obj.write(chunk[:max(room, 0)])
        self.file_obj.flush()
        self.cmd_channel.drop_connection()

    def _throttle(self, size, rate):
        # Blocking on purpose, as delay_ms does: the server is as slow as the link.
        if not hasattr(self, "_rate_start"):
            self._rate_start = time.monotonic()
            self._rate_bytes = 0
        self._rate_bytes += size
        ahead = self._rate_bytes / float(rate) - (time.monotonic() - self._rate_start)
        if ahead > 0:
            time.sleep(min(ahead, 0.5))

    handle_read_event = handle_read


class ListingFS(AbstractedFS):
    """Adds the control's extra_listing names to LIST replies."""

    control = None

    def format_list(self, basedir, listing, ignore_err=True):
        for line in AbstractedFS.format_list(self, basedir, listing, ignore_err):
            yield line
        for name in self.control.get().get("extra_listing", []):
            folder = name.endswith("/") and len(name) > 1
            kind = "drwxr-xr-x" if folder else "-rw-r--r--"
            shown = name[:-1] if folder else name
            line = "%s   1 club     club         %d Jan 05 12:34 %s\r\n" % (kind, 4096 if folder else 120, shown)
            yield line.encode("utf8")


class TestFTPHandler(FTPHandler):
    dtp_handler = FaultDTPHandler
    banner = "Tabulonix test FTP server ready."
    # Long enough that a test of a stalled reply sees the client give up first.
    timeout = 300
    auth_failed_timeout = 0  # tests of wrong passwords need no brake
    command_log = None
    control = None
    drop_after = None
    stor_rate = None

    def _faults(self):
        values = self.control.get()
        self.drop_after = values.get("drop_stor_after")
        self.stor_rate = values.get("stor_rate")
        return values

    def handle(self):
        self.command_log.write("CONNECT")
        if self._faults().get("stall_greeting"):
            self.on_connect()
            return
        FTPHandler.handle(self)

    def close(self):
        if not self._closed:
            self.command_log.write("DISCONNECT")
        FTPHandler.close(self)

    def respond(self, resp, logfun=logging.debug):
        delay = self.control.get().get("delay_ms", 0)
        if delay:
            # Blocking on purpose: the whole server slows down, as a slow link would.
            time.sleep(delay / 1000.0)
        FTPHandler.respond(self, resp, logfun)

    def drop_connection(self):
        # No reply at all: the client must notice the lost connection by itself.
        dc = self.data_channel
        if dc is not None:
            dc._resp = ()
            try:
                dc.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\0\0\0\0\0\0\0")
            except OSError:
                pass
            dc.close()
        self.close()

    def pre_process_command(self, line, cmd, arg):
        if cmd == "PASS":
            self.command_log.write("PASS ****")
        else:
            self.command_log.write(line)
        faults = self._faults()
        if refused(faults.get("stall", []), cmd, arg):
            self.command_log.write("STALL " + (line if cmd != "PASS" else "PASS ****"))
            return
        reply = OnceFaults.take("reply", faults.get("reply_once"), cmd, arg)
        if reply is not None:
            self.respond(reply)
            if reply.startswith("421"):
                self.close_when_done()
            return
        drop = OnceFaults.take("drop", faults.get("drop_once"), cmd, arg)
        if drop is not None:
            self.drop_after = drop
        if refused(faults.get("refuse", []), cmd, arg):
            self.respond("550 Refused by the test.")
            return
        if cmd == "RNTO" and faults.get("no_rename_over") and arg:
            try:
                exists = os.path.exists(self.fs.ftp2fs(self.fs.ftpnorm(arg)))
            except Exception:
                exists = False
            if exists:
                self.respond("550 Cannot rename over an existing file.")
                return
        FTPHandler.pre_process_command(self, line, cmd, arg)


    def ftp_SIZE(self, path):
        offset = self.control.get().get("size_offset", 0)
        if not offset or self._current_type == "a" or not self.fs.isfile(self.fs.realpath(path)):
            return FTPHandler.ftp_SIZE(self, path)
        self.respond("213 %d" % (self.fs.getsize(path) + offset))


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    common.add_common_args(parser)
    parser.add_argument("--root", required=True, help="folder served as /")
    parser.add_argument("--user", default="club")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--anonymous", action="store_true", help="also allow anonymous login")
    parser.add_argument("--anonymous-write", action="store_true",
                        help="anonymous users may write too")
    parser.add_argument("--set", action="append", default=[], metavar="KEY=JSON",
                        help="default for a control setting, e.g. --set delay_ms=200")
    args = parser.parse_args()

    logging.basicConfig(level=logging.WARNING, stream=sys.stderr,
                        format="%(asctime)s ftpd %(levelname)s %(message)s")
    defaults = {}
    for item in args.set:
        key, _, value = item.partition("=")
        defaults[key] = json.loads(value)

    root = os.path.abspath(args.root)
    if not os.path.isdir(root):
        sys.exit("root folder %s does not exist" % root)
    authorizer = DummyAuthorizer()
    if args.user:
        authorizer.add_user(args.user, args.password, root, perm=FULL_PERMISSIONS)
    if args.anonymous:
        authorizer.add_anonymous(root, perm=FULL_PERMISSIONS if args.anonymous_write else "elr")

    TestFTPHandler.authorizer = authorizer
    ListingFS.control = common.Control(os.path.join(args.work, "control.json"), defaults)
    TestFTPHandler.abstracted_fs = ListingFS
    TestFTPHandler.command_log = CommandLog(os.path.join(args.work, "commands.log"))
    TestFTPHandler.control = common.Control(os.path.join(args.work, "control.json"), defaults)

    server = FTPServer(("127.0.0.1", 0), TestFTPHandler)
    port = server.socket.getsockname()[1]
    common.start_watchdog(args.parent_pid, args.max_seconds)
    common.announce_ready(port=port, pid=os.getpid())
    server.serve_forever(timeout=0.5)


if __name__ == "__main__":
    main()
