#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""A simulated usbmuxd with devices behind it, for the USB back end's tests.

    usbsim.py --socket PATH --config FILE [--log FILE]

Listens on a UNIX socket where USBMUXD_SOCKET_ADDRESS points and speaks
usbmuxd's protocol; each device answers lockdownd (pairing states, GetValue,
StartSession with TLS, StartService) and serves its folder, laid out as a
device's media area, through a read-only AFC service. Every attempt to change
the folder is refused and logged.

The configuration is JSON: {"devices": [{...}, ...]}, a device being
  udid, root             identifier and media folder (required)
  state                  trusted | locked | pending | denied   (trusted)
                         as a device answers "Pair": trusted accepts; pending shows
                         "Trust This Computer?" and answers that the answer is pending
                         until tapped; denied refuses until it is plugged in again, when
                         it asks anew; locked refuses for its passcode until unlocked,
                         when it asks
  paired                 a trusted device already holds our pair record (true)
  tap_after, tap_answer  a pending device is answered (trust | dont: trust) as its
                         tap_after-th "Pair" is refused as pending, as by a user who taps
                         while the program waits
  stall_request          a lockdown request of this name is never answered; the
                         connection hangs until the host closes it
  refuse_tls             the lockdown session's TLS handshake is refused with a
                         protocol_version alert, as by a device whose TLS versions the
                         host cannot speak (false)
  plugged                listed from the start (true)
  name, product_type, product_version, serial, device_class, capacity, available
  bandwidth              bytes per second of the link, shared by its connections (0: no cap)
  latency_ms             added before each lockdown and AFC answer
  fail_read_after        a file read past this offset fails (AFC I/O error)
  cut_read_after         a read reply crossing this offset stops half-way and the device is gone
  stall_read_after       a read crossing this offset is never answered; the device hangs
                         until it is unplugged
  fault_match            the read faults apply to paths starting with this ("")
  vanish_service, vanish_at
                         the device is unplugged when its vanish_at-th request of that
                         service (lockdown | afc) arrives, before it is answered

It prints "usbsim ready" once listening. It reads commands, one JSON object a
line, on its standard input and answers each with one line:
  {"op": "plug"|"unplug", "udid": U}      plugging gives a new DeviceID, as usbmuxd does
  {"op": "set", "udid": U, KEY: VALUE...} changes configuration values
  {"op": "tap", "udid": U, "answer": "trust"|"dont"}
                                          answers "Trust This Computer?" on a pending device
  {"op": "unlock", "udid": U}             unlocks a locked device, which then asks
  {"op": "stats", "udid": U}              a JSON line of counters
