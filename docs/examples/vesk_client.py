#!/usr/bin/env python3
"""A small, complete client of the FSUIPCtoVesk bridge, written from docs/protocol.md.

Python 3.8 or later, standard library only.

    vesk_client.py [--host NAME] [--port N] record
        fetch the newest record and print a few of its fields
    vesk_client.py [--host NAME] [--port N] watch [COUNT]
        print COUNT records (without COUNT: until interrupted) as the bridge publishes
        them, one line each; says once when the data goes stale and once when it is fresh
        again, and connects again, pausing longer after each failure, when the connection
        is lost or refused
    vesk_client.py [--host NAME] [--port N] fmc-store HEX TAG
        store an FMC data blob (given in hex) with a 32-bit tag
    vesk_client.py [--host NAME] [--port N] fmc-fetch
        print the stored FMC data blob and its tag
    vesk_client.py [--host NAME] [--port N] heading DEGREES
        autopilot: heading hold on and this heading selected, every other selection and
        switch kept as the simulator has it; waits until a record shows the heading

What it leaves out: only `watch` connects again after a lost connection; the other
commands say what failed and exit with status 1. It decodes only the few fields it shows,
sets only the heading, and never stores a flight plan (sFPLDATA10).
"""

import argparse
import socket
import struct
import sys
import time

PORT = 5193
RECORD_BYTES = 2280
TIMEOUT_S = 5.0  # a record comes at least every 100 ms; an answer takes far less
FIRST_POLL_PAUSE_S = 0.05  # before its first poll the bridge answers at once, unpaced
STALE_AFTER_S = 3.0  # utcTimeSec moves every second while the simulator answers
RETRY_FIRST_S, RETRY_MAX_S = 1.0, 5.0  # pause before connecting again, doubled up to the cap
EFFECT_WAIT_S = 10.0  # how long `heading` watches the records for its effect

# Where the fields this client shows lie in the record (docs/protocol.md), with their
# struct formats: little-endian always ("<").
FIELDS = [
    ("recordTag", 0, "8s"),
    ("simulatorName", 8, "8s"),
    ("platformName", 16, "8s"),
    ("latitudeDeg", 96, "<d"),
    ("longitudeDeg", 104, "<d"),
    ("altitudeMslFt", 112, "<d"),
    ("headingTrueDeg", 136, "<d"),
    ("groundSpeedKt", 160, "<d"),
    ("comFreqMhz", 1664, "<2d"),
    ("navIdent", 1776, "6s6s"),
    ("apSelHeadingDeg", 1888, "<d"),
    ("apSelAltitudeFt", 1912, "<d"),
    ("apEngaged", 1940, "B"),
    ("apHdgMode", 1943, "2B"),
]
# Fields read by offset elsewhere in this client.
PLATFORM_NAME = 16  # char[8]: empty until the bridge's first successful poll
UTC_TIME = 24  # utcTimeSec, f64
AP_SEL_HEADING = 1888  # apSelHeadingDeg, f64
AP_HDG_MODE = 1943  # apHdgMode, u8 [2]


def text(raw):
    """A NUL-terminated text field: the characters up to the first NUL."""
    return raw.split(b"\0", 1)[0].decode("ascii", "replace")


def decode(record):
    """The fields of FIELDS from one 2280-byte record, by name."""
    values = {}
    for name, offset, fmt in FIELDS:
        parts = struct.unpack_from(fmt, record, offset)
        parts = [text(p) if isinstance(p, bytes) else p for p in parts]
        values[name] = parts[0] if len(parts) == 1 else parts
    return values


def polled(record):
    """Whether the bridge has polled the simulator since it started."""
    return text(record[PLATFORM_NAME:PLATFORM_NAME + 8]) != ""


def show(value):
    """A value as vesk-client prints it: numbers in their shortest exact form."""
    if isinstance(value, list):
        return "[" + ", ".join(show(v) for v in value) + "]"
    if isinstance(value, str):
        return '"' + value + '"'
    if isinstance(value, float):
        shown = repr(value)
        return shown[:-2] if shown.endswith(".0") else shown
    return str(value)


