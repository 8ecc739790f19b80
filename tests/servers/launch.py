"""Starting the test servers from a Python script, and the club's templates as a website holds them.

Used by scripts/demo-site and tests/windows/posting-under-wine (the C++ tests have
tests/support/Servers.h). Import it with this folder on sys.path.
"""

import os
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PYTHON = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
SERVERS = os.path.dirname(os.path.abspath(__file__))
# The club's score file and index templates, with their markers (the tests' club site uses them too).
TEMPLATES = os.path.join(ROOT, "scripts", "club-site")


def start_server(script, work, args, max_seconds=900, caller=None):
    """Starts a server script of this folder in a process group of its own, with its logs in
    work; returns (process, port) once it says READY. Exits with a message naming caller when
    it does not start within 30 seconds (caller: the running script's name by default)."""
    os.makedirs(work, exist_ok=True)
    cmd = [PYTHON, os.path.join(SERVERS, script), "--work", work, "--parent-pid", str(os.getpid()),
           "--max-seconds", str(max_seconds)] + args
    with open(os.path.join(work, "stderr.log"), "wb") as err:
        proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=err, start_new_session=True)
    deadline = time.time() + 30
    while time.time() < deadline:
        line = proc.stdout.readline()
        if line.startswith(b"READY"):
            return proc, int(line.split(b"port=")[1].split()[0])
        if not line and proc.poll() is not None:
            break
    proc.kill()
    sys.exit(f"{caller or os.path.basename(sys.argv[0])}: {script} did not start (see {work}/stderr.log)")


def stop(proc):
    """Ends a server this script started (by its process), waiting up to 10 seconds."""
    if proc and proc.poll() is None:
        proc.terminate()
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()


def copy_template(name, dest):
    """Writes a template of scripts/club-site with CR LF line ends, as a Windows-made website has
    them, making dest's folder when needed."""
    os.makedirs(os.path.dirname(dest), exist_ok=True)
    with open(os.path.join(TEMPLATES, name), encoding="utf-8") as src:
        text = src.read()
    with open(dest, "w", newline="\r\n", encoding="utf-8") as f:
        f.write(text)