It stops at the end of its standard input.
"""

import argparse
import json
import os
import plistlib
import select
import shutil
import socket
import ssl
import stat
import struct
import subprocess
import sys
import tempfile
import threading
import time

LOCKDOWN_PORT = 62078
AFC_PORT_BASE = 49152

# usbmuxd results
RESULT_OK, RESULT_BADDEV, RESULT_CONNREFUSED = 0, 2, 3

# AFC operations
AFC_STATUS, AFC_DATA, AFC_READ_DIR = 0x01, 0x02, 0x03
AFC_GET_FILE_INFO, AFC_GET_DEVINFO = 0x0A, 0x0B
AFC_FILE_OPEN, AFC_FILE_OPEN_RES, AFC_FILE_READ = 0x0D, 0x0E, 0x0F
AFC_FILE_SEEK, AFC_FILE_TELL, AFC_FILE_TELL_RES, AFC_FILE_CLOSE = 0x11, 0x12, 0x13, 0x14
AFC_FILE_READ_OFFSET = 0x26
AFC_WRITING_OPS = {
    0x04: "ReadFile", 0x05: "WriteFile", 0x06: "WritePart", 0x07: "Truncate",
    0x08: "RemovePath", 0x09: "MakeDir", 0x0C: "WriteFileAtom", 0x10: "FileWrite",
    0x15: "FileSetSize", 0x18: "RenamePath", 0x1C: "MakeLink", 0x1E: "SetFileModTime",
    0x20: "FileSetImmutableHint", 0x22: "RemovePathAndContents", 0x27: "FileWriteOffset",
}
AFC_MAGIC = b"CFA6LPAA"
AFC_HEADER = struct.Struct("<8sQQQQ")

# AFC errors
AFC_E_SUCCESS, AFC_E_OP_HEADER_INVALID, AFC_E_INVALID_ARG = 0, 2, 7
AFC_E_OBJECT_NOT_FOUND, AFC_E_OBJECT_IS_DIR, AFC_E_PERM_DENIED = 8, 9, 10
AFC_E_OP_NOT_SUPPORTED, AFC_E_IO_ERROR = 15, 20

READ_LIMIT = 16 << 20
PACE_SLICE = 128 << 10
LINK_SLACK = 0.005

PAIRING_ERRORS = {
    "locked": "PasswordProtected",
    "pending": "PairingDialogResponsePending",
    "denied": "UserDeniedPairing",
}


class Gone(Exception):
    """The connection ended, or the device was unplugged."""


class Simulator:
    def __init__(self, config, log_path):
        self.lock = threading.Lock()
        self.next_device_id = 1
        self.devices = {}
        self.listeners = []
        self.log = open(log_path, "a", buffering=1) if log_path else None
        self.buid = "F00DFEED-0000-4000-8000-00000000B01D"
        self.certs = Certificates()
        for entry in config.get("devices", []):
            device = Device(self, entry)
            self.devices[device.udid] = device
            if entry.get("plugged", True):
                self.plug(device)

    def note(self, line):
        if self.log:
            self.log.write(line + "\n")

    def plug(self, device):
        with self.lock:
            if device.device_id is not None:
                return
            device.device_id = self.next_device_id
            self.next_device_id += 1
            device.requests = {"lockdown": 0, "afc": 0}
            # A device told not to trust asks again once plugged in anew.
            if device.config.get("state") == "denied":
                device.config["state"] = "pending"
            listeners = list(self.listeners)
        for listener in listeners:
            listener.notify(attached_message(device))

    def unplug(self, device):
        with self.lock:
            if device.device_id is None:
                return
            old_id = device.device_id
            device.device_id = None
            connections = list(device.connections)
            device.connections.clear()
            listeners = list(self.listeners)
        for connection in connections:
            try:
                connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
        for listener in listeners:
            listener.notify({"MessageType": "Detached", "DeviceID": old_id})

    def plugged(self):
        with self.lock:
            return [d for d in self.devices.values() if d.device_id is not None]

    def by_id(self, device_id):
        with self.lock:
            for device in self.devices.values():
                if device.device_id == device_id:
                    return device
        return None

    def command(self, line):
        request = json.loads(line)
        device = self.devices.get(request.get("udid"))
        op = request.get("op")
        if device is None:
            return {"error": "no such device"}
        if op == "plug":
            self.plug(device)
        elif op == "unplug":
            self.unplug(device)
        elif op == "set":
            for key, value in request.items():
                if key not in ("op", "udid"):
                    device.config[key] = value
        elif op == "tap":
            with self.lock:
                if device.config.get("state") != "pending":
                    return {"error": "no question is shown"}
                device.config["state"] = "trusted" if request.get("answer") == "trust" \
                    else "denied"
        elif op == "unlock":
            with self.lock:
                if device.config.get("state") == "locked":
                    device.config["state"] = "pending"
        elif op == "stats":
            with self.lock:
                return dict(device.stats)
        else:
            return {"error": "unknown op"}
        return {"ok": True}


class Certificates:
    """One key and certificate serve as the device's, the host's and the root's."""

    def __init__(self):
        folder = tempfile.mkdtemp(prefix="usbsim-")
        try:
            key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
            subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256",
                            "-days", "3650", "-subj", "/CN=usbsim", "-keyout", key, "-out", cert],
                           check=True, capture_output=True)
            public = subprocess.run(["openssl", "rsa", "-in", key, "-RSAPublicKey_out"],
                                    check=True, capture_output=True).stdout
            with open(key, "rb") as f:
                self.key = f.read()
            with open(cert, "rb") as f:
                self.cert = f.read()
            self.public_key = public
            self.context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            self.context.load_cert_chain(cert, key)
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def pair_record(self, host_id, buid):
        return {
            "DeviceCertificate": self.cert, "HostCertificate": self.cert,
            "HostPrivateKey": self.key, "RootCertificate": self.cert,
            "RootPrivateKey": self.key, "HostID": host_id, "SystemBUID": buid,
            "WiFiMACAddress": "00:11:22:33:44:55", "EscrowBag": b"\x00" * 32,
        }


