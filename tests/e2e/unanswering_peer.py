#!/usr/bin/env python3
"""A server of the stations' protocol that leaves some orders unanswered.

Usage: unanswering_peer.py PORT MODE, on 127.0.0.1. Prints each message's
text as it takes it, before any reply. MODE says which orders it does not
acknowledge:
  stop  a stop that comes after a move: it closes without its reply, as a
        server that ends before it replies;
  move  every move: it holds the connection, unanswered, until the sender
        goes, as a server whose reply the sender never lives to read.
"""
import socket
import sys

MOVES = (b"COM::5", b"COM::6", b"COM::7", b"COM::8")


# A station that dies mid-send leaves a message cut short, or none at all.
def message(reader):
    fields = []
    for _ in range(2):
        size = reader.read(4)
        if len(size) < 4 or not size.isdigit():
            return None
        fields.append(reader.read(int(size)))
    return fields


def answered(text, mode, moved):
    if mode == "stop":
        return not (text == b"COM::9" and moved)
    return text not in MOVES


listener = socket.create_server(("127.0.0.1", int(sys.argv[1])))
mode = sys.argv[2]
moved = False
while True:
    peer, _ = listener.accept()
    with peer, peer.makefile("rb") as reader:
        try:
            fields = message(reader)
        except ConnectionError:
            fields = None
        if fields is None:
            print("(a message cut short)", flush=True)
            continue
        text = fields[1]
        print(text.decode("latin-1"), flush=True)
        if not answered(text, mode, moved):
            if mode == "move":
                reader.read()  # until the sender has gone
            continue
        moved = moved or text in MOVES
        try:
            peer.sendall(b"OK              ")
        except ConnectionError:
            print("(gone before the reply)", flush=True)
