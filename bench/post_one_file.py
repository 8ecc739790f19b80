#!/usr/bin/python3
"""Posting one score file with PDF and hand records to a local FTP server: figures.

Runs "tabulonix-cli post" for one session (score file, PBN hand records, the converter's PDF
and companion folder) against the test FTP server and web server on 127.0.0.1, and prints:

  - the FTP commands the server received, per connection, and in all;
  - the wall time of the run, and the same without the time spent in the converter (the
    converter runs through a wrapper that measures it);
  - the same run with DELAY ms before every FTP reply (the greeting included), against the
    minimum that the command sequence implies: DELAY per reply the client waits for.

The delay stands in for a slow line's round trip; it is the FTP server's own switch, because
this machine offers no netem. Each figure is the median of --runs runs.

  bench/post_one_file.py [--build build-release] [--runs 3] [--delay 50]

Run it on an optimized build (BUILD_DIR=build-release BUILD_TYPE=RelWithDebInfo scripts/build).
"""

import argparse
import importlib.machinery
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PYTHON = "/usr/bin/python3"
# The demo's club website: its templates and its way of starting the test servers.
demo = importlib.machinery.SourceFileLoader("demo_site", os.path.join(ROOT, "scripts", "demo-site")).load_module()

WRAPPER = """#!/bin/sh
start=$(date +%s%N)
"{real}" "$@"
status=$?
end=$(date +%s%N)
echo $(( (end - start) / 1000 )) >> "{times}"
exit $status
"""


