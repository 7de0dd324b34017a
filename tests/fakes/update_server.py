#!/usr/bin/env python3
"""Local stand-in of the maker's web site, for the update check's tests.

Serves HTTPS on loopback with a self-signed certificate made at each start, answers every GET
with the scripted answer (a 404 until one is scripted), answers CORS for whichever page origin
asks, and records what it received. A second, plain-HTTP port takes the test's orders:

  POST /script   {status, body, contentType, delayMs, mode}  the answer from now on
                 body: a text sent as it is, or any other JSON value sent as its JSON text
                 mode: "hang" (never answers) or "oversize" (a valid manifest over 64 KiB)
  GET  /requests [{method, path, headers}] in order of arrival
  POST /reset    forget the requests and the scripted answer

Prints "MIRABOU_FAKE_UPDATES <site origin> <control origin>" once both ports listen.
"""
import argparse
import json
import os
import signal
import ssl
import subprocess
import tempfile
import threading
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

OVERSIZE_BYTES = 64 * 1024 + 1


class State:
    def __init__(self):
        self.lock = threading.Lock()
        self.answer = None
        self.requests = []
        self.stopping = threading.Event()


def make_context(folder):
    key, cert = os.path.join(folder, "site.key"), os.path.join(folder, "site.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
         "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost", "-keyout", key, "-out", cert],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(cert, key)
    return ctx


def oversize_manifest():
    head = b'{"version": "9.9.9", "notes": "'
    tail = b'"}'
    return head + b"x" * (OVERSIZE_BYTES - len(head) - len(tail)) + tail


def site_handler(state):
    class Site(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def cors(self):
            self.send_header("Access-Control-Allow-Origin", self.headers.get("Origin") or "*")
            self.send_header("Vary", "Origin")

        def record(self):
            with state.lock:
                state.requests.append({"method": self.command, "path": self.path,
                                       "headers": {k.lower(): v for k, v in self.headers.items()}})
                return dict(state.answer) if state.answer else {"status": 404, "body": "not found"}

        def do_OPTIONS(self):
            self.record()
            self.send_response(204)
            self.cors()
            self.send_header("Access-Control-Allow-Methods", "GET")
            self.send_header("Access-Control-Allow-Headers", self.headers.get("Access-Control-Request-Headers", ""))
            self.send_header("Content-Length", "0")
            self.end_headers()

        def do_GET(self):
            answer = self.record()
            if answer.get("mode") == "hang":
                state.stopping.wait(600)
                return
            if answer.get("delayMs"):
                state.stopping.wait(answer["delayMs"] / 1000)
            if answer.get("mode") == "oversize":
                body = oversize_manifest()
            else:
                raw = answer.get("body", "")
                body = (raw if isinstance(raw, str) else json.dumps(raw)).encode()
            self.send_response(answer.get("status", 200))
            self.cors()
            self.send_header("Content-Type", answer.get("contentType", "application/json"))
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

    return Site


def control_handler(state):
    class Control(BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def reply(self, value, status=200):
            body = json.dumps(value).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_GET(self):
            if self.path != "/requests":
                return self.reply({"error": "unknown"}, 404)
            with state.lock:
                self.reply(state.requests)

        def do_POST(self):
            length = int(self.headers.get("Content-Length") or 0)
            data = self.rfile.read(length) if length else b""
            with state.lock:
                if self.path == "/script":
                    state.answer = json.loads(data)
                elif self.path == "/reset":
                    state.answer, state.requests = None, []
                else:
                    return self.reply({"error": "unknown"}, 404)
            self.reply({"ok": True})

    return Control


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lifetime", type=float, default=900, help="seconds before the server ends by itself")
    args = parser.parse_args()
    state = State()
    signal.signal(signal.SIGTERM, lambda *_: state.stopping.set())
    with tempfile.TemporaryDirectory(prefix="mirabou-fake-updates-") as folder:
        site = ThreadingHTTPServer(("127.0.0.1", 0), site_handler(state))
        site.daemon_threads = True
        site.socket = make_context(folder).wrap_socket(site.socket, server_side=True)
        control = ThreadingHTTPServer(("127.0.0.1", 0), control_handler(state))
        control.daemon_threads = True
        for server in (site, control):
            threading.Thread(target=server.serve_forever, daemon=True).start()
        print(f"MIRABOU_FAKE_UPDATES https://127.0.0.1:{site.server_port} http://127.0.0.1:{control.server_port}",
              flush=True)
        state.stopping.wait(args.lifetime)


if __name__ == "__main__":
    main()
