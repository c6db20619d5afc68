"""Side-by-side timing of `tarvik-job show <job>` for a job with many nodes.

The local service (tests/service/) serves one deploy job and its node list; both replies
are generated once and served from memory. In one run, interleaved, this measures:

    tarvik-job show big                  human output
    tarvik-job show big --format json    JSON output
    curl                                 fetching the same two replies (one connection)
    curl | jq                            the same, jq printing the node names by state

and prints the fastest and median wall time of each, the ratios against curl and curl |
jq, and the peak resident memory of each process (from wait4) against the size of the
node list reply. Every output goes to /dev/null.

Usage: python3 bench/job_show.py TARVIK_JOB [--nodes N] [--runs R]
"""

import argparse
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "service"))

from harness import LocalService  # noqa: E402  (needs the path above)

TOKEN = "bench-token-0123456789"
START = "2026-01-05T10:00:00Z"
JOB_PATH = "/vandrel/v1/jobs/big"

# A deploy job as it typically ends: most nodes finished, some failed or errored, a few
# skipped, still running or not started.
STATE_MIX = [("finished", 70), ("failed", 10), ("errored", 5), ("skipped", 5),
             ("running", 5), ("new", 5)]

JQ_GROUPS = ('select(has("items")) | .items as $n '
             '| ("failed", "errored", "finished", "skipped", "running", "new") as $s '
             '| $n[] | select(.state == $s) | .name')


def node(index, state):
    name = "node-%06d.example.test" % index
    entry = {"name": name, "state": state, "timestamp": START}
    if state in ("finished", "failed"):
        entry["details"] = {
            "metrics": {"failed": 1 if state == "failed" else 0, "changed": index % 7,
                        "skipped": 0, "total": 120, "out_of_sync": index % 7},
            "report-url": "https://console.example.test/reports/%s/big" % name}
    elif state == "errored":
        entry["details"] = {"detail": "Connection refused while contacting the agent"}
    elif state == "skipped":
        entry["details"] = {"detail": {"reason": "job_stopping"}}
    elif state == "running":
        entry["details"] = {"run-time": index % 600}
    return entry


def replies(base_url, count):
    states = [state for state, share in STATE_MIX for _ in range(share)]
    nodes = {"items": [node(i, states[i % len(states)]) for i in range(count)]}
    job = {
        "id": base_url + JOB_PATH, "name": "big", "command": "deploy", "state": "failed",
        "status": [{"state": "new", "enter_time": START},
                   {"state": "running", "enter_time": "2026-01-05T10:00:02Z"},
                   {"state": "failed", "enter_time": "2026-01-05T10:41:17Z"}],
        "node_count": count, "timestamp": START, "owner": {"login": "alice"},
        "options": {"environment": "production", "target": "whole environment",
                    "concurrency": 0, "scope": {"query": "nodes { certname ~ \"example\" }"},
                    "noop": False, "enforce_environment": True},
        "events": {"id": base_url + JOB_PATH + "/events"},
        "nodes": {"id": base_url + JOB_PATH + "/nodes"},
    }
    return json.dumps(job), json.dumps(nodes, separators=(",", ":"))


