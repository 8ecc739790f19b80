#!/usr/bin/python3
"""SFTP server (SSH) for the tests, on 127.0.0.1 and a free port.

Prints "READY port=N pid=P keytype=T fingerprint=SHA256:..." on stdout once it
listens. The host key is made for the run, or kept in --host-key FILE (made
there when missing, so a restart with the same file shows the same key).

Writes one line per event to WORK/commands.log, in order:
  CONNECT / DISCONNECT           per SSH connection
  AUTH user                      the client named a user (before any password)
  PASSWORD user ok|refused
  OPEN-WRITE path / OPEN-READ path
  RENAME old new / POSIX-RENAME old new
  REMOVE path / MKDIR path / RMDIR path / LIST path
  STAT path
Paths are as the client sent them ("/" is the served root).

Faults come from WORK/control.json (re-read at every request) and --set:
  "refuse":      ["OPEN-WRITE page.htm", "MKDIR *", "REMOVE"]  answered with
                 permission denied; the argument is matched (glob) against the
                 whole path or its last component; no argument matches every use
  "drop_write_after": N   after N bytes written to one file the connection is
                 closed without a reply (the file keeps what arrived)
  "drop_once":   {"OPEN-WRITE *.htm.*": 2000}  the first upload matching each
                 pattern is cut after N bytes as above; each fires once
  "delay_ms":    N   wait N ms before every SFTP reply
  "no_posix_rename": true  the posix-rename extension is refused
"""

import argparse
import asyncio
import fnmatch
import json
import os
import sys
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import common  # noqa: E402

import warnings  # noqa: E402

warnings.simplefilter("ignore")  # asyncssh imports ciphers the crypto library calls deprecated
import asyncssh  # noqa: E402


class CommandLog:
    def __init__(self, path):
        self._file = open(path, "a", encoding="utf-8", newline="\n")
        self._lock = threading.Lock()

    def write(self, line):
        with self._lock:
            self._file.write(line + "\n")
            self._file.flush()


def matching(patterns, cmd, arg):
    base = arg.rstrip("/").rsplit("/", 1)[-1]
    for pattern in patterns:
        want_cmd, _, want_arg = pattern.partition(" ")
        if want_cmd.upper() != cmd:
            continue
        if not want_arg or fnmatch.fnmatchcase(arg, want_arg) or fnmatch.fnmatchcase(base, want_arg):
            return pattern
    return None


class State:
    log = None
    control = None
    root = None
    user = None
    password = None
    fired = set()


def text(path):
    return path.decode("utf-8", "replace") if isinstance(path, bytes) else str(path)


class Server(asyncssh.SSHServer):
    def connection_made(self, conn):
        State.log.write("CONNECT")

    def connection_lost(self, exc):
        State.log.write("DISCONNECT")

    def begin_auth(self, username):
        State.log.write("AUTH " + username)
        return True

    def password_auth_supported(self):
        return True

    def validate_password(self, username, password):
        ok = username == State.user and password == State.password
        State.log.write("PASSWORD %s %s" % (username, "ok" if ok else "refused"))
        return ok


class WriteFile:
    """An open file with the bytes written so far, for the drop faults."""

    def __init__(self, f, limit):
        self.f = f
        self.written = 0
        self.limit = limit


