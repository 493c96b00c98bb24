#!/usr/bin/env python3
"""lyapunov-serve under load and under attack, on 127.0.0.1 only.

    load_test.py LYAPUNOV_SERVE

1. 64 clients at once fetch 2000 distinct tiles over keep-alive connections: every answer is a
   200 PNG, none takes longer than LATENCY_BOUND_S, and the server's peak memory stays under its
   tile cache (--cache-mib CACHE_MIB) plus MEMORY_MARGIN_MIB.
2. 200 hostile requests (traversal in every encoding, huge and signed numbers, bad escapes, long
   lines and headers, cross-site posts, slow clients that stop half-way): each gets an answer or a
   closed connection, none holds a byte of a file outside the served folder, and the server still
   answers a plain request afterwards.
"""
import concurrent.futures, os, random, re, signal, socket, subprocess, sys, tempfile, time
import http.client

CACHE_MIB = 64
MEMORY_MARGIN_MIB = 96   # the program, its threads' stacks, the log table and the tiles in flight
LATENCY_BOUND_S = 30.0   # a tile waits behind at most the others in flight
CLIENTS, TILES = 64, 2000
SECRET = "the-secret-outside-the-folder"


def start(server, directory, environment=None):
    process = subprocess.Popen([server, directory, "--port", "0", "--cache-mib", str(CACHE_MIB),
                                "--max-requests", "128"],
                               stderr=subprocess.PIPE, text=True, env=dict(os.environ, **(environment or {})),
                               preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    line = process.stderr.readline()
    port = int(re.search(r"127\.0\.0\.1:(\d+)/", line).group(1))
    return process, port


def peak_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0


def tiles():
    """Distinct tiles of levels 0 to 5 of the job, in a shuffled order."""
    all_tiles = []
    for level in range(6):
        across, down = -(-640 * 2**level // 256), -(-480 * 2**level // 256)
        all_tiles += [(level, x, y) for x in range(across) for y in range(down)]
    random.Random(20270102).shuffle(all_tiles)
    return all_tiles[:TILES]


def load(port):
    work = tiles()
    assert len(work) == TILES, len(work)
    chunks = [work[i::CLIENTS] for i in range(CLIENTS)]

    def client(chunk):
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=120)
        slowest, failures = 0.0, []
        for level, x, y in chunk:
            start = time.perf_counter()
            connection.request("GET", f"/tiles/load/{level}/{x}/{y}.png")
            reply = connection.getresponse()
            body = reply.read()
            slowest = max(slowest, time.perf_counter() - start)
            if reply.status != 200 or not body.startswith(b"\x89PNG"):
                failures.append(f"{level}/{x}/{y}: {reply.status}")
        connection.close()
        return slowest, failures

    with concurrent.futures.ThreadPoolExecutor(CLIENTS) as pool:
        results = list(pool.map(client, chunks))
    return max(r[0] for r in results), [f for r in results for f in r[1]]


def raw(port, data, read=True, timeout=5):
    """The bytes a raw request gets back (b"" for a closed connection)."""
    with socket.create_connection(("127.0.0.1", port), timeout=timeout) as s:
        s.sendall(data)
        if not read:
            return b""
        chunks = []
        try:
            while True:
                chunk = s.recv(65536)
                if not chunk:
                    break
                chunks.append(chunk)
        except (socket.timeout, ConnectionResetError):
            pass
        return b"".join(chunks)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def gone_clients(server, directory):
    """Tiles asked for by clients that leave at once are not computed: one worker, a slow tile
    in progress, 30 slow tiles queued behind it by clients that then close their connections.
    The server's processor time afterwards is that of a few tiles, not of 31."""
    process, port = start(server, directory, {"LYAPUNOV_THREADS": "1"})
    try:
        def ask(level, x, y):
            s = socket.create_connection(("127.0.0.1", port))
            s.sendall(f"GET /tiles/slow/{level}/{x}/{y}.png HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n".encode())
            return s
        one = time.perf_counter()
        first = ask(0, 0, 0)
        reply = first.recv(1 << 20)
        while b"IEND" not in reply:
            reply += first.recv(1 << 20)
        tile_seconds = time.perf_counter() - one
        first.close()
        before = cpu_seconds(process.pid)
        keeper = ask(0, 1, 0)  # keeps the worker busy while the others queue
        leaving = [ask(1, x, y) for x in range(5) for y in range(4)] + [ask(2, x, 0) for x in range(10)]
        time.sleep(0.05)
        for s in leaving:
            s.close()
        reply = keeper.recv(1 << 20)
        while b"IEND" not in reply:
            reply += keeper.recv(1 << 20)
        keeper.close()
        # Until the server is idle: any tile still computed shows as processor time.
        deadline = time.perf_counter() + 40 * tile_seconds + 5
        last = cpu_seconds(process.pid)
        while time.perf_counter() < deadline:
            time.sleep(0.5)
            now = cpu_seconds(process.pid)
            if now - last < 0.05:
                break
            last = now
        spent = cpu_seconds(process.pid) - before
        print(f"gone clients: a tile takes {tile_seconds:.2f} s; 30 tiles asked for and left: "
              f"{spent:.2f} s of processor time after (31 tiles would be about "
              f"{31 * tile_seconds:.1f} s)")
        return spent < 8 * tile_seconds + 0.5
    finally:
        process.send_signal(signal.SIGTERM)
        process.wait(timeout=30)


def hostile_requests():
    targets = []
    names = ["..", "%2e%2e", "%2E%2E", "..%2f..%2fsecret.txt", "..%5c..%5csecret.txt", "%252e%252e",
             "%00", "load%00.dta", "%c0%ae%c0%ae", "%e0%80%ae", "..;", "....//", "%2e%2e%2fsecret",
             "/etc/passwd", "%2fetc%2fpasswd", "load%0d%0aX:%20y", "a" * 300, "%", "%zz", "load%2f..",
             ".hidden", "-rf", "load%7f", "%ef%bc%8e%ef%bc%8e", "load%20"]
    for name in names:
        targets += [f"/tiles/{name}/0/0/0.png", f"/tiles/load/0/0/0.png/{name}",
                    f"/thumbs/{name}.png", f"/assets/{name}",
                    f"/download/{name}.png?width=8&height=8&amin=1&amax=2&bmin=1&bmax=2"]
    numbers = ["-1", "+1", "1e9", "99999999999999999999", "0x10", "%31", "", " 1", "1.0", "٣",
               "00000000001", "4294967296", "-0", "1%00", "%2d1"]
    for number in numbers:
        targets += [f"/tiles/load/{number}/0/0.png", f"/tiles/load/0/{number}/0.png",
                    f"/tiles/load/0/0/{number}.png"]
    targets += ["/../secret.txt", "/assets/../../secret.txt", "/assets/%2e%2e/secret.txt",
                "/tiles/load/0/0/0.png?palette=../../secret.txt", "/tiles/load/0/0/0.png?palette=%2fetc%2fpasswd",
                "/tiles/load/0/0/0.png?range=1e999:2", "/tiles/load/0/0/0.png?palette=fire&palette=ice",
                "/download/load.png?width=99999&height=1&amin=1&amax=2&bmin=1&bmax=2",
                "/download/load.png?width=8&height=8&amin=nan&amax=2&bmin=1&bmax=2",
                "/" + "x" * 20000, "/tiles/load/0/0/0.png?" + "a=1&" * 5000]
    requests = [f"GET {t} HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n".encode()
                for t in targets]
    # Views saved under names from the request, from a page of the server's own.
    for name in names:
        body = ('{"job": "%s", "amin": "3", "amax": "3.1", "bmin": "3.6", "bmax": "3.7"}'
                % name.replace("%", "\\u0025")).encode()
        requests.append(b"POST /api/views HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                        b"application/json\r\nConnection: close\r\nContent-Length: "
                        + str(len(body)).encode() + b"\r\n\r\n" + body)
    requests += [b"GET / HTTP/1.1\r\nHost: x\r\n" + b"X-Long: " + b"y" * 100000 + b"\r\n\r\n",
                 b"POST /api/views HTTP/1.1\r\nHost: evil.example\r\nOrigin: http://evil.example\r\n"
                 b"Content-Type: application/json\r\nContent-Length: 30\r\nConnection: close\r\n\r\n"
                 b'{"job":"load","amin":"1","a":1',
                 b"POST /api/views HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 999999999\r\n\r\n",
                 b"BREW / HTTP/1.1\r\n\r\n", b"\x00\x01\x02garbage\r\n\r\n", b"GET\r\n\r\n"]
    return requests


def main():
    server = sys.argv[1]
    with tempfile.TemporaryDirectory() as outside:
        with open(os.path.join(outside, "secret.txt"), "w") as f:
            f.write(SECRET)
        directory = os.path.join(outside, "jobs")
        os.mkdir(directory)
        with open(os.path.join(directory, "load.dta"), "wb") as f:
            f.write(b"".join(v.encode() + b"\r\n" for v in
                             ["2.5", "3.4", "3.4", "4", "0", "0", "AB", "0.5", "10"]))
        with open(os.path.join(directory, "notes.txt"), "w") as f:
            f.write(SECRET)
        with open(os.path.join(directory, "slow.dta"), "wb") as f:
            f.write(b"".join(v.encode() + b"\r\n" for v in
                             ["3.9", "4", "3.9", "4", "0", "0", "AB", "0.5", "4000"]))
        if not gone_clients(server, directory):
            print("FAILED: tiles of clients that had gone were computed")
            sys.exit(1)
        process, port = start(server, directory)
        failed = []
        try:
            started = time.perf_counter()
            slowest, failures = load(port)
            took = time.perf_counter() - started
            peak = peak_mib(process.pid)
            print(f"load: {TILES} tiles by {CLIENTS} clients in {took:.1f} s, slowest answer "
                  f"{slowest:.2f} s (bound {LATENCY_BOUND_S} s), peak memory {peak:.1f} MiB "
                  f"(bound {CACHE_MIB + MEMORY_MARGIN_MIB} MiB)")
            if failures:
                failed.append(f"{len(failures)} tiles failed, first {failures[:3]}")
            if slowest > LATENCY_BOUND_S:
                failed.append(f"an answer took {slowest:.1f} s")
            if peak > CACHE_MIB + MEMORY_MARGIN_MIB:
                failed.append(f"peak memory {peak:.1f} MiB")

            hostile = hostile_requests()
            # Slow clients: half a request line, then nothing, while the rest go on.
            slow = [socket.create_connection(("127.0.0.1", port)) for _ in range(8)]
            for s in slow:
                s.sendall(b"GET /tiles/load/0/0")
            statuses = {}
            for request in hostile:
                answer = raw(port, request)
                if SECRET.encode() in answer:
                    failed.append(f"a secret came back for {request[:60]!r}")
                status = answer[9:12].decode(errors="replace") if answer.startswith(b"HTTP/1.1") else "closed"
                statuses[status] = statuses.get(status, 0) + 1
                # Escaped digits are digits; a name that leaves the folder is never served.
                if status in ("200", "201") and re.search(rb"secret|passwd|\.\.|%2e|%00", request,
                                                          re.IGNORECASE):
                    failed.append(f"{status} for {request[:80]!r}")
            for s in slow:
                s.close()
            print(f"hostile: {len(hostile) + len(slow)} requests ({len(slow)} slow clients), "
                  f"answers {dict(sorted(statuses.items()))}")
            if len(hostile) + len(slow) < 200:
                failed.append(f"only {len(hostile) + len(slow)} hostile requests")
            if process.poll() is not None:
                failed.append(f"the server ended with {process.returncode}")
            plain = raw(port, b"GET /api/jobs HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
            if not plain.startswith(b"HTTP/1.1 200"):
                failed.append("no answer to a plain request after the hostile ones")
        finally:
            process.send_signal(signal.SIGTERM)
            code = process.wait(timeout=30)
            if code != 0:
                failed.append(f"the server ended with {code} after SIGTERM")
    for failure in failed:
        print("FAILED:", failure)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
