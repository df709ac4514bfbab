#!/usr/bin/env python3
"""The window closed while an online refresh waits on a server that never answers (run it through
with_display.sh):

    window_exit_test.py <valmora> <vm_close_window>

A family with the rates turned on is made through `valmora --serve`; then the window starts on
the same data, asking a local server that takes every request and never answers. Once the
refresh's first request has arrived, the window is closed as a window manager would: the program
must end at once, with exit code 0, the lock given back and nothing on standard error from the
sanitizers.
"""
import json
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

EXIT_BOUND_S = 5.0  # the transfer in flight is aborted within about a second


def fail(message, stderr_path=None):
    print("FALHOU: " + message, file=sys.stderr)
    if stderr_path and os.path.exists(stderr_path):
        with open(stderr_path, errors="replace") as f:
            for line in f:
                print("  stderr: " + line.rstrip(), file=sys.stderr)
    sys.exit(1)


class StallingServer:
    """Accepts every connection, keeps the request line and never answers."""

    def __init__(self):
        self.sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.sock.bind(("127.0.0.1", 0))
        self.sock.listen(16)
        self.port = self.sock.getsockname()[1]
        self.requests = []
        self.held = []
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self._read, args=(conn,), daemon=True).start()

    def _read(self, conn):
        data = b""
        while b"\r\n" not in data:
            chunk = conn.recv(4096)
            if not chunk:
                return
            data += chunk
        with self.lock:
            self.requests.append(data.split(b"\r\n", 1)[0].decode(errors="replace"))
            self.held.append(conn)

    def seen(self):
        with self.lock:
            return list(self.requests)


def wait_for(seconds, check):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        result = check()
        if result:
            return result
        time.sleep(0.1)
    return None


def main():
    valmora, close_window = sys.argv[1], sys.argv[2]
    home = tempfile.mkdtemp(prefix="valmora-exit-")
    env = dict(os.environ)
    env.update(HOME=os.path.join(home, "home"), XDG_DATA_HOME=os.path.join(home, "data"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), XDG_CONFIG_HOME=os.path.join(home, "config"))
    os.makedirs(env["HOME"])
    data = os.path.join(env["XDG_DATA_HOME"], "br.com.valmora")
    stderr_path = os.path.join(home, "stderr")
    procs = []
    try:
        # The family, through the loopback host.
        serve = subprocess.Popen([valmora, "--serve"], env=env, stdout=subprocess.PIPE,
                                 stderr=open(stderr_path, "w"), text=True)
        procs.append(serve)
        m = re.search(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]+)", serve.stdout.readline())
        if not m:
            fail("o --serve não mostrou seu endereço", stderr_path)

        def api(command, args):
            body = json.dumps({"command": command, "args": args}).encode()
            request = urllib.request.Request(f"http://127.0.0.1:{m[1]}/ipc/api", data=body,
                                             headers={"X-Valmora-Token": m[2],
                                                      "Content-Type": "application/json"})
            with urllib.request.urlopen(request, timeout=60) as answer:
                return json.load(answer)

        api("setup_family", {"familyName": "Silva", "ownerName": "Ana", "usageMode": "family"})
        api("set_online_feature", {"feature": "rates", "enabled": True})
        serve.send_signal(signal.SIGTERM)
        if serve.wait(timeout=60) != 0:
            fail("o --serve não terminou bem", stderr_path)

        # The window, asking a server that never answers.
        server = StallingServer()
        env["VALMORA_TEST_ONLINE_BASE"] = f"http://127.0.0.1:{server.port}"
        window_stderr = os.path.join(home, "stderr-janela")
        app = subprocess.Popen([valmora], env=env, stderr=open(window_stderr, "w"))
        procs.append(app)

        def window_id():
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Valmora$"],
                                   capture_output=True, text=True).stdout.split()
            return found[0] if len(found) == 1 else None

        window = wait_for(60, window_id)
        if not window:
            fail("nenhuma janela \"Valmora\" visível", window_stderr)
        if not wait_for(120, server.seen):
            fail("a janela não buscou os índices", window_stderr)

        started = time.monotonic()
        subprocess.run([close_window, window], check=True)
        try:
            rc = app.wait(timeout=60)
        except subprocess.TimeoutExpired:
            fail("o programa não terminou com a busca parada", window_stderr)
        took = time.monotonic() - started
        if rc != 0:
            fail(f"saída {rc} ao fechar a janela", window_stderr)
        if took > EXIT_BOUND_S:
            fail(f"o programa levou {took:.1f} s para terminar", window_stderr)
        if os.path.exists(os.path.join(data, "valmora.lock")):
            fail("o arquivo de trava ficou depois de fechar a janela", window_stderr)
        with open(window_stderr, errors="replace") as f:
            text = f.read()
        if re.search(r"AddressSanitizer|LeakSanitizer|runtime error:", text):
            fail("relatório dos sanitizers", window_stderr)
        print(f"ok: {len(server.seen())} pedido(s) parado(s), fim em {took:.2f} s, saída 0, trava devolvida")
    finally:
        for p in procs:
            if p.poll() is None:
                p.kill()
        shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    main()