class Sftp(asyncssh.SFTPServer):
    def __init__(self, chan):
        super().__init__(chan, chroot=State.root)

    async def _before(self, cmd, path, path2=None):
        values = State.control.get()
        arg = text(path)
        State.log.write(cmd + " " + arg + ("" if path2 is None else " " + text(path2)))
        delay = values.get("delay_ms", 0)
        if delay:
            await asyncio.sleep(delay / 1000.0)
        if matching(values.get("refuse", []), cmd, arg):
            raise asyncssh.SFTPPermissionDenied("Refused by the test")
        return values

    async def open(self, path, pflags, attrs):
        writing = bool(pflags & (asyncssh.FXF_WRITE | asyncssh.FXF_APPEND | asyncssh.FXF_CREAT))
        cmd = "OPEN-WRITE" if writing else "OPEN-READ"
        values = await self._before(cmd, path)
        f = super().open(path, pflags, attrs)
        if not writing:
            return f
        limit = values.get("drop_write_after", -1)
        for pattern, n in values.get("drop_once", {}).items():
            if pattern not in State.fired and matching([pattern], cmd, text(path)):
                State.fired.add(pattern)
                limit = n
        return WriteFile(f, limit)

    def _file(self, file_obj):
        return file_obj.f if isinstance(file_obj, WriteFile) else file_obj

    async def write(self, file_obj, offset, data):
        if isinstance(file_obj, WriteFile):
            if file_obj.limit >= 0 and file_obj.written + len(data) > file_obj.limit:
                keep = max(0, file_obj.limit - file_obj.written)
                super().write(file_obj.f, offset, data[:keep])
                file_obj.f.flush()
                State.log.write("DROP after %d bytes" % (file_obj.written + keep))
                self.connection.abort()
                await asyncio.sleep(3600)
            file_obj.written += len(data)
            return super().write(file_obj.f, offset, data)
        return super().write(file_obj, offset, data)

    def read(self, file_obj, offset, size):
        return super().read(self._file(file_obj), offset, size)

    def close(self, file_obj):
        return super().close(self._file(file_obj))

    def fstat(self, file_obj):
        return super().fstat(self._file(file_obj))

    def fsetstat(self, file_obj, attrs):
        return super().fsetstat(self._file(file_obj), attrs)

    async def rename(self, oldpath, newpath):
        await self._before("RENAME", oldpath, newpath)
        return super().rename(oldpath, newpath)

    async def posix_rename(self, oldpath, newpath):
        values = await self._before("POSIX-RENAME", oldpath, newpath)
        if values.get("no_posix_rename"):
            raise asyncssh.SFTPOpUnsupported("posix-rename not offered")
        return super().posix_rename(oldpath, newpath)

    async def remove(self, path):
        await self._before("REMOVE", path)
        return super().remove(path)

    async def mkdir(self, path, attrs):
        await self._before("MKDIR", path)
        return super().mkdir(path, attrs)

    async def rmdir(self, path):
        await self._before("RMDIR", path)
        return super().rmdir(path)

    async def listdir(self, path):
        await self._before("LIST", path)
        return super().listdir(path)

    async def stat(self, path):
        await self._before("STAT", path)
        return super().stat(path)


def host_key(path, key_type):
    if path and os.path.exists(path):
        return asyncssh.read_private_key(path)
    key = asyncssh.generate_private_key(key_type)
    if path:
        key.write_private_key(path)
    return key


async def serve(args, key):
    server = await asyncssh.create_server(
        Server, "127.0.0.1", args.port, server_host_keys=[key], sftp_factory=Sftp,
        allow_scp=False, login_timeout=30)
    port = server.sockets[0].getsockname()[1]
    common.start_watchdog(args.parent_pid, args.max_seconds)
    fingerprint = key.get_fingerprint("sha256")
    common.announce_ready(port=port, pid=os.getpid(), keytype=key.get_algorithm(),
                          fingerprint=fingerprint)
    await asyncio.Event().wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__,
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    common.add_common_args(parser)
    parser.add_argument("--root", required=True, help="folder served as /")
    parser.add_argument("--user", default="club")
    parser.add_argument("--password", default="secret")
    parser.add_argument("--host-key", default="",
                        help="private host key file, kept across restarts (made when missing)")
    parser.add_argument("--key-type", default="ssh-ed25519")
    parser.add_argument("--port", type=int, default=0, help="port to listen on (0: a free one)")
    parser.add_argument("--set", action="append", default=[], metavar="KEY=JSON",
                        help="default for a control setting, e.g. --set delay_ms=200")
    args = parser.parse_args()

    defaults = {}
    for item in args.set:
        key, _, value = item.partition("=")
        defaults[key] = json.loads(value)
    root = os.path.abspath(args.root)
    if not os.path.isdir(root):
        sys.exit("root folder %s does not exist" % root)
    State.root = root
    State.user = args.user
    State.password = args.password
    State.log = CommandLog(os.path.join(args.work, "commands.log"))
    State.control = common.Control(os.path.join(args.work, "control.json"), defaults)
    asyncio.run(serve(args, host_key(args.host_key, args.key_type)))


if __name__ == "__main__":
    main()