class Bridge:
    """One connection to the bridge."""

    def __init__(self, host, port):
        self.sock = socket.create_connection((host, port), timeout=TIMEOUT_S)
        # Commands are small and answers are awaited one at a time: send them at once.
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def close(self):
        self.sock.close()

    def send(self, data):
        self.sock.sendall(data)

    def receive(self, count):
        """Exactly `count` bytes; ConnectionError when the bridge closes the connection."""
        chunks = []
        while count > 0:
            chunk = self.sock.recv(min(count, 65536))
            if not chunk:
                raise ConnectionError("the bridge closed the connection")
            chunks.append(chunk)
            count -= len(chunk)
        return b"".join(chunks)

    def record(self):
        """The newest record. Asked again before a newer one is published, the bridge
        waits for it (at most 100 ms, then it sends the same record again)."""
        self.send(b"rSIMDATA30")
        return self.receive(RECORD_BYTES)

    def polled_record(self):
        """The newest record once the bridge has polled the simulator. Until its first
        successful poll the bridge answers at once with an empty platformName: pause
        between those requests instead of spinning."""
        record = self.record()
        if not polled(record):
            print("waiting for the bridge to reach the simulator")
            sys.stdout.flush()
        while not polled(record):
            time.sleep(FIRST_POLL_PAUSE_S)
            record = self.record()
        return record

    def store_fmc(self, blob, tag):
        self.send(b"sFMCDATA20" + struct.pack("<I", len(blob)) + blob + struct.pack("<I", tag))
        self.fmc_start()  # the bridge answers nothing; an answer to this shows it was taken

    def fetch_fmc(self):
        self.send(b"rFMCDATA20")
        (length,) = struct.unpack("<I", self.receive(4))
        blob = self.receive(length)
        (tag,) = struct.unpack("<I", self.receive(4))
        return blob, tag

    def fmc_start(self):
        self.send(b"vFMCDATA20")
        return self.receive(8)

    def autopilot(self, record):
        check = check_value(record)
        self.send(b"sMCPDATA20" + record + struct.pack("<I", check))
        # No acknowledgement comes, not even for a wrong check value: an answer to the
        # next command shows only that the bridge read the record.
        self.fmc_start()
        return check


# The autopilot command record: 144 bytes. A zero-filled record is NOT "no command": its
# one-shot fields would engage altitude hold, airspeed hold at 0 kt and heading hold on
# 000. Start from the idle record and change only what is meant.
AP_SIZE = 144
AP_CMD_ALTITUDE, AP_CMD_VERT_SPEED, AP_CMD_SPEED, AP_CMD_HEADING = 8, 16, 24, 32
AP_HEADING_DEG = 104
AP_CHANGE_FLAGS = 120
AP_HDG_HOLD = 133
FLAG_HDG_HOLD = 1 << 9
FLAG_HEADING_DEG = 1 << 19