def run_once(a, delay_ms):
    tmp = tempfile.mkdtemp(prefix="tabulonix-bench-")
    ftp = http = None
    try:
        site, games = os.path.join(tmp, "site"), os.path.join(tmp, "games")
        os.makedirs(os.path.join(site, "results"))
        demo.copy_template("template.htm", os.path.join(site, "results", "template.htm"))
        demo.copy_template("index-template.htm", os.path.join(site, "index-template.htm"))
        env = dict(os.environ)
        for name, sub in (("HOME", "home"), ("XDG_CONFIG_HOME", "home/.config"),
                          ("XDG_DATA_HOME", "home/.local/share"), ("XDG_CACHE_HOME", "home/.cache"),
                          ("TABULONIX_COMMON_DATA", "common"), ("TMPDIR", "tmp")):
            env[name] = os.path.join(tmp, sub)
            os.makedirs(env[name], exist_ok=True)
        times = os.path.join(tmp, "converter-times")
        wrapper = os.path.join(tmp, "dealwright")
        with open(wrapper, "w") as f:
            f.write(WRAPPER.format(real=a.dealwright, times=times))
        os.chmod(wrapper, 0o755)
        env["TABULONIX_DEALWRIGHT"] = wrapper
        env.pop("TABULONIX_BRIDGEWEBS_HOST", None)

        ftp_work = os.path.join(tmp, "ftp-work")
        ftp, ftp_port = demo.start_server("ftpd.py", ftp_work, ["--root", site, "--user", "club", "--password", "pw"],
                                          600)
        http, http_port = demo.start_server("httpd.py", os.path.join(tmp, "http-work"), ["--root", site], 600)
        subprocess.run([PYTHON, os.path.join(ROOT, "scripts", "make-sample-games"), games, "2026-12-01",
                        "2026-12-01", "7", "--two-sections", "0"], check=True, stdout=subprocess.DEVNULL)
        now = time.time()
        for name in os.listdir(games):
            os.utime(os.path.join(games, name), (now - 60, now - 60))
        setup = os.path.join(tmp, "club.tsu")
        base = [a.cli, "--setup", setup]
        fields = {
            "ScoreFileDirectory": games, "PostFilesModifiedAfter": "2000-01-01 00:00:00",
            "AutoFillHandRecords": "1", "WebsiteUrl": f"http://127.0.0.1:{http_port}",
            "WebsiteScoreFileDirectory": "results", "ScoreFileTemplateFilename": "template.htm",
            "IndexTemplateFilename": "index-template.htm", "IndexFilename": "index.htm", "DaysToIndex": "3650",
            "LinkPdfHandRecords": "1", "LinkComputerHandRecords": "1", "FtpServer": f"127.0.0.1:{ftp_port}",
            "FtpUser": "club", "PassiveFtp": "1", "UploadToSubdirectories": "1",
        }
        quiet = dict(env=env, check=True, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                     stderr=subprocess.DEVNULL)
        subprocess.run(base + ["setup", "set"] + [f"{k}={v}" for k, v in fields.items()], **quiet)
        subprocess.run(base + ["setup", "password"], env=env, check=True, input=b"pw\n", stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        with open(os.path.join(ftp_work, "control.json"), "w") as f:
            f.write('{"delay_ms": %d}' % delay_ms)
        open(os.path.join(ftp_work, "commands.log"), "w").close()
        if os.path.exists(times):
            os.remove(times)

        start = time.monotonic()
        run = subprocess.run(base + ["post"], env=env, cwd=games, stdin=subprocess.DEVNULL,
                             stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        wall = time.monotonic() - start
        if run.returncode != 0:
            sys.exit("bench: post failed:\n" + run.stderr.decode(errors="replace"))
        converter = 0.0
        if os.path.exists(times):
            with open(times) as f:
                converter = sum(int(x) for x in f.read().split()) / 1e6
        # The server logs a client's QUIT a moment after the client has gone.
        time.sleep(0.3)
        with open(os.path.join(ftp_work, "commands.log")) as f:
            log = [line.rstrip("\n") for line in f]
        connections, current = [], None
        for line in log:
            if line == "CONNECT":
                current = []
                connections.append(current)
            elif line != "DISCONNECT" and current is not None:
                current.append(line)
        return wall, converter, connections
    finally:
        demo.stop(ftp)
        demo.stop(http)
        shutil.rmtree(tmp, ignore_errors=True)


def redundant(commands):
    """Commands a smarter client would not have sent: a run of CWDs that ends in the folder it
    started from (back and forth), and an MKD of a folder already made or changed into."""
    cwd, known, wasted, chain_start, chain = "/", set(), [], None, []
    for line in commands + ["NOOP"]:
        verb, _, arg = line.partition(" ")
        if verb == "CWD":
            if chain_start is None:
                chain_start, chain = cwd, []
            chain.append(line)
            if arg.startswith("/"):
                cwd = os.path.normpath(arg)
            else:
                cwd = os.path.normpath(os.path.join(cwd, arg))
            known.add(cwd)
            continue
        if chain_start is not None:
            if cwd == chain_start:
                wasted.extend(chain)
            chain_start = None
        if verb == "MKD":
            folder = os.path.normpath(arg if arg.startswith("/") else os.path.join(cwd, arg))
            if folder in known:
                wasted.append(line)
            known.add(folder)
    return wasted


def main():
    p = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    p.add_argument("--build", default=os.path.join(ROOT, "build-release"))
    p.add_argument("--runs", type=int, default=3)
    p.add_argument("--delay", type=int, default=50, help="ms before every FTP reply (default 50)")
    p.add_argument("--show", action="store_true", help="print the delayed run's FTP commands")
    a = p.parse_args()
    a.build = os.path.abspath(a.build)
    a.cli = os.path.join(a.build, "src", "apps", "cli", "tabulonix-cli")
    a.dealwright = os.path.join(a.build, "tools", "dealwright", "dealwright")
    for program in (a.cli, a.dealwright):
        if not os.access(program, os.X_OK):
            sys.exit(f"bench: {program} is missing; build first (scripts/build)")

    undelayed = None
    for delay in (0, a.delay):
        results = [run_once(a, delay) for _ in range(a.runs)]
        walls = [w for w, _, _ in results]
        nets = [w - c for w, c, _ in results]
        connections = results[-1][2]
        if a.show and delay:
            for i, c in enumerate(connections, 1):
                print(f"  connection {i}:")
                for line in c:
                    print(f"    {line}")
        wasted = [w for c in connections for w in redundant(c)]
        connections = [[line.split(" ", 1)[0] for line in c] for c in connections]
        commands = sum(len(c) for c in connections)
        print(f"FTP delay {delay} ms per reply, {a.runs} run(s), medians:")
        print(f"  FTP connections {len(connections)}, commands {commands}")
        for i, c in enumerate(connections, 1):
            counts = {}
            for name in c:
                counts[name] = counts.get(name, 0) + 1
            print(f"    connection {i}: {len(c)} commands: " +
                  ", ".join(f"{n} {k}" for k, n in sorted(counts.items(), key=lambda kv: -kv[1])))
        print(f"  redundant commands (target 0): {len(wasted)}" + (f": {', '.join(wasted)}" if wasted else ""))
        print(f"  wall time {statistics.median(walls) * 1000:.0f} ms, without the converter "
              f"{statistics.median(nets) * 1000:.0f} ms")
        net = statistics.median(nets) * 1000
        if not delay:
            undelayed = net
        else:
            # Every command waits for its reply; a transfer's command has two (150 then 226).
            transfers = sum(1 for c in connections for name in c if name in ("STOR", "RETR", "LIST", "NLST", "MLSD"))
            replies = commands + transfers + len(connections)
            minimum = replies * delay
            print(f"  minimum implied by the sequence: {replies} replies ({commands} commands, {transfers} "
                  f"second replies of transfers, {len(connections)} greetings) x {delay} ms = {minimum} ms")
            print(f"  measured without the converter {net:.0f} ms ({net / minimum:.2f} x the minimum); "
                  f"added by the delay {net - undelayed:.0f} ms")
    return 0


if __name__ == "__main__":
    sys.exit(main())