class Device:
    def __init__(self, sim, entry):
        self.sim = sim
        self.udid = entry["udid"]
        self.root = os.path.realpath(entry["root"])
        self.config = dict(entry)
        self.device_id = None
        self.connections = set()
        self.started_ports = []
        self.requests = {"lockdown": 0, "afc": 0}
        self.stats = {"afc_requests": 0, "afc_bytes": 0, "afc_connections": 0, "writes": 0,
                      "pair_requests": 0}
        self.link_free_at = 0.0
        self.pair_record = None
        self.pending_answers = 0
        if self.config.get("state", "trusted") == "trusted" and self.config.get("paired", True):
            self.pair_record = sim.certs.pair_record("HOST-" + self.udid, sim.buid)

    def get(self, key, default=None):
        return self.config.get(key, default)

    def global_values(self, paired):
        values = {
            "DeviceName": self.get("name", "Simulated iPhone"),
            "DeviceClass": self.get("device_class", "iPhone"),
            "ProductType": self.get("product_type", "iPhone14,2"),
            "ProductVersion": self.get("product_version", "17.5.1"),
            "UniqueDeviceID": self.udid,
            "DevicePublicKey": self.sim.certs.public_key,
            "WiFiAddress": "00:11:22:33:44:55",
        }
        if paired:
            values.update({
                "SerialNumber": self.get("serial", "SIM" + self.udid[-8:]),
                "BuildVersion": "21F90",
                "PasswordProtected": self.get("state", "trusted") == "locked",
            })
        return values

    def disk_usage(self):
        return {
            "TotalDiskCapacity": self.get("capacity", 128000000000),
            "AmountDataAvailable": self.get("available", 61234567890),
            "TotalDataAvailable": self.get("available", 61234567890),
        }

    def count_request(self, service):
        """Counts a request; unplugs the device when it is the configured one."""
        with self.sim.lock:
            self.requests[service] = self.requests.get(service, 0) + 1
            vanish = (self.get("vanish_service") == service
                      and self.requests[service] == self.get("vanish_at"))
        if vanish:
            self.sim.note("vanish %s at %s request %d" % (self.udid, service, self.get("vanish_at")))
            self.sim.unplug(self)
            raise Gone()
        latency = self.get("latency_ms", 0)
        if latency:
            time.sleep(latency / 1000.0)

    def send(self, sock, data):
        """Sends over the device's link: its bandwidth is shared by all its connections."""
        rate = self.get("bandwidth", 0)
        if not rate:
            sock.sendall(data)
            return
        view = memoryview(data)
        for start in range(0, len(view), PACE_SLICE):
            piece = view[start:start + PACE_SLICE]
            with self.sim.lock:
                # A late wake-up does not cost the link its time: the slack
                # absorbs it, as a link's queue would.
                begin = max(time.monotonic() - LINK_SLACK, self.link_free_at)
                self.link_free_at = begin + len(piece) / float(rate)
                until = self.link_free_at
            delay = until - time.monotonic()
            if delay > 0:
                time.sleep(delay)
            sock.sendall(piece)

    def resolve(self, afc_path):
        """The local path of an AFC path, kept inside the media folder (None if it leaves)."""
        relative = afc_path.lstrip("/")
        local = os.path.normpath(os.path.join(self.root, relative))
        if local != self.root and not local.startswith(self.root + os.sep):
            return None
        return local


