#!/usr/bin/env python3
"""Local SMTP server for the tests.

Each test asks the control endpoint for a server of its own, with a scenario (which AUTH
mechanisms to offer, whether STARTTLS is offered, replies to force, silence...). That server
listens on loopback twice: implicit TLS and STARTTLS, with certificates made at start-up under a
test authority. Everything it receives is recorded, and each message is parsed back with the
standard library's e-mail package, so that tests compare what a mail client would read.

Start-up prints shell lines (MB_TEST_SMTP_CONTROL, MB_TEST_SMTP_ROOT_CA) then "ready".
Control: POST /servers {scenario} -> {id, ssl_port, starttls_port}; GET /servers/<id> -> {sessions}.
The process ends when its parent ends, or after --lifetime seconds.
"""
import argparse
import base64
import email
import email.policy
import json
import os
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

DEFAULT_SCENARIO = {
    "auth": ["PLAIN", "LOGIN"],   # offered after TLS
    "auth_before_tls": None,      # offered in the clear EHLO of a STARTTLS session (default: same)
    "starttls": True,
    "password": None,             # when set, other passwords get 535
    "auth_reply": None,           # forced reply to the credentials
    "endless_challenges": False,
    "noop_reply": "250 2.0.0 OK",
    "data_reply": "250 2.0.0 Ok: queued",
    "refuse_rcpt": {},            # address -> reply given to its RCPT TO
    "silent": False,              # accept, then never say anything
    "cert": "good",               # good | wrong_name | untrusted
}

MAX_LINE = 1 << 20
IDLE_TIMEOUT = 30


