#!/usr/bin/env python3
"""Malformed SIP and RTP sent at the IP board's network side on 127.0.0.1.

usage: hostile_sender.py SIP_PORT RTP_PORT

Prints one line per SIP case, "<case> <status of the first reply other than 100,
or none>", then "rtp <packets sent>". The RTP cases go to a call's media port
from a foreign address and SSRC, so none of them may reach the call.
"""
import random
import socket
import struct
import sys

HOST = "127.0.0.1"


PORT = 0  # this sender's port, for Via and Contact


def request(method, user="1", call_id=None, headers=(), body=b"", content_length=None):
    call_id = call_id or "%08x@hostile" % random.getrandbits(32)
    lines = [
        "%s sip:%s@%s SIP/2.0" % (method, user, HOST),
        "Via: SIP/2.0/UDP %s:%d;branch=z9hG4bK%08x" % (HOST, PORT, random.getrandbits(32)),
        "From: <sip:hostile@%s>;tag=%08x" % (HOST, random.getrandbits(32)),
        "To: <sip:%s@%s>" % (user, HOST),
        "Call-ID: %s" % call_id,
        "CSeq: 1 %s" % method,
        "Max-Forwards: 70",
        "Contact: <sip:hostile@%s:%d>" % (HOST, PORT),
    ]
    lines += list(headers)
    length = len(body) if content_length is None else content_length
    if body:
        lines.append("Content-Type: application/sdp")
    lines.append("Content-Length: %d" % length)
    return ("\r\n".join(lines) + "\r\n\r\n").encode() + body


def sdp(formats, rtpmap):
    return ("v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\ns=-\r\nc=IN IP4 127.0.0.1\r\nt=0 0\r\n"
            "m=audio 9 RTP/AVP %s\r\n%s" % (formats, rtpmap)).encode()


LONG = "x" * 1000
ANSWERED = {"static-pcmu-without-rtpmap", "no-common-codec", "unknown-dialog-bye", "unknown-dialog-info", "long-values", "options",
            "unknown-method"}

def sip_cases():
  return [
    ("garbage", bytes(random.getrandbits(8) for _ in range(300))),
    ("empty-lines", b"\r\n\r\n\r\n"),
    ("truncated", request("INVITE", body=sdp("0", ""))[:60]),
    ("doubled-headers", request("INVITE", headers=["Call-ID: a", "Call-ID: b", "CSeq: 2 INVITE",
                                                    "From: <sip:a@b>;tag=1"], body=sdp("0", ""))),
    ("long-content-length", request("INVITE", body=sdp("0", ""), content_length=100000)),
    ("short-content-length", request("INVITE", body=sdp("0", ""), content_length=3)),
    ("negative-content-length", request("OPTIONS", content_length=-5)),
    ("broken-sdp", request("INVITE", body=b"v=0\r\nm=audio banana RTP/AVP\r\nc=IN IP9 ::::\r\n")),
    ("no-common-codec", request("INVITE", body=sdp("9 18", "a=rtpmap:9 G722/8000\r\na=rtpmap:18 G729/8000\r\n"))),
    ("unknown-dialog-bye", request("BYE", call_id="nobody@nowhere")),
    ("unknown-dialog-info", request("INFO", call_id="nobody@nowhere")),
    ("long-values", request("INVITE", user=LONG,
                            headers=["User-to-User: " + "41" * 600 + ";encoding=hex"],
                            body=sdp("0", "a=rtpmap:0 PCMU/8000\r\n")).replace(b"<sip:hostile@",
                                                       ('"%s" <sip:%s@' % (LONG, LONG)).encode(), 1)),
    ("long-header", request("OPTIONS", headers=["X-Long: " + "y" * 3000])),
    ("options", request("OPTIONS")),
    ("static-pcmu-without-rtpmap", request("INVITE", body=sdp("0 101", "a=rtpmap:101 telephone-event/8000\r\n"))),
    ("unknown-method", request("SUBSCRIBE")),
  ]


def rtp(version=2, cc=0, ext=False, pt=0, ssrc=0x12345678, payload=b"\xff" * 160, ext_words=0):
    first = (version << 6) | (0x10 if ext else 0) | cc
    header = struct.pack("!BBHII", first, pt, random.getrandbits(16), random.getrandbits(32), ssrc)
    if ext:
        header += struct.pack("!HH", 0xBEDE, ext_words)
    return header + payload


RTP_CASES = [
    b"",
    b"\x80",
    b"\x80\x00\x00\x01",
    rtp(version=1),
    rtp(version=3),
    rtp(cc=15, payload=b"\x00" * 8),
    rtp(ext=True, ext_words=5000, payload=b""),
    rtp(pt=77),
    rtp(pt=101, payload=b"\x05"),
    rtp(pt=101, payload=b"\xff\x80\xff\xff"),
    rtp(ssrc=0xDEADBEEF),
    rtp(payload=b"\x00" * 1400),
]


def main():
    sip_port, rtp_port = int(sys.argv[1]), int(sys.argv[2])
    global PORT
    sock = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
    sock.bind((HOST, 0))
    PORT = sock.getsockname()[1]
    for name, packet in sip_cases():
        # Cases that must be answered get a generous bound; the others a short one,
        # as their answer (if any) is not checked.
        sock.settimeout(10.0 if name in ANSWERED else 0.3)
        sock.sendto(packet, (HOST, sip_port))
        status = "none"
        try:
            while True:
                reply, _ = sock.recvfrom(65536)
                first = reply.split(b"\r\n", 1)[0].split()
                if len(first) >= 2 and first[0] == b"SIP/2.0":
                    status = first[1].decode()
                    if status != "100":
                        break
        except socket.timeout:
            pass
        print(name, status, flush=True)
    sent = 0
    for packet in RTP_CASES:
        sock.sendto(packet, (HOST, rtp_port))
        sent += 1
    # A bounded flood of well-formed packets from the wrong source.
    for _ in range(2000):
        sock.sendto(rtp(), (HOST, rtp_port))
        sent += 1
    print("rtp", sent, flush=True)


if __name__ == "__main__":
    main()