# Every selection and switch of the command record and the record field that shows its
# current value in the simulator: (command field, command offset, record field, record
# offset, bytes). Both records hold them in the same form (f64 or one byte), so they are
# copied byte for byte; a side pair's first element stands for both sides.
#
# Three mode flags cover more than one switch: apN1Mode is on for N1 hold and for TOGA,
# apNavMode for NAV1 hold and for approach hold, apGsMode for glideslope hold and for
# approach hold. This client copies each into the switch it is named after (n1Hold,
# navHold, appHold, which sets glideslope and approach hold together). An unflagged switch
# is written only when another client flags it in the same tick; then TOGA comes back as
# N1 hold, approach hold also as NAV1 hold, and glideslope hold as approach hold.
SELECTIONS = [
    ("speedKt", 64, "apSelSpeedKt", 1896, 8),
    ("n1Pct", 72, "apSelN1Pct", 1928, 8),
    ("mach", 80, "apSelMach", 1904, 8),
    ("altitudeFt", 88, "apSelAltitudeFt", 1912, 8),
    ("vertSpeedFpm", 96, "apSelVertSpeedFpm", 1920, 8),
    ("headingDeg", 104, "apSelHeadingDeg", 1888, 8),
    ("courseDeg", 112, "navCourseDeg", 1712, 8),  # NAV1
    ("apMaster", 124, "apEngaged", 1940, 1),
    ("atArm", 125, "atArmed", 1941, 1),
    ("fdOn", 126, "fdActive", 1839, 1),
    ("speedHold", 127, "apSpeedMode", 1949, 1),
    ("n1Hold", 128, "apN1Mode", 1953, 1),
    ("machHold", 129, "apMachMode", 1951, 1),
    ("altHold", 130, "apAltMode", 1945, 1),
    ("vsHold", 131, "apVsMode", 1947, 1),
    ("hdgHold", 133, "apHdgMode", 1943, 1),
    ("navHold", 135, "apNavMode", 1955, 1),
    ("appHold", 136, "apGsMode", 1959, 1),
]


def command_from(record):
    """The idle record with every selection and switch copied from `record`: sent as
    it is, it changes nothing, and it keeps another client's flagged change in the same
    tick from being written with 0 instead of the current value."""
    command = bytearray(AP_SIZE)
    command[0:6] = b"VESK20"
    for offset in (AP_CMD_ALTITUDE, AP_CMD_VERT_SPEED, AP_CMD_SPEED, AP_CMD_HEADING, 40):
        struct.pack_into("<d", command, offset, -1.0)  # one-shot: nothing; 40: reserved
    for _, to, _, source, size in SELECTIONS:
        command[to:to + size] = record[source:source + size]
    return command


def heading_hold_command(record, degrees):
    command = command_from(record)
    command[AP_HDG_HOLD] = 1
    struct.pack_into("<d", command, AP_HEADING_DEG, degrees)
    struct.pack_into("<I", command, AP_CHANGE_FLAGS, FLAG_HDG_HOLD | FLAG_HEADING_DEG)
    return bytes(command)


def shows_heading(record, degrees):
    """Whether `record` shows heading hold on this heading: read back in steps of
    360/65536 degree, so compared with a tolerance, across north too."""
    (selected,) = struct.unpack_from("<d", record, AP_SEL_HEADING)
    return record[AP_HDG_MODE] == 1 and abs((selected - degrees + 180.0) % 360.0 - 180.0) < 0.01


def check_value(record):
    """The record's 32-bit check value (docs/protocol.md, "The check value")."""
    accumulator = 0x811C9DC5
    for byte in record:
        magnitude = abs(byte - 256 if byte >= 128 else byte)
        accumulator = ((accumulator * 0x01000193) & 0xFFFFFFFF) ^ ((magnitude * 0x9E3779B1) & 0xFFFFFFFF)
    return accumulator


def heading(bridge, degrees):
    """Sends the command as the guide's "Sending an autopilot command safely" says, then
    watches the records for its effect. Nothing is confirmed: while the simulator is
    away the command waits in the bridge, and it is written when the simulator returns."""
    check = bridge.autopilot(heading_hold_command(bridge.polled_record(), degrees))
    print("check value 0x%08X" % check)
    sys.stdout.flush()
    deadline = time.monotonic() + EFFECT_WAIT_S
    while time.monotonic() < deadline:
        if shows_heading(bridge.record(), degrees):
            print("heading hold on, heading %s selected" % show(degrees))
            return 0
    print("the records do not show heading %s yet" % show(degrees), file=sys.stderr)
    return 1


