#!/usr/bin/env bash
# Shows tarvik-job, tarvik-task and tarvik-plan at work: builds the project, starts the
# local vandrel service (the test stand-in in tests/service/) with a small demo scenario,
# then runs a deploy job on two nodes, lists the jobs and shows the new job, runs a task on
# two nodes, lists the tasks and shows one, runs a plan that starts a task job, lists the
# plans and shows one, all in a throwaway home folder.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh

build_dir="${BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" ${CMAKE_ARGS:-}
cmake --build "$build_dir" -j "$(nproc)" --target tarvik-job tarvik-task tarvik-plan

work="$(mktemp -d "${TMPDIR:-/tmp}/tarvik-demo.XXXXXX")"
service_pid=""
cleanup() {
  if [ -n "$service_pid" ] && kill -0 "$service_pid" 2>/dev/null; then
    kill -TERM "$service_pid" 2>/dev/null || true
    wait "$service_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

token="demo-token-4f1c9b"
cat > "$work/scenario.json" <<JSON
{
  "token": "$token",
  "deploy": {"job": "81"},
  "task": {"job": "82"},
  "tasks": {"environment": "production", "items": [
    {"name": "package::install", "description": "Install a package", "permitted": true,
     "metadata": {"description": "Install a package", "supports_noop": true, "parameters": {
       "name": {"type": "String", "description": "The package to install"},
       "version": {"type": "Optional[String]", "description": "The version (default: latest)"}}}},
    {"name": "service::restart", "description": "Restart a service", "permitted": true,
     "metadata": {"description": "Restart a service", "parameters": {
       "name": {"type": "String", "description": "The service"}}}},
    {"name": "reboot", "description": "Reboot the node", "permitted": false, "metadata": {}}
  ]},
  "plan_run": {"name": "p-1"},
  "plan_jobs": {
    "p-1": {"pages": [
      [{"type": "plan_start", "details": {"plan": "deploy_app"}},
       {"type": "out_message", "details": {"message": "Installing the application on 2 nodes"}},
       {"type": "task_start", "details": {"job-id": 83}}],
      [{"type": "plan_end", "details": {"plan": "deploy_app", "duration": 3.5}},
       {"type": "plan_finished", "details": {"result": {"installed": ["web01", "web02"]}}}]
    ]}
  },
  "plans": {"environment": "production", "items": [
    {"name": "deploy_app", "description": "Install the application", "permitted": true,
     "metadata": {"description": "Install the application", "parameters": {
       "nodes": {"type": "TargetSpec", "description": "Where to install"},
       "version": {"type": "Optional[String]", "default_value": "latest"}}}},
    {"name": "cleanup", "description": "Remove old releases", "permitted": true,
     "metadata": {"description": "Remove old releases", "parameters": {}}}
  ]},
  "jobs": {
    "81": {
      "owner": "demo",
      "timestamp": "2026-01-05T10:00:00Z",
      "options": {"environment": "production", "target": "web01, web02", "concurrency": 0,
                  "scope": {"nodes": ["web01", "web02"]}},
      "nodes": [
        {"name": "web01", "state": "new", "timestamp": "2026-01-05T10:00:00Z", "details": {}},
        {"name": "web02", "state": "new", "timestamp": "2026-01-05T10:00:00Z", "details": {}}
      ],
      "timeline": [
        {"state": "new"},
        {"state": "running", "events": [
          {"type": "job_running", "details": {"message": "Started job"}},
          {"type": "node_running", "details": {"node": "web01"}},
          {"type": "node_running", "details": {"node": "web02"}}
        ]},
        {"state": "running", "events": [
          {"type": "node_finished", "details": {"node": "web01", "detail": {
            "metrics": {"failed": 0, "changed": 3, "skipped": 0, "total": 48, "out_of_sync": 3},
            "report-url": "https://console.example.test/reports/web01/81"}}}
        ]},
        {"state": "finished", "events": [
          {"type": "node_finished", "details": {"node": "web02", "detail": {
            "metrics": {"failed": 0, "changed": 0, "skipped": 0, "total": 31, "out_of_sync": 0},
            "report-url": "https://console.example.test/reports/web02/81"}}},
          {"type": "job_finished", "details": {"message": "Finished job"}}
        ], "nodes": [
          {"name": "web01", "state": "finished", "timestamp": "2026-01-05T10:00:02Z",
           "details": {"metrics": {"failed": 0, "changed": 3, "skipped": 0, "total": 48,
                                   "out_of_sync": 3},
                       "report-url": "https://console.example.test/reports/web01/81"}},
          {"name": "web02", "state": "finished", "timestamp": "2026-01-05T10:00:03Z",
           "details": {"metrics": {"failed": 0, "changed": 0, "skipped": 0, "total": 31,
                                   "out_of_sync": 0},
                       "report-url": "https://console.example.test/reports/web02/81"}}
        ]}
      ]
    },
    "82": {
      "command": "task",
      "owner": "demo",
      "timestamp": "2026-01-05T10:05:00Z",
      "options": {"environment": "production", "target": "db01, db02", "concurrency": 0,
                  "task": "package::install", "params": {"name": "webapp"},
                  "scope": {"nodes": ["db01", "db02"]}},
      "nodes": [
        {"name": "db01", "state": "new", "timestamp": "2026-01-05T10:05:00Z", "details": {}},
        {"name": "db02", "state": "new", "timestamp": "2026-01-05T10:05:00Z", "details": {}}
      ],
      "timeline": [
        {"state": "running", "events": [
          {"type": "node_running", "details": {"node": "db01"}},
          {"type": "node_running", "details": {"node": "db02"}}
        ]},
        {"state": "running", "events": [
          {"type": "node_finished", "details": {"node": "db01", "detail": {
            "_output": "webapp 1.22.1 installed\n", "version": "1.22.1"}}}
        ]},
        {"state": "finished", "events": [
          {"type": "node_finished", "details": {"node": "db02", "detail": {
            "_output": "webapp 1.22.1 was already installed\n", "version": "1.22.1"}}}
        ], "nodes": [
          {"name": "db01", "state": "finished", "timestamp": "2026-01-05T10:05:01Z",
           "details": {}, "result": {"_output": "webapp 1.22.1 installed\n",
                                     "version": "1.22.1"}},
          {"name": "db02", "state": "finished", "timestamp": "2026-01-05T10:05:02Z",
           "details": {}, "result": {"_output": "webapp 1.22.1 was already installed\n",
                                     "version": "1.22.1"}}
        ]}
      ]
    },
    "83": {
      "command": "plan_task",
      "owner": "demo",
      "timestamp": "2026-01-05T10:10:00Z",
      "options": {"environment": "production", "target": "web01, web02", "concurrency": 0,
                  "task": "package::install", "params": {"name": "app"}, "plan_job": "p-1",
                  "scope": {"nodes": ["web01", "web02"]}},
      "nodes": [
        {"name": "web01", "state": "new", "timestamp": "2026-01-05T10:10:00Z", "details": {}},
        {"name": "web02", "state": "new", "timestamp": "2026-01-05T10:10:00Z", "details": {}}
      ],
      "timeline": [
        {"state": "running", "events": [
          {"type": "node_running", "details": {"node": "web01"}},
          {"type": "node_running", "details": {"node": "web02"}}
        ]},
        {"state": "finished", "events": [
          {"type": "node_finished", "details": {"node": "web01",
            "detail": {"_output": "app 1.4 installed\n"}}},
          {"type": "node_finished", "details": {"node": "web02",
            "detail": {"_output": "app 1.4 installed\n"}}}
        ], "nodes": [
          {"name": "web01", "state": "finished", "timestamp": "2026-01-05T10:10:01Z",
           "details": {}, "result": {"_output": "app 1.4 installed\n"}},
          {"name": "web02", "state": "finished", "timestamp": "2026-01-05T10:10:01Z",
           "details": {}, "result": {"_output": "app 1.4 installed\n"}}
        ]}
      ]
    },
    "80": {
      "command": "task",
      "owner": "demo",
      "timestamp": "2026-01-04T16:30:00Z",
      "options": {"environment": "production", "target": "db01", "concurrency": 0,
                  "task": "package::install", "params": {"name": "webapp"},
                  "scope": {"nodes": ["db01"]}},
      "nodes": [
        {"name": "db01", "state": "finished", "timestamp": "2026-01-04T16:30:04Z",
         "details": {}, "result": {"_output": "webapp installed"}}
      ],
      "timeline": [{"state": "finished"}]
    }
  }
}
JSON

python3 tests/service/server.py --cert-dir "$work/certs" --port-file "$work/port" \
  --log "$work/requests.log" --scenario "$work/scenario.json" --module vandrel \
  >"$work/service.out" 2>&1 &
service_pid=$!
for _ in $(seq 1 300); do
  [ -s "$work/port" ] && break
  kill -0 "$service_pid" 2>/dev/null || { cat "$work/service.out" >&2; exit 1; }
  sleep 0.1
done
[ -s "$work/port" ] || { echo "The local service did not start." >&2; exit 1; }
url="https://127.0.0.1:$(cat "$work/port")"

# A throwaway home: the token file and a user configuration that points at the service.
home="$work/home"
mkdir -p "$home/.quorvale/client-tools" "$work/programdata"
printf '%s\n' "$token" > "$home/.quorvale/token"
cat > "$home/.quorvale/client-tools/vandrel.conf" <<JSON
{"options": {"service-url": "$url", "cacert": "$work/certs/ca.pem"}}
JSON

# demo <job|task|plan> <arguments>: runs tarvik-job, tarvik-task or tarvik-plan as a user
# would.
demo() {
  local tool="$1"
  shift
  printf '\n$ tarvik-%s %s\n' "$tool" "$*"
  local code=0
  HOME="$home" PROGRAMDATA="$work/programdata" "$build_dir/$tool/tarvik-$tool" "$@" || code=$?
  printf '(exit code %d)\n' "$code"
}

demo job run --nodes web01,web02
demo job show
demo job show 81
demo task run package::install name=webapp --nodes db01,db02
demo task show
demo task show package::install
demo plan run deploy_app nodes=web01,web02
demo plan show
demo plan show deploy_app
