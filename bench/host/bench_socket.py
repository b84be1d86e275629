"""What the host benchmarks share: a free loopback port, and a wait for text from the host."""
import socket
import time


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def expect(sock, text, timeout=40):
    """Reads until text has come; everything read. Ends the benchmark when it never does."""
    data = b""
    end = time.time() + timeout
    while text not in data:
        if time.time() > end:
            raise SystemExit("never received %r; got %r" % (text, data[-200:]))
        sock.settimeout(max(0.01, end - time.time()))
        chunk = sock.recv(65536)
        if not chunk:
            raise SystemExit("connection closed")
        data += chunk
    return data