def attached_message(device):
    return {
        "MessageType": "Attached", "DeviceID": device.device_id,
        "Properties": {
            "ConnectionType": "USB", "DeviceID": device.device_id, "LocationID": 0,
            "ProductID": 0x12A8, "SerialNumber": device.udid, "ConnectionSpeed": 480000000,
        },
    }


def recv_exact(sock, length):
    chunks = []
    while length > 0:
        data = sock.recv(min(length, 1 << 20))
        if not data:
            raise Gone()
        chunks.append(data)
        length -= len(data)
    return b"".join(chunks)


class MuxClient:
    """One connection to usbmuxd: requests until a Connect turns it into a tunnel."""

    def __init__(self, sim, sock):
        self.sim = sim
        self.sock = sock
        self.send_lock = threading.Lock()

    def reply(self, tag, message):
        body = plistlib.dumps(message, fmt=plistlib.FMT_XML)
        with self.send_lock:
            self.sock.sendall(struct.pack("<IIII", 16 + len(body), 1, 8, tag) + body)

    def notify(self, message):
        try:
            self.reply(0, message)
        except OSError:
            pass

    def run(self):
        try:
            while True:
                length, _version, _type, tag = struct.unpack("<IIII", recv_exact(self.sock, 16))
                if length < 16 or length > (1 << 20):
                    return
                request = plistlib.loads(recv_exact(self.sock, length - 16))
                if not self.answer(tag, request):
                    return
        except (Gone, OSError, ValueError, plistlib.InvalidFileException):
            pass
        finally:
            with self.sim.lock:
                if self in self.sim.listeners:
                    self.sim.listeners.remove(self)
            self.sock.close()

    def result(self, tag, number):
        self.reply(tag, {"MessageType": "Result", "Number": number})

    def answer(self, tag, request):
        kind = request.get("MessageType")
        if kind == "ListDevices":
            self.reply(tag, {"DeviceList": [attached_message(d) for d in self.sim.plugged()]})
        elif kind == "Listen":
            self.result(tag, RESULT_OK)
            with self.sim.lock:
                self.sim.listeners.append(self)
            for device in self.sim.plugged():
                self.notify(attached_message(device))
        elif kind == "ReadBUID":
            self.reply(tag, {"BUID": self.sim.buid})
        elif kind == "ReadPairRecord":
            device = self.sim.devices.get(request.get("PairRecordID"))
            if device is None or device.pair_record is None:
                self.result(tag, RESULT_BADDEV)
            else:
                data = plistlib.dumps(device.pair_record, fmt=plistlib.FMT_XML)
                self.reply(tag, {"PairRecordData": data})
        elif kind == "SavePairRecord":
            device = self.sim.devices.get(request.get("PairRecordID"))
            data = request.get("PairRecordData")
            if device is None or not isinstance(data, bytes):
                self.result(tag, RESULT_BADDEV)
            else:
                device.pair_record = plistlib.loads(data)
                self.result(tag, RESULT_OK)
        elif kind == "DeletePairRecord":
            device = self.sim.devices.get(request.get("PairRecordID"))
            if device is not None:
                device.pair_record = None
            self.result(tag, RESULT_OK)
        elif kind == "Connect":
            return self.connect(tag, request)
        else:
            self.result(tag, RESULT_BADDEV)
        return True

    def connect(self, tag, request):
        device = self.sim.by_id(request.get("DeviceID"))
        port = request.get("PortNumber", 0)
        port = ((port & 0xFF) << 8) | ((port >> 8) & 0xFF)
        if device is None:
            self.result(tag, RESULT_CONNREFUSED)
            return True
        if port == LOCKDOWN_PORT:
            service = Lockdown(device, self.sock)
        elif port in device.started_ports:
            service = Afc(device, self.sock)
        else:
            self.result(tag, RESULT_CONNREFUSED)
            return True
        with self.sim.lock:
            if device.device_id is None:
                service = None
            else:
                device.connections.add(self.sock)
        if service is None:
            self.result(tag, RESULT_CONNREFUSED)
            return True
        self.result(tag, RESULT_OK)
        try:
            service.run()
        finally:
            with self.sim.lock:
                device.connections.discard(self.sock)
        return False


