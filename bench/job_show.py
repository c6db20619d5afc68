"""Side-by-side timing of `tarvik-job show <job>` for jobs with many nodes.

The local service (tests/service/) serves a deploy job ("big") and a task job
("bigtask"), each with its node list; the replies are generated once and served from
memory. In one run, interleaved, this measures for each job:

    tarvik-job show <job>                  human output
    tarvik-job show <job> --format json    JSON output
    curl                                   fetching the same two replies (one connection)
    curl | jq                              the same, jq printing the node names by state

and prints the fastest and median wall time of each, the ratios against curl and curl |
jq of the same job, and the peak resident memory of each process (from /usr/bin/time)
against the size of the job's node list reply. Every output goes to /dev/null.

With --save DIR the human and JSON outputs of each job are also written once to DIR
(deploy-human.txt, deploy-json.txt, task-human.txt, task-json.txt), so that the outputs
of two builds can be compared byte for byte.

Usage: python3 bench/job_show.py TARVIK_JOB [--nodes N] [--runs R] [--jobs deploy,task]
                                 [--save DIR]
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
JOBS = {"deploy": "big", "task": "bigtask"}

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


def task_node(index, state):
    """A node of a task job: finished and failed nodes report the task's result."""
    name = "node-%06d.example.test" % index
    entry = {"name": name, "state": state, "timestamp": START}
    if state == "finished":
        entry["result"] = {"_output": "Installed webapp 1.22.%d\nRestarted webapp\n" % (index % 9),
                           "status": "installed", "version": "1.22.%d" % (index % 9)}
    elif state == "failed":
        entry["result"] = {"_error": {"kind": "task/exit", "msg": "Package not found\nexit code 1",
                                      "details": {"exitcode": 1}}}
    elif state == "errored":
        entry["result"] = {"_error": {"kind": "agent/unreachable",
                                      "msg": "Connection refused while contacting the agent"}}
    elif state == "running":
        entry["details"] = {"run-time": index % 600}
    return entry


def job_path(name):
    return "/vandrel/v1/jobs/" + name