def watch(host, port, count):
    """Prints `count` records (None: without end) as they come. The record carries no
    sequence number: one whose time stamp (whole seconds) has not moved for a few seconds
    is stale, the bridge runs but the simulator does not answer it. A lost connection is
    opened again after a pause that grows with each failure, so that a bridge that is
    away, or serves as many clients as it can and resets new ones, is not pressed."""
    shown, bridge, pause = 0, None, RETRY_FIRST_S
    last_time, still_since, stale = None, time.monotonic(), False
    try:
        while count is None or shown < count:
            try:
                if bridge is None:
                    bridge = Bridge(host, port)
                record = bridge.polled_record()
            except OSError as error:  # refused, reset, closed, failed send or time-out
                if bridge is not None:
                    bridge.close()
                    bridge = None
                print("no connection to the bridge (%s); trying again in %g s" % (error, pause),
                      file=sys.stderr)
                time.sleep(pause)
                pause = min(pause * 2, RETRY_MAX_S)
                continue
            pause = RETRY_FIRST_S
            (utc,) = struct.unpack_from("<d", record, UTC_TIME)
            if utc != last_time:
                if stale:
                    print("fresh again: the simulator answers the bridge")
                last_time, still_since, stale = utc, time.monotonic(), False
            elif not stale and time.monotonic() - still_since > STALE_AFTER_S:
                print("stale: the simulator does not answer the bridge")
                stale = True
            values = decode(record)
            print(" ".join(show(values[name]) for name in
                           ("latitudeDeg", "longitudeDeg", "altitudeMslFt", "headingTrueDeg")))
            sys.stdout.flush()
            shown += 1
    finally:
        if bridge is not None:
            bridge.close()


def tag_operand(word):
    """A 32-bit tag given in decimal."""
    if not word.isdigit() or int(word) > 0xFFFFFFFF:
        raise argparse.ArgumentTypeError("not a 32-bit number: %r" % word)
    return int(word)


def blob_operand(word):
    """An FMC data blob given in hex: 1 to 16777216 bytes, as the bridge takes them."""
    try:
        value = bytes.fromhex(word)
    except ValueError:
        value = b""
    if not 1 <= len(value) <= 16 * 1024 * 1024:
        raise argparse.ArgumentTypeError("not 1 to 16777216 bytes in hex: %r" % word)
    return value


def main():
    parser = argparse.ArgumentParser(description="A small client of the FSUIPCtoVesk bridge.")
    parser.add_argument("--host", default="127.0.0.1", help="the bridge's PC (name or address)")
    parser.add_argument("--port", type=int, default=PORT)
    commands = parser.add_subparsers(dest="command", required=True)
    commands.add_parser("record", help="print a few fields of the newest record")
    watching = commands.add_parser("watch", help="print records as they come")
    watching.add_argument("count", type=int, nargs="?", help="how many (default: without end)")
    storing = commands.add_parser("fmc-store", help="store an FMC data blob")
    storing.add_argument("blob", type=blob_operand, help="1 to 16777216 bytes in hex")
    storing.add_argument("tag", type=tag_operand, help="a 32-bit number")
    commands.add_parser("fmc-fetch", help="print the stored FMC data blob")
    steering = commands.add_parser("heading", help="heading hold on this heading")
    steering.add_argument("degrees", type=float)
    args = parser.parse_args()

    try:
        if args.command == "watch":
            watch(args.host, args.port, args.count)
            return 0
        bridge = Bridge(args.host, args.port)
        try:
            if args.command == "record":
                values = decode(bridge.record())
                for name, _, _ in FIELDS:
                    print("%s = %s" % (name, show(values[name])))
            elif args.command == "fmc-store":
                bridge.store_fmc(args.blob, args.tag)
            elif args.command == "fmc-fetch":
                blob, tag = bridge.fetch_fmc()
                print("length %d\nbytes %s\ntag %d" % (len(blob), blob.hex().upper(), tag))
            elif args.command == "heading":
                return heading(bridge, args.degrees)
        finally:
            bridge.close()
    except OSError as error:
        print("%s: the connection to the bridge at %s port %d failed: %s"
              % (parser.prog, args.host, args.port, error), file=sys.stderr)
        return 1
    except KeyboardInterrupt:
        return 130
    return 0


if __name__ == "__main__":
    sys.exit(main())