class Channel:
    """A tunnel's byte stream, in plain text or, during a session, through TLS."""

    def __init__(self, sock):
        self.sock = sock
        self.pending = b""
        self.tls = None

    def _flush(self):
        out = self.outgoing.read()
        if out:
            self.sock.sendall(out)

    def _feed(self):
        data = self.sock.recv(1 << 16)
        if not data:
            raise Gone()
        self.incoming.write(data)

    def start_tls(self, context):
        self.incoming, self.outgoing = ssl.MemoryBIO(), ssl.MemoryBIO()
        self.tls = context.wrap_bio(self.incoming, self.outgoing, server_side=True)
        if self.pending:
            self.incoming.write(self.pending)
            self.pending = b""
        while True:
            try:
                self.tls.do_handshake()
                break
            except ssl.SSLWantReadError:
                self._flush()
                self._feed()
        self._flush()

    def refuse_tls(self):
        """Reads the client's hello and answers with a fatal protocol_version alert."""
        while len(self.pending) < 5:
            self._recv_plain()
        (length,) = struct.unpack(">H", self.pending[3:5])
        while len(self.pending) < 5 + length:
            self._recv_plain()
        self.pending = b""
        self.sock.sendall(b"\x15\x03\x01\x00\x02\x02\x46")

    def _recv_plain(self):
        data = self.sock.recv(1 << 16)
        if not data:
            raise Gone()
        self.pending += data

    def stop_tls(self):
        """Waits for the client's close; ours is not sent, since the client goes
        on in plain text without reading it."""
        try:
            while True:
                try:
                    if not self.tls.read(1 << 16):
                        break
                except ssl.SSLWantReadError:
                    self._feed()
        except (ssl.SSLZeroReturnError, ssl.SSLError):
            pass
        self.pending = self.incoming.read()
        self.tls = None

    def read(self, length):
        while len(self.pending) < length:
            if self.tls is None:
                data = self.sock.recv(1 << 16)
                if not data:
                    raise Gone()
            else:
                try:
                    data = self.tls.read(1 << 16)
                    if not data:
                        raise Gone()
                except ssl.SSLWantReadError:
                    self._feed()
                    continue
                except (ssl.SSLZeroReturnError, ssl.SSLError):
                    raise Gone()
            self.pending += data
        data, self.pending = self.pending[:length], self.pending[length:]
        return data

    def write(self, data):
        if self.tls is None:
            self.sock.sendall(data)
        else:
            self.tls.write(data)
            self._flush()


