#!/usr/bin/python3
"""A python3-xmodem peer on standard input and output, for the engine's interop tests.

usage: xmodem_peer.py send xmodem|xmodem1k|checksum FILE
       xmodem_peer.py recv crc|checksum FILE
'checksum' for send ignores the receiver's 'C' calls, so only its NAK starts the transfer.
Exits 0 when the library reports success.
"""
import os
import select
import sys
import time

from xmodem import XMODEM

ignore_crc_calls = False


def getc(size, timeout=1):
    data = b""
    end = time.monotonic() + timeout
    while len(data) < size:
        left = end - time.monotonic()
        if left <= 0 or not select.select([0], [], [], left)[0]:
            break
        chunk = os.read(0, size - len(data))
        if not chunk:
            break
        if ignore_crc_calls:
            chunk = chunk.replace(b"C", b"")
        data += chunk
    return data if len(data) == size else None


def putc(data, timeout=1):
    view = memoryview(data)
    while view:
        written = os.write(1, view)
        view = view[written:]
    return len(data)


def main():
    global ignore_crc_calls
    action, mode, path = sys.argv[1:4]
    if action == "send":
        ignore_crc_calls = mode == "checksum"
        modem = XMODEM(getc, putc, mode="xmodem1k" if mode == "xmodem1k" else "xmodem")
        with open(path, "rb") as stream:
            ok = modem.send(stream, retry=16, timeout=10, quiet=True)
    else:
        modem = XMODEM(getc, putc)
        with open(path, "wb") as stream:
            ok = modem.recv(stream, crc_mode=1 if mode == "crc" else 0, timeout=10, quiet=1)
            ok = ok is not None
    sys.exit(0 if ok else 1)


if __name__ == "__main__":
    main()