def replies(base_url, kind, count):
    """The job reply and the node list reply of a deploy or task job, as JSON text."""
    name = JOBS[kind]
    path = job_path(name)
    make_node = node if kind == "deploy" else task_node
    states = [state for state, share in STATE_MIX for _ in range(share)]
    nodes = {"items": [make_node(i, states[i % len(states)]) for i in range(count)]}
    job = {
        "id": base_url + path, "name": name, "command": kind, "state": "failed",
        "status": [{"state": "new", "enter_time": START},
                   {"state": "running", "enter_time": "2026-01-05T10:00:02Z"},
                   {"state": "failed", "enter_time": "2026-01-05T10:41:17Z"}],
        "node_count": count, "timestamp": START, "owner": {"login": "alice"},
        "options": {"environment": "production", "target": "whole environment",
                    "concurrency": 0, "scope": {"query": "nodes { certname ~ \"example\" }"},
                    "noop": False, "enforce_environment": True},
        "events": {"id": base_url + path + "/events"},
        "nodes": {"id": base_url + path + "/nodes"},
    }
    if kind == "task":
        job["options"] = {"environment": "production", "task": "package::install",
                          "params": {"name": "webapp", "ensure": "latest"}, "noop": False,
                          "scope": {"query": "nodes { certname ~ \"example\" }"}}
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
    parser.add_argument("--jobs", default="deploy,task",
                        help="the kinds of job to show, of deploy and task (default: both)")
    parser.add_argument("--save", metavar="DIR",
                        help="also write each job's human and JSON output to DIR")
    args = parser.parse_args()
    kinds = [kind for kind in args.jobs.split(",") if kind]
    if not kinds or any(kind not in JOBS for kind in kinds):
        parser.error("--jobs takes deploy, task or both, separated by a comma")

    home = tempfile.mkdtemp(prefix="tarvik-bench-")
    try:
        with LocalService(modules=[]) as service:
            texts = {kind: replies(service.url, kind, args.nodes) for kind in kinds}
            overrides = []
            for kind, (job_text, nodes_text) in texts.items():
                path = job_path(JOBS[kind])
                overrides += [{"method": "GET", "path": path, "body": job_text},
                              {"method": "GET", "path": path + "/nodes", "body": nodes_text}]
            service.load_scenario({"overrides": overrides})
            os.makedirs(os.path.join(home, ".quorvale", "client-tools"))
            with open(os.path.join(home, ".quorvale", "token"), "w") as f:
                f.write(TOKEN + "\n")
            with open(os.path.join(home, ".quorvale", "client-tools", "vandrel.conf"), "w") as f:
                json.dump({"options": {"service-url": service.url,
                                       "cacert": service.ca_file}}, f)
            env = dict(os.environ, HOME=home, PROGRAMDATA=os.path.join(home, "ProgramData"),
                       TZ="UTC", LC_ALL="C.UTF-8")

            cases = []  # (kind, name, commands)
            for kind in kinds:
                name = JOBS[kind]
                path = job_path(name)
                curl = ["curl", "-sS", "--fail", "--cacert", service.ca_file,
                        "-H", "X-Authentication: " + TOKEN,
                        service.url + path, service.url + path + "/nodes"]
                show = [args.program, "show", name]
                cases += [
                    (kind, "tarvik-job show (human)", [show]),
                    (kind, "tarvik-job show (json)", [show + ["--format", "json"]]),
                    (kind, "curl", [curl + ["-o", os.devnull, "-o", os.devnull]]),
                    (kind, "curl | jq", [curl, ["jq", "-r", JQ_GROUPS]]),
                ]

                # The same node names, in the same order, from both sides.
                shown = subprocess.run(show + ["--format", "json"], env=env,
                                       capture_output=True, check=True).stdout
                names = [n["name"] for n in json.loads(shown)["items"]]
                jq_names = subprocess.run(
                    " ".join("'%s'" % c.replace("'", "'\\''") for c in curl)
                    + " | jq -r '%s'" % JQ_GROUPS, shell=True, env=env, capture_output=True,
                    check=True).stdout.decode().split()
                if names != jq_names:
                    raise SystemExit("tarvik-job and jq disagree on the node order (%s job)"
                                     % kind)
                if args.save:
                    os.makedirs(args.save, exist_ok=True)
                    with open(os.path.join(args.save, kind + "-json.txt"), "wb") as f:
                        f.write(shown)
                    with open(os.path.join(args.save, kind + "-human.txt"), "wb") as f:
                        f.write(subprocess.run(show, env=env, capture_output=True,
                                               check=True).stdout)

            times = {(kind, name): [] for kind, name, _ in cases}
            peaks = {(kind, name): [] for kind, name, _ in cases}
            for _ in range(args.runs):
                for kind, name, commands in cases:
                    elapsed, peak = run_pipeline(commands, env, home)
                    times[(kind, name)].append(elapsed)
                    peaks[(kind, name)].append(peak)
    finally:
        shutil.rmtree(home, ignore_errors=True)

    print("nodes: %d, runs: %d" % (args.nodes, args.runs))
    for kind in kinds:
        job_text, nodes_text = texts[kind]
        reply_kib = len(nodes_text.encode("utf-8")) / 1024.0
        print()
        print("%s job: node list reply %.1f MiB, job reply %.1f KiB"
              % (kind, reply_kib / 1024, len(job_text) / 1024.0))
        print("%-26s %9s %9s %9s %9s %11s %9s" % ("command", "min s", "median s", "/curl",
                                                 "/curl|jq", "peak MiB", "/reply"))
        curl_min = min(times[(kind, "curl")])
        jq_min = min(times[(kind, "curl | jq")])
        for case_kind, name, _ in cases:
            if case_kind != kind:
                continue
            fastest = min(times[(kind, name)])
            peak = max(max(p) for p in peaks[(kind, name)])  # of the pipeline's processes
            print("%-26s %9.3f %9.3f %9.2f %9.2f %11.1f %9.2f"
                  % (name, fastest, statistics.median(times[(kind, name)]), fastest / curl_min,
                     fastest / jq_min, peak / 1024.0, peak / reply_kib))


if __name__ == "__main__":
    main()