class Lockdown:
    def __init__(self, device, sock):
        self.device = device
        self.channel = Channel(sock)
        self.session = False

    def send(self, message):
        body = plistlib.dumps(message, fmt=plistlib.FMT_XML)
        self.channel.write(struct.pack(">I", len(body)) + body)

    def run(self):
        try:
            while True:
                (length,) = struct.unpack(">I", self.channel.read(4))
                if length > (1 << 20):
                    return
                request = plistlib.loads(self.channel.read(length))
                self.device.count_request("lockdown")
                if not self.answer(request):
                    return
        except (Gone, OSError, ValueError, plistlib.InvalidFileException):
            pass

    def error(self, name, error):
        self.send({"Request": name, "Error": error})

    def answer(self, request):
        device = self.device
        name = request.get("Request")
        state = device.get("state", "trusted")
        if name is not None and name == device.get("stall_request"):
            device.sim.note("stall %s lockdown %s" % (device.udid, name))
            while self.channel.sock.recv(1 << 16):
                pass
            raise Gone()
        if name == "QueryType":
            self.send({"Request": name, "Type": "com.apple.mobile.lockdown"})
        elif name == "GetValue":
            domain, key = request.get("Domain"), request.get("Key")
            if domain is None:
                values = device.global_values(self.session)
            elif domain == "com.apple.disk_usage" and self.session:
                values = device.disk_usage()
            else:
                values = {}
            if key is None:
                if not values:
                    self.error(name, "MissingValue")
                else:
                    self.send({"Request": name, "Domain": domain or "", "Value": values})
            elif key in values:
                self.send({"Request": name, "Key": key, "Value": values[key]})
            else:
                self.error(name, "MissingValue")
        elif name in ("Pair", "ValidatePair"):
            with device.sim.lock:
                device.stats["pair_requests"] += 1
                if state == "pending" and device.get("tap_after"):
                    device.pending_answers += 1
                    if device.pending_answers >= device.get("tap_after"):
                        device.config["state"] = \
                            "trusted" if device.get("tap_answer", "trust") == "trust" else "denied"
            if state in PAIRING_ERRORS:
                self.error(name, PAIRING_ERRORS[state])
            else:
                self.send({"Request": name, "EscrowBag": b"\x00" * 32})
        elif name == "StartSession":
            record = device.pair_record
            if state in PAIRING_ERRORS and record is None:
                self.error(name, PAIRING_ERRORS[state])
            elif record is None or request.get("HostID") != record.get("HostID"):
                self.error(name, "InvalidHostID")
            else:
                self.send({"Request": name, "SessionID": "SESSION-" + device.udid,
                           "EnableSessionSSL": True})
                if device.get("refuse_tls", False):
                    self.channel.refuse_tls()
                    device.sim.note("tls-refused %s" % device.udid)
                    return False
                self.channel.start_tls(device.sim.certs.context)
                self.session = True
        elif name == "StopSession":
            self.send({"Request": name})
            if self.session:
                self.channel.stop_tls()
                self.session = False
        elif name == "StartService":
            if not self.session:
                self.error(name, "NoRunningSession")
            elif request.get("Service") != "com.apple.afc":
                self.error(name, "InvalidService")
            else:
                with device.sim.lock:
                    port = AFC_PORT_BASE + len(device.started_ports)
                    device.started_ports.append(port)
                self.send({"Request": name, "Service": "com.apple.afc", "Port": port})
        elif name == "Goodbye":
            self.send({"Request": name})
            return False
        elif name in ("SetValue", "RemoveValue", "EnterRecovery", "Activate", "Deactivate"):
            device.sim.note("write-attempt %s lockdown %s" % (device.udid, name))
            with device.sim.lock:
                device.stats["writes"] += 1
            self.error(name, "SetProhibited")
        else:
            self.error(name or "", "InvalidRequest")
        return True


class OpenFile:
    def __init__(self, path, handle):
        self.path = path
        self.file = handle
        self.size = os.fstat(handle.fileno()).st_size


