#!/usr/bin/env python3
"""The web host's approval timed (bench/baseline_bench.sh runs it).

    approval_bench.py FRTGN DB APP_PATH

Adds an approver to DB, starts `frtgn serve` on a free local port, signs in,
makes a dry run of RET1 for 2024-04 period 01 and approves it, each waited
for; prints one line "dry S approval S" (seconds from the request to the
job's end, measured here) and exits non-zero when either fails.
"""
import http.cookiejar
import json
import socket
import subprocess
import sys
import time
import urllib.request

frtgn, db, app_path = sys.argv[1:4]
# (a password that holds the user name is refused)
password = "prueba-de-aprobacion-2024"
subprocess.run([frtgn, "user", "add", "banco", "--role", "approver", "--db", db], input=password + "\n",
               text=True, check=True, capture_output=True)
with socket.socket() as s:
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
origin = f"http://127.0.0.1:{port}"
serve = subprocess.Popen([frtgn, "serve", "--db", db, "--listen", f"127.0.0.1:{port}", "--app-path", app_path],
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
opener = urllib.request.build_opener(urllib.request.HTTPCookieProcessor(http.cookiejar.CookieJar()))
csrf = ""


def call(method, path, body=None):
    headers = {"Content-Type": "application/json"}
    if method != "GET":
        headers.update({"Origin": origin, "X-CSRF-Token": csrf})
    data = json.dumps(body).encode() if body is not None else (b"{}" if method != "GET" else None)
    req = urllib.request.Request(origin + path, data=data, headers=headers, method=method)
    with opener.open(req, timeout=600) as r:
        return json.loads(r.read() or b"{}")


def finished(job):
    while True:
        j = call("GET", f"/api/jobs/{job}")
        if j["state"] != "running":
            return j
        time.sleep(0.05)


try:
    for _ in range(200):
        try:
            csrf = call("POST", "/api/signin", {"user": "banco", "password": password})["csrf"]
            break
        except OSError:
            time.sleep(0.05)
    request = {"process": "RET1", "payrollType": "01", "payrollClass": "01", "year": "2024", "month": "04",
               "period": "01"}
    start = time.monotonic()
    dry = finished(call("POST", "/api/runs", request)["id"])
    dry_s = time.monotonic() - start
    if dry.get("exitCode") != 0:
        sys.exit(f"approval_bench: the dry run failed: {dry}")
    start = time.monotonic()
    approval = finished(call("POST", f"/api/runs/{dry['runId']}/approve")["id"])
    approval_s = time.monotonic() - start
    if approval.get("exitCode") != 0:
        sys.exit(f"approval_bench: the approval failed: {approval}")
    print(f"dry {dry_s:.2f} approval {approval_s:.2f}")
finally:
    serve.terminate()
    serve.wait()
