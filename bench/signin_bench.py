#!/usr/bin/env python3
"""How long a sign-in to the web host takes, alone and under load.

    signin_bench.py [FRTGN] [SLOW] [STREAMS]

Makes the sample company in a temporary folder, adds an analyst and an
approver, starts `frtgn serve` on a free local port and times the
approver's sign-in (from the request to the answer) five times on an idle
service; then holds the database's write lock so that a run the analyst
starts waits with its progress stream open, opens STREAMS progress streams
(default 100, from 127.0.0.3) and SLOW slow clients (default 200, half a
request each, from 127.0.0.2) and times the sign-in five times again.
Prints "idle: median S max S" and "under load: median S max S"; exits
non-zero when a sign-in fails. The test WebHost.SlowClientsAndOpenStreams-
LeaveRoomForASignIn checks the same behaviour with small limits, untimed.
"""
import http.client
import json
import os
import socket
import sqlite3
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
frtgn = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "build", "frtgn")
slow_count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
stream_count = int(sys.argv[3]) if len(sys.argv) > 3 else 100
passwords = {"ana": "clave-de-analista-2024", "pedro": "clave-de-aprobador-2024"}


def sign_in(port, user):
    """The session cookie and CSRF token of `user`, and the seconds it took."""
    c = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
    start = time.monotonic()
    c.request("POST", "/api/signin", json.dumps({"user": user, "password": passwords[user]}),
              {"Content-Type": "application/json", "Origin": f"http://127.0.0.1:{port}"})
    r = c.getresponse()
    body = r.read()
    took = time.monotonic() - start
    if r.status != 200:
        sys.exit(f"sign-in of {user}: {r.status} {body!r}")
    cookie = r.getheader("Set-Cookie").split(";")[0]
    c.close()
    return cookie, json.loads(body)["csrf"], took


def timed(port):
    times = [sign_in(port, "pedro")[2] for _ in range(5)]
    return f"median {statistics.median(times):.3f} s max {max(times):.3f} s"


def connect_from(address, port):
    s = socket.socket()
    s.bind((address, 0))
    s.connect(("127.0.0.1", port))
    return s


with tempfile.TemporaryDirectory(prefix="frtgn-signin-") as work:
    db = os.path.join(work, "company.db")
    subprocess.run([frtgn, "demo", "--db", db], check=True, capture_output=True)
    for user, role in (("ana", "analyst"), ("pedro", "approver")):
        subprocess.run([frtgn, "user", "add", user, "--role", role, "--db", db], input=passwords[user] + "\n",
                       text=True, check=True, capture_output=True)
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
    serve = subprocess.Popen([frtgn, "serve", "--db", db, "--listen", f"127.0.0.1:{port}", "--app-path", work],
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    held = []
    try:
        for _ in range(200):
            try:
                socket.create_connection(("127.0.0.1", port), timeout=1).close()
                break
            except OSError:
                time.sleep(0.05)
        print("idle:", timed(port))
        sessions = [sign_in(port, "ana") for _ in range((stream_count + 7) // 8)]  # 8 streams a session
        lock = sqlite3.connect(db, isolation_level=None)
        lock.execute("BEGIN IMMEDIATE")  # the run waits at its first write
        cookie, csrf, _ = sessions[0]
        c = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
        c.request("POST", "/api/runs",
                  json.dumps({"process": "RET1", "payrollType": "01", "payrollClass": "01", "year": "2024",
                              "month": "04", "period": "01"}),
                  {"Content-Type": "application/json", "Origin": f"http://127.0.0.1:{port}", "Cookie": cookie,
                   "X-CSRF-Token": csrf})
        job = json.loads(c.getresponse().read())["id"]
        for i in range(stream_count):
            s = connect_from("127.0.0.3", port)
            s.sendall(f"GET /api/jobs/{job}/events HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                      f"Cookie: {sessions[i % len(sessions)][0]}\r\n\r\n".encode())
            held.append(s)
        for _ in range(slow_count):
            s = connect_from("127.0.0.2", port)
            s.sendall(b"POST /api/signin HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 100\r\n")
            held.append(s)
        time.sleep(0.3)
        print(f"under load ({slow_count} slow clients, {stream_count} streams):", timed(port))
        lock.rollback()
    finally:
        for s in held:
            s.close()
        serve.terminate()
        serve.wait()