class Afc:
    def __init__(self, device, sock):
        self.device = device
        self.sock = sock
        self.files = {}
        self.next_handle = 1
        with device.sim.lock:
            device.stats["afc_connections"] += 1

    def run(self):
        try:
            while True:
                magic, entire, this, number, operation = AFC_HEADER.unpack(
                    recv_exact(self.sock, AFC_HEADER.size))
                if magic != AFC_MAGIC or this < AFC_HEADER.size or entire < this \
                        or entire > (64 << 20):
                    return
                body = recv_exact(self.sock, entire - AFC_HEADER.size)
                header_data = body[:this - AFC_HEADER.size]
                self.device.count_request("afc")
                with self.device.sim.lock:
                    self.device.stats["afc_requests"] += 1
                self.answer(number, operation, header_data)
        except (Gone, OSError, struct.error):
            pass
        finally:
            for open_file in self.files.values():
                open_file.file.close()

    def send(self, number, operation, header_data=b"", data=b""):
        this = AFC_HEADER.size + len(header_data)
        packet = AFC_HEADER.pack(AFC_MAGIC, this + len(data), this, number, operation)
        self.device.send(self.sock, packet + header_data + data)

    def status(self, number, code):
        self.send(number, AFC_STATUS, struct.pack("<Q", code))

    def refuse_write(self, number, operation, header_data):
        text = header_data.split(b"\0", 1)[0].decode("utf-8", "replace")
        self.device.sim.note("write-attempt %s afc %s %s" % (
            self.device.udid, AFC_WRITING_OPS.get(operation, hex(operation)), text))
        with self.device.sim.lock:
            self.device.stats["writes"] += 1
        self.status(number, AFC_E_PERM_DENIED)

    def answer(self, number, operation, header_data):
        if operation in AFC_WRITING_OPS:
            self.refuse_write(number, operation, header_data)
        elif operation == AFC_READ_DIR:
            self.read_dir(number, header_data)
        elif operation == AFC_GET_FILE_INFO:
            self.file_info(number, header_data)
        elif operation == AFC_GET_DEVINFO:
            info = {"Model": self.device.get("product_type", "iPhone14,2"),
                    "FSTotalBytes": str(self.device.get("capacity", 128000000000)),
                    "FSFreeBytes": str(self.device.get("available", 61234567890)),
                    "FSBlockSize": "4096"}
            self.send(number, AFC_DATA, data=pairs(info))
        elif operation == AFC_FILE_OPEN:
            self.open(number, header_data)
        elif operation == AFC_FILE_READ:
            handle, length = struct.unpack("<QQ", header_data[:16])
            self.read(number, handle, None, length)
        elif operation == AFC_FILE_READ_OFFSET:
            handle, offset, length = struct.unpack("<QQQ", header_data[:24])
            self.read(number, handle, offset, length)
        elif operation == AFC_FILE_SEEK:
            handle, whence, offset = struct.unpack("<QQq", header_data[:24])
            self.seek(number, handle, whence, offset)
        elif operation == AFC_FILE_TELL:
            (handle,) = struct.unpack("<Q", header_data[:8])
            open_file = self.files.get(handle)
            if open_file is None:
                self.status(number, AFC_E_INVALID_ARG)
            else:
                self.send(number, AFC_FILE_TELL_RES, struct.pack("<Q", open_file.file.tell()))
        elif operation == AFC_FILE_CLOSE:
            (handle,) = struct.unpack("<Q", header_data[:8])
            open_file = self.files.pop(handle, None)
            if open_file is None:
                self.status(number, AFC_E_INVALID_ARG)
            else:
                open_file.file.close()
                self.status(number, AFC_E_SUCCESS)
        else:
            self.status(number, AFC_E_OP_NOT_SUPPORTED)

    def path_of(self, header_data, start=0):
        return header_data[start:].split(b"\0", 1)[0].decode("utf-8", "surrogateescape")

    def read_dir(self, number, header_data):
        local = self.device.resolve(self.path_of(header_data))
        try:
            if local is None:
                raise FileNotFoundError()
            names = [".", ".."] + sorted(os.listdir(local))
        except NotADirectoryError:
            return self.status(number, AFC_E_INVALID_ARG)
        except OSError:
            return self.status(number, AFC_E_OBJECT_NOT_FOUND)
        data = b"".join(n.encode("utf-8", "surrogateescape") + b"\0" for n in names)
        self.send(number, AFC_DATA, data=data)

    def file_info(self, number, header_data):
        local = self.device.resolve(self.path_of(header_data))
        try:
            if local is None:
                raise FileNotFoundError()
            st = os.lstat(local)
        except OSError:
            return self.status(number, AFC_E_OBJECT_NOT_FOUND)
        kinds = [(stat.S_ISREG, "S_IFREG"), (stat.S_ISDIR, "S_IFDIR"), (stat.S_ISLNK, "S_IFLNK"),
                 (stat.S_ISFIFO, "S_IFIFO"), (stat.S_ISSOCK, "S_IFSOCK"),
                 (stat.S_ISCHR, "S_IFCHR"), (stat.S_ISBLK, "S_IFBLK")]
        kind = next((name for test, name in kinds if test(st.st_mode)), "S_IFREG")
        info = {"st_size": str(st.st_size), "st_blocks": str(st.st_blocks),
                "st_nlink": str(st.st_nlink), "st_ifmt": kind,
                "st_mtime": str(st.st_mtime_ns), "st_birthtime": str(st.st_mtime_ns)}
        if kind == "S_IFLNK":
            info["LinkTarget"] = os.readlink(local)
        self.send(number, AFC_DATA, data=pairs(info))

    def open(self, number, header_data):
        (mode,) = struct.unpack("<Q", header_data[:8])
        path = self.path_of(header_data, 8)
        if mode != 1:
            return self.refuse_write(number, 0x05, header_data[8:])
        local = self.device.resolve(path)
        real = os.path.realpath(local) if local else None
        if real is None or not (real == self.device.root
                                or real.startswith(self.device.root + os.sep)):
            return self.status(number, AFC_E_OBJECT_NOT_FOUND)
        try:
            fd = os.open(real, os.O_RDONLY | os.O_NONBLOCK)
        except IsADirectoryError:
            return self.status(number, AFC_E_OBJECT_IS_DIR)
        except OSError:
            return self.status(number, AFC_E_OBJECT_NOT_FOUND)
        handle = self.next_handle
        self.next_handle += 1
        self.files[handle] = OpenFile(path.lstrip("/"), os.fdopen(fd, "rb"))
        self.send(number, AFC_FILE_OPEN_RES, struct.pack("<Q", handle))

    def seek(self, number, handle, whence, offset):
        open_file = self.files.get(handle)
        if open_file is None or whence not in (0, 1, 2):
            return self.status(number, AFC_E_INVALID_ARG)
        base = [0, open_file.file.tell(), open_file.size][whence]
        if base + offset < 0:
            return self.status(number, AFC_E_INVALID_ARG)
        open_file.file.seek(base + offset)
        self.status(number, AFC_E_SUCCESS)

    def read(self, number, handle, offset, length):
        device = self.device
        open_file = self.files.get(handle)
        if open_file is None:
            return self.status(number, AFC_E_INVALID_ARG)
        if offset is not None:
            open_file.file.seek(offset)
        start = open_file.file.tell()
        faulty = open_file.path.startswith(device.get("fault_match", ""))
        fail_at = device.get("fail_read_after") if faulty else None
        if fail_at is not None and start >= fail_at:
            return self.status(number, AFC_E_IO_ERROR)
        if fail_at is not None:
            length = min(length, fail_at - start)
        data = open_file.file.read(min(length, READ_LIMIT))
        with device.sim.lock:
            device.stats["afc_bytes"] += len(data)
        stall_at = device.get("stall_read_after") if faulty else None
        if stall_at is not None and start + len(data) > stall_at:
            # No answer until the device is pulled out.
            device.sim.note("stall %s at %d of %s" % (device.udid, stall_at, open_file.path))
            while device.device_id is not None:
                time.sleep(0.02)
            raise Gone()
        cut_at = device.get("cut_read_after") if faulty else None
        if cut_at is not None and start + len(data) > cut_at:
            # The reply is announced whole, then the link goes mid-way.
            this = AFC_HEADER.size
            packet = AFC_HEADER.pack(AFC_MAGIC, this + len(data), this, number, AFC_DATA)
            device.send(self.sock, packet + data[:max(0, cut_at - start)])
            device.sim.note("cut %s at %d of %s" % (device.udid, cut_at, open_file.path))
            device.sim.unplug(device)
            raise Gone()
        self.send(number, AFC_DATA, data=data)


def pairs(values):
    return b"".join(k.encode() + b"\0" + v.encode() + b"\0" for k, v in values.items())


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--socket", required=True)
    parser.add_argument("--config", required=True)
    parser.add_argument("--log")
    args = parser.parse_args()
    with open(args.config) as f:
        config = json.load(f)
    sim = Simulator(config, args.log)

    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(args.socket)
    server.listen(64)
    print("usbsim ready", flush=True)

    commands = b""
    while True:
        ready, _, _ = select.select([server, 0], [], [])
        if 0 in ready:
            data = os.read(0, 1 << 16)
            if not data:
                break
            commands += data
            while b"\n" in commands:
                line, commands = commands.split(b"\n", 1)
                try:
                    answer = sim.command(line.decode())
                except (ValueError, KeyError, TypeError) as error:
                    answer = {"error": str(error)}
                print(json.dumps(answer), flush=True)
        if server in ready:
            client, _ = server.accept()
            threading.Thread(target=MuxClient(sim, client).run, daemon=True).start()
    server.close()
    os.unlink(args.socket)


if __name__ == "__main__":
    main()