def openssl(*args, cwd):
    subprocess.run(["openssl", *args], cwd=cwd, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(folder):
    """A trusted test CA, an untrusted one, and server certificates signed by them."""
    key = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
    for ca in ("ca", "other_ca"):
        openssl("req", "-x509", *key, "-keyout", f"{ca}.key", "-out", f"{ca}.pem", "-days", "2",
                "-subj", f"/CN=MiraBou test {ca}", "-addext", "basicConstraints=critical,CA:TRUE",
                "-addext", "keyUsage=critical,keyCertSign,cRLSign", cwd=folder)
    servers = {"good": ("ca", "DNS:localhost,IP:127.0.0.1"), "wrong_name": ("ca", "DNS:wrong.example"),
               "untrusted": ("other_ca", "DNS:localhost,IP:127.0.0.1")}
    for name, (ca, san) in servers.items():
        with open(os.path.join(folder, f"{name}.ext"), "w") as f:
            f.write(f"subjectAltName={san}\nbasicConstraints=CA:FALSE\nkeyUsage=digitalSignature\n"
                    "extendedKeyUsage=serverAuth\n")
        openssl("req", *key, "-keyout", f"{name}.key", "-out", f"{name}.csr", "-subj", "/CN=localhost", cwd=folder)
        openssl("x509", "-req", "-in", f"{name}.csr", "-CA", f"{ca}.pem", "-CAkey", f"{ca}.key",
                "-CAcreateserial", "-out", f"{name}.pem", "-days", "2", "-extfile", f"{name}.ext", cwd=folder)
    contexts = {}
    for name in servers:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.minimum_version = ssl.TLSVersion.TLSv1_2
        ctx.load_cert_chain(os.path.join(folder, f"{name}.pem"), os.path.join(folder, f"{name}.key"))
        contexts[name] = ctx
    return os.path.join(folder, "ca.pem"), contexts


def b64(text):
    return base64.b64encode(text.encode()).decode()


def parse_message(raw):
    msg = email.message_from_bytes(raw, policy=email.policy.default)

    def addresses(header):
        h = msg[header]
        return [{"name": a.display_name, "address": a.addr_spec} for a in h.addresses] if h is not None else []

    parts = []
    defects = [str(d) for d in msg.defects]
    for part in msg.iter_parts() if msg.is_multipart() else []:
        defects += [str(d) for d in part.defects]
        payload = part.get_payload(decode=True) or b""
        parts.append({
            "content_type": part.get_content_type(),
            "charset": part.get_content_charset(),
            "transfer_encoding": part.get("Content-Transfer-Encoding"),
            "disposition": part.get_content_disposition(),
            "filename": part.get_filename(),
            "content_b64": base64.b64encode(payload).decode(),
        })
    return {
        "header_names": list(msg.keys()),
        "from": addresses("From"),
        "to": addresses("To"),
        "subject": str(msg["Subject"]) if msg["Subject"] is not None else None,
        "date": str(msg["Date"]) if msg["Date"] is not None else None,
        "message_id": str(msg["Message-ID"]) if msg["Message-ID"] is not None else None,
        "mime_version": msg["MIME-Version"],
        "content_type": msg.get_content_type(),
        "boundary": msg.get_boundary(),
        "parts": parts,
        "defects": defects,
    }


class Session:
    def __init__(self, server, sock, implicit_tls):
        self.server, self.sock, self.tls = server, sock, implicit_tls
        self.buffer = b""
        self.record = {"implicit_tls": implicit_tls, "starttls": False, "ehlo": [], "commands": [],
                       "auth": None, "challenges": 0, "mail_from": None, "rcpt_to": [], "messages": []}
        server.sessions.append(self.record)

    def send(self, line):
        self.sock.sendall(line.encode() + b"\r\n")

    def read_line(self):
        while b"\n" not in self.buffer:
            if len(self.buffer) > MAX_LINE:
                return None
            chunk = self.sock.recv(65536)
            if not chunk:
                return None
            self.buffer += chunk
        line, _, self.buffer = self.buffer.partition(b"\n")
        return line.rstrip(b"\r").decode("utf-8", "replace")

    def run(self):
        sc = self.server.scenario
        if sc["silent"]:
            while self.sock.recv(4096):
                pass
            return
        self.send("220 fake.smtp ESMTP ready")
        while True:
            line = self.read_line()
            if line is None:
                return
            verb = line.split(" ", 1)[0].upper()
            self.record["commands"].append(verb)
            handler = getattr(self, "on_" + verb.lower(), None)
            if handler is None:
                self.send("502 5.5.2 command not recognised")
            elif handler(line) == "close":
                return

    def on_ehlo(self, line):
        sc = self.server.scenario
        self.record["ehlo"].append(line[5:])
        caps = ["fake.smtp greets you"]
        if not self.tls and sc["starttls"]:
            caps.append("STARTTLS")
        offered = sc["auth"] if self.tls or sc["auth_before_tls"] is None else sc["auth_before_tls"]
        if offered:
            caps.append("AUTH " + " ".join(offered))
        caps += ["SMTPUTF8", "8BITMIME", "SIZE 20000000"]
        for i, cap in enumerate(caps):
            self.send(("250 " if i == len(caps) - 1 else "250-") + cap)

    def on_starttls(self, line):
        if self.tls or not self.server.scenario["starttls"]:
            self.send("502 5.5.1 STARTTLS not available")
            return
        self.send("220 2.0.0 Ready to start TLS")
        self.buffer = b""
        self.sock = self.server.tls_context().wrap_socket(self.sock, server_side=True)
        self.tls = True
        self.record["starttls"] = True

    def on_auth(self, line):
        sc = self.server.scenario
        words = line.split(" ")
        mech = words[1].upper() if len(words) > 1 else ""
        if sc["endless_challenges"]:
            while self.record["challenges"] < 100:
                self.send("334 " + b64("again"))
                if self.read_line() is None:
                    return "close"
                self.record["challenges"] += 1
            self.send("535 5.7.8 too many rounds")
            return
        if mech == "PLAIN":
            if len(words) > 2:
                initial = words[2]
            else:
                self.send("334 ")
                initial = self.read_line() or ""
            _, user, password = base64.b64decode(initial).decode("utf-8", "replace").split("\0", 2)
        elif mech == "LOGIN":
            self.send("334 " + b64("Username:"))
            user = base64.b64decode(self.read_line() or "").decode("utf-8", "replace")
            self.send("334 " + b64("Password:"))
            password = base64.b64decode(self.read_line() or "").decode("utf-8", "replace")
        else:
            self.send("504 5.5.4 mechanism not supported")
            return
        self.record["auth"] = {"mechanism": mech, "username": user, "password": password}
        if sc["auth_reply"]:
            self.send(sc["auth_reply"])
        elif sc["password"] is not None and password != sc["password"]:
            self.send("535-5.7.8 Username and Password not accepted.")
            self.send("535 5.7.8 BadCredentials")
        else:
            self.send("235 2.7.0 Accepted")

    def on_noop(self, line):
        self.send(self.server.scenario["noop_reply"])

    def on_mail(self, line):
        self.record["mail_from"] = line[line.index("<") + 1:line.index(">")] if "<" in line else line
        self.record["mail_params"] = line[line.index(">") + 1:].strip() if ">" in line else ""
        self.send("250 2.1.0 OK")

    def on_rcpt(self, line):
        address = line[line.index("<") + 1:line.index(">")] if "<" in line else line
        refusal = self.server.scenario["refuse_rcpt"].get(address)
        if refusal:
            self.record.setdefault("rcpt_refused", []).append(address)
            self.send(refusal)
            return
        self.record["rcpt_to"].append(address)
        self.send("250 2.1.5 OK")

    def on_data(self, line):
        self.send("354 End data with <CR><LF>.<CR><LF>")
        lines = []
        while True:
            raw = self.read_line()
            if raw is None:
                return "close"
            if raw == ".":
                break
            lines.append(raw[1:] if raw.startswith(".") else raw)
        data = ("\r\n".join(lines) + "\r\n").encode()
        entry = {"raw_b64": base64.b64encode(data).decode(), "dot_lines": sum(1 for l in lines if l.startswith("."))}
        try:
            entry["parsed"] = parse_message(data)
        except Exception as e:  # a message the parser cannot read is a finding of its own
            entry["parse_error"] = repr(e)
        self.record["messages"].append(entry)
        self.send(self.server.scenario["data_reply"])

    def on_rset(self, line):
        self.send("250 2.0.0 OK")

    def on_quit(self, line):
        self.send("221 2.0.0 Bye")
        return "close"


class FakeServer:
    def __init__(self, scenario, contexts):
        self.scenario = {**DEFAULT_SCENARIO, **scenario}
        self.contexts = contexts
        self.sessions = []
        self.ports = {}
        for name, implicit in (("ssl_port", True), ("starttls_port", False)):
            listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            listener.bind(("127.0.0.1", 0))
            listener.listen(16)
            self.ports[name] = listener.getsockname()[1]
            threading.Thread(target=self.accept, args=(listener, implicit), daemon=True).start()

    def tls_context(self):
        return self.contexts[self.scenario["cert"]]

    def accept(self, listener, implicit):
        while True:
            conn, _ = listener.accept()
            threading.Thread(target=self.serve, args=(conn, implicit), daemon=True).start()

    def serve(self, conn, implicit):
        conn.settimeout(IDLE_TIMEOUT)
        try:
            sock = self.tls_context().wrap_socket(conn, server_side=True) if implicit and not self.scenario["silent"] else conn
            Session(self, sock, implicit).run()
        except (OSError, ssl.SSLError, ValueError) as e:
            self.sessions.append({"error": repr(e)})
        finally:
            conn.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lifetime", type=float, default=3 * 3600)
    args = parser.parse_args()

    folder = tempfile.mkdtemp(prefix="mb-smtp-")
    ca_file, contexts = make_certificates(folder)
    servers = {}
    lock = threading.Lock()

    class Control(BaseHTTPRequestHandler):
        def log_message(self, *a):
            pass

        def answer(self, status, value):
            body = json.dumps(value).encode()
            self.send_response(status)
            self.send_header("Content-Type", "application/json")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def do_POST(self):
            if self.path != "/servers":
                return self.answer(404, {"error": "unknown"})
            length = int(self.headers.get("Content-Length") or 0)
            scenario = json.loads(self.rfile.read(length) or b"{}") or {}
            server = FakeServer(scenario, contexts)
            with lock:
                sid = len(servers) + 1
                servers[sid] = server
            self.answer(200, {"id": sid, **server.ports})

        def do_GET(self):
            parts = self.path.strip("/").split("/")
            if len(parts) == 2 and parts[0] == "servers" and parts[1].isdigit() and int(parts[1]) in servers:
                return self.answer(200, {"sessions": servers[int(parts[1])].sessions})
            self.answer(404, {"error": "unknown"})

    control = ThreadingHTTPServer(("127.0.0.1", 0), Control)
    threading.Thread(target=control.serve_forever, daemon=True).start()
    print(f"MB_TEST_SMTP_CONTROL=http://127.0.0.1:{control.server_address[1]}")
    print(f"MB_TEST_SMTP_ROOT_CA={ca_file}")
    print("ready", flush=True)

    parent = os.getppid()
    deadline = time.monotonic() + args.lifetime
    try:
        while os.getppid() == parent and time.monotonic() < deadline:
            time.sleep(0.5)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