def run_pipeline(commands, env, scratch):
    """Runs the commands as a pipeline into /dev/null; returns (seconds, peak KiB each).

    Each command runs under /usr/bin/time: a child forked from this (large) process
    would count this process's memory in its own peak."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    processes = []
    reports = []
    start = time.perf_counter()
    stdin = subprocess.DEVNULL
    for i, command in enumerate(commands):
        last = i == len(commands) - 1
        report = os.path.join(scratch, "rss-%d" % i)
        reports.append(report)
        p = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", report] + command,
                             stdin=stdin, stdout=devnull if last else subprocess.PIPE,
                             stderr=subprocess.PIPE, env=env)
        if stdin is not subprocess.DEVNULL:
            stdin.close()
        stdin = p.stdout
        p.stdout = None  # read by the next command, not here
        processes.append(p)
    errors = [p.communicate()[1] for p in processes]
    elapsed = time.perf_counter() - start
    os.close(devnull)
    for p, command, err in zip(processes, commands, errors):
        if p.returncode != 0:
            raise SystemExit("%s failed (%d): %s" % (command[0], p.returncode,
                                                     err.decode("utf-8", "replace")))
    peaks = []
    for report in reports:
        with open(report) as f:
            peaks.append(int(f.read().split()[-1]))
    return elapsed, peaks


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("program")
    parser.add_argument("--nodes", type=int, default=100000)
    parser.add_argument("--runs", type=int, default=7)
    args = parser.parse_args()

    home = tempfile.mkdtemp(prefix="tarvik-bench-")
    try:
        with LocalService(modules=[]) as service:
            job_text, nodes_text = replies(service.url, args.nodes)
            service.load_scenario({"overrides": [
                {"method": "GET", "path": JOB_PATH, "body": job_text},
                {"method": "GET", "path": JOB_PATH + "/nodes", "body": nodes_text},
            ]})
            os.makedirs(os.path.join(home, ".quorvale", "client-tools"))
            with open(os.path.join(home, ".quorvale", "token"), "w") as f:
                f.write(TOKEN + "\n")
            with open(os.path.join(home, ".quorvale", "client-tools", "vandrel.conf"), "w") as f:
                json.dump({"options": {"service-url": service.url,
                                       "cacert": service.ca_file}}, f)
            env = dict(os.environ, HOME=home, PROGRAMDATA=os.path.join(home, "ProgramData"),
                       TZ="UTC", LC_ALL="C.UTF-8")

            curl = ["curl", "-sS", "--fail", "--cacert", service.ca_file,
                    "-H", "X-Authentication: " + TOKEN,
                    service.url + JOB_PATH, service.url + JOB_PATH + "/nodes"]
            cases = [
                ("tarvik-job show (human)", [[args.program, "show", "big"]]),
                ("tarvik-job show (json)", [[args.program, "show", "big", "--format", "json"]]),
                ("curl", [curl + ["-o", os.devnull, "-o", os.devnull]]),
                ("curl | jq", [curl, ["jq", "-r", JQ_GROUPS]]),
            ]

            # The same node names, in the same order, from both sides.
            shown = subprocess.run([args.program, "show", "big", "--format", "json"], env=env,
                                   capture_output=True, check=True).stdout
            names = [n["name"] for n in json.loads(shown)["items"]]
            jq_names = subprocess.run(
                " ".join("'%s'" % c.replace("'", "'\\''") for c in curl)
                + " | jq -r '%s'" % JQ_GROUPS, shell=True, env=env, capture_output=True,
                check=True).stdout.decode().split()
            if names != jq_names:
                raise SystemExit("tarvik-job and jq disagree on the node order")

            times = {name: [] for name, _ in cases}
            peaks = {name: [] for name, _ in cases}
            for _ in range(args.runs):
                for name, commands in cases:
                    elapsed, peak = run_pipeline(commands, env, home)
                    times[name].append(elapsed)
                    peaks[name].append(peak)
    finally:
        shutil.rmtree(home, ignore_errors=True)

    reply_kib = len(nodes_text.encode("utf-8")) / 1024.0
    print("nodes: %d, node list reply: %.1f MiB, job reply: %.1f KiB, runs: %d"
          % (args.nodes, reply_kib / 1024, len(job_text) / 1024.0, args.runs))
    print("%-26s %9s %9s %9s %9s %11s %9s" % ("command", "min s", "median s", "/curl",
                                             "/curl|jq", "peak MiB", "/reply"))
    curl_min = min(times["curl"])
    jq_min = min(times["curl | jq"])
    for name, _ in cases:
        fastest = min(times[name])
        peak = max(max(p) for p in peaks[name])  # of the pipeline's processes
        print("%-26s %9.3f %9.3f %9.2f %9.2f %11.1f %9.2f"
              % (name, fastest, statistics.median(times[name]), fastest / curl_min,
                 fastest / jq_min, peak / 1024.0, peak / reply_kib))


if __name__ == "__main__":
    main()
