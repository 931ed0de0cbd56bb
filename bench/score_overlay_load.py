#!/usr/bin/env python3
"""Load figures of the score overlay server, run against the overlay host program:
  - wrk -t2 -c8 -d10s --latency on /api/score, and nginx serving the same JSON as a static file in
    the same run as the ceiling (the ratio is reported);
  - setState to 15 event-stream clients: delivery time, p50 and p95;
  - 15 idle streams: the server's processor time over 10 s (/proc stat), as a share of one core;
  - stopping with 16 streaming clients: the time stop() took.
Usage: bench/score_overlay_load.py build/tests/mirel-score-overlay-host"""
import json, os, re, select, shutil, socket, subprocess, sys, tempfile, threading, time


def free_port_run(count):
    for base in range(23000, 60000, 97):
        held = []
        try:
            for p in range(base, base + count):
                s = socket.socket()
                s.bind(("127.0.0.1", p))
                held.append(s)
            return base
        except OSError:
            pass
        finally:
            for s in held:
                s.close()
    raise SystemExit("no free ports")


class Host:
    def __init__(self, program, home):
        env = dict(os.environ, HOME=home, XDG_CONFIG_HOME=os.path.join(home, "config"))
        self.p = subprocess.Popen([program], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True, env=env)

    def send(self, line):
        self.p.stdin.write(line + "\n")
        self.p.stdin.flush()
        return self.p.stdout.readline().strip()

    def quit(self):
        self.p.stdin.write("quit\n")
        self.p.stdin.flush()
        self.p.wait(10)


def wrk(url):
    out = subprocess.run(["wrk", "-t2", "-c8", "-d10s", "--latency", url], capture_output=True, text=True).stdout
    rps = float(re.search(r"Requests/sec:\s+([\d.]+)", out).group(1))
    p99 = re.search(r"99%\s+([\d.]+)(us|ms|s)", out)
    scale = {"us": 0.001, "ms": 1.0, "s": 1000.0}[p99.group(2)]
    errors = 0
    m = re.search(r"Socket errors: connect (\d+), read (\d+), write (\d+), timeout (\d+)", out)
    if m:
        errors += sum(int(g) for g in m.groups())
    m = re.search(r"Non-2xx or 3xx responses: (\d+)", out)
    if m:
        errors += int(m.group(1))
    return rps, float(p99.group(1)) * scale, errors, out


def stream_client(port):
    s = socket.create_connection(("127.0.0.1", port))
    s.sendall(f"GET /api/events HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\n\r\n".encode())
    s.setblocking(False)
    return s


def cpu_ticks(pid):
    fields = open(f"/proc/{pid}/stat").read().rsplit(")", 1)[1].split()
    return int(fields[11]) + int(fields[12])  # utime + stime


def main():
    program = sys.argv[1]
    home = tempfile.mkdtemp(prefix="overlay-bench-")
    os.chmod(home, 0o755)  # nginx workers run as another user
    host = Host(program, home)
    port = int(host.send(f"start {free_port_run(10)}").split()[1])
    state = {"active": True, "score": 87, "grade": "S", "trail": [64.2 + i * 0.01 for i in range(80)],
             "lanes": [57, 59, 60, 62, 64, 65, 67, 69, 71, 72, 74, 76], "title": "Bèo dạt mây trôi"}
    host.send("state " + json.dumps(state, ensure_ascii=False))

    # nginx with the same JSON as a static file, on a port of its own
    root = os.path.join(home, "www")
    os.makedirs(os.path.join(root, "api"))
    reply = subprocess.run(["curl", "-s", f"http://127.0.0.1:{port}/api/score"], capture_output=True).stdout
    open(os.path.join(root, "api", "score"), "wb").write(reply)
    nport = free_port_run(1)
    conf = os.path.join(home, "nginx.conf")
    open(conf, "w").write(f"""daemon off; worker_processes 1; pid {home}/nginx.pid; error_log {home}/error.log;
events {{ worker_connections 256; }}
http {{ access_log off; default_type application/json; keepalive_timeout 0;
  client_body_temp_path {home}/t1; proxy_temp_path {home}/t2; fastcgi_temp_path {home}/t3; uwsgi_temp_path {home}/t4; scgi_temp_path {home}/t5;
  server {{ listen 127.0.0.1:{nport}; root {root}; }} }}""")
    nginx = subprocess.Popen(["nginx", "-c", conf, "-p", home])
    time.sleep(0.5)
    rps, p99, errors, raw = wrk(f"http://127.0.0.1:{port}/api/score")
    if os.environ.get("MIREL_BENCH_RAW"):
        print(raw)
    nrps, np99, nerrors, nraw = wrk(f"http://127.0.0.1:{nport}/api/score")
    if os.environ.get("MIREL_BENCH_RAW"):
        print(nraw)
    nginx.terminate()
    nginx.wait(10)
    print(f"/api/score: {rps:.0f} requests/s, p99 {p99:.2f} ms, {errors} errors")
    print(f"nginx static, no keep-alive: {nrps:.0f} requests/s, p99 {np99:.2f} ms, {nerrors} errors; server/nginx = {rps / nrps:.2f}")

    # delivery of setState to 15 streams
    clients = [stream_client(port) for _ in range(15)]
    buffers = [b""] * 15
    time.sleep(0.5)
    delays = []
    for n in range(60):
        sent = time.monotonic()
        host.send(json.dumps({"n": n}).join(["state ", ""]))
        seen = set()
        needle = f'"n": {n}}}'.encode()
        while len(seen) < 15 and time.monotonic() - sent < 5:
            ready, _, _ = select.select([c for i, c in enumerate(clients) if i not in seen], [], [], 1)
            now = time.monotonic()
            for c in ready:
                i = clients.index(c)
                buffers[i] += c.recv(65536)
                if needle in buffers[i]:
                    seen.add(i)
                    delays.append((now - sent) * 1000)
                    buffers[i] = b""
        time.sleep(0.03)
    delays.sort()
    print(f"setState to 15 streams: p50 {delays[len(delays) // 2]:.1f} ms, p95 {delays[int(len(delays) * 0.95)]:.1f} ms, "
          f"{len(delays)} of {60 * 15} deliveries")

    # 15 idle streams over 10 s
    hz = os.sysconf("SC_CLK_TCK")
    before = cpu_ticks(host.p.pid)
    time.sleep(10)
    idle = (cpu_ticks(host.p.pid) - before) / hz / 10 * 100
    print(f"15 idle streams: {idle:.2f} % of one core")

    clients.append(stream_client(port))
    time.sleep(0.5)
    took = float(host.send("stop").split()[1])
    print(f"stop with 16 streaming clients: {took:.1f} ms")
    for c in clients:
        c.close()
    host.quit()
    shutil.rmtree(home, ignore_errors=True)


main()
