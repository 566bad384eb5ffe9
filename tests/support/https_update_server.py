#!/usr/bin/env python3
"""A small HTTPS server for the updater's tests, with a certificate authority of its own.

Usage: https_update_server.py ROOT CERTS [PORT [BYTES_PER_SECOND]]

Makes CERTS/ca.pem (the authority a test build trusts) and a certificate for 127.0.0.1 signed
by it, unless they exist, then serves the files under ROOT on 127.0.0.1:PORT (0 or absent: any
free port) and prints "PORT <n>" once it listens. A file NAME.redirect makes a request for NAME
answer 302 with the file's text as the new address. With BYTES_PER_SECOND, files are sent at
that pace, so that a download lasts long enough to be watched.
"""
import http.server
import os
import ssl
import subprocess
import sys
import time
from pathlib import Path


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, capture_output=True)


def make_certificates(certs):
    if (certs / "server.pem").exists():
        return
    certs.mkdir(parents=True, exist_ok=True)
    openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", str(certs / "ca.key"), "-out", str(certs / "ca.pem"), "-days", "2",
            "-subj", "/CN=Varnok updater test authority")
    openssl("req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
            "-keyout", str(certs / "server.key"), "-out", str(certs / "server.csr"), "-subj", "/CN=127.0.0.1")
    (certs / "server.ext").write_text("subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n")
    openssl("x509", "-req", "-in", str(certs / "server.csr"), "-CA", str(certs / "ca.pem"),
            "-CAkey", str(certs / "ca.key"), "-CAcreateserial", "-days", "2",
            "-extfile", str(certs / "server.ext"), "-out", str(certs / "server.pem"))


PACED_CHUNK = 64 * 1024


def handler_for(root, pace):
    class Handler(http.server.SimpleHTTPRequestHandler):
        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=str(root), **kwargs)

        def do_GET(self):
            redirect = root / (self.path.lstrip("/").split("?")[0] + ".redirect")
            if redirect.is_file():
                self.send_response(302)
                self.send_header("Location", redirect.read_text().strip())
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            super().do_GET()

        def copyfile(self, source, outputfile):
            if not pace:
                return super().copyfile(source, outputfile)
            while chunk := source.read(PACED_CHUNK):
                outputfile.write(chunk)
                time.sleep(len(chunk) / pace)

        def log_message(self, *args):
            pass

    return Handler


def main():
    root, certs = Path(sys.argv[1]), Path(sys.argv[2])
    port = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    pace = int(sys.argv[4]) if len(sys.argv) > 4 else 0
    make_certificates(certs)
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler_for(root, pace))
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(str(certs / "server.pem"), str(certs / "server.key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(f"PORT {server.server_address[1]}", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    os.umask(0o077)
    main()
