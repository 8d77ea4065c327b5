#!/usr/bin/env python3
"""Writes the seed inputs of link_fuzz into fuzz/corpus/link_fuzz/seed-*.

Each seed is a session as the unit and the technician play it, in the
target's input format (see fuzz/link_fuzz.cpp): a setup byte, then what the
unit sends, with event bytes for the clicks, ticks and the port. Answers are
framed as the unit frames them: CR LF, the line, CR LF. Run it again after
changing the input format; the other files in the folder (inputs the
fuzzer found) are left alone.
"""

import os

LOAD_PBOOK, SAVE_PBOOK, DELETE_ENTRY = b"\x01", b"\x02", b"\x03"
LOAD_SMS, SAVE_SMS, DELETE_SMS = b"\x04", b"\x05", b"\x06"
TICK, PIECE, LOST, RESTORED = b"\x07", b"\x08", b"\x0b", b"\x0c"
MONI, PORT_NUMBER, ENTRY_CLICK, TICKS = b"\x0e", b"\x0f", b"\x10", b"\x11"

NAMES = ["MASTER%d" % i for i in range(1, 9)] + ["TEST%d" % i for i in range(1, 9)] + ["CRED"]


def line(text):
    return b"\r\n" + text.encode("latin-1") + b"\r\n"


OK = line("OK")


def answer(*lines):
    """Information lines and the final result, as one event. A listed
    message (a list: header, then text lines) comes as the unit sends it:
    its text lines follow the header directly."""
    out = b""
    for l in lines:
        if isinstance(l, list):
            out += line(l[0]) + b"".join(t.encode("latin-1") + b"\r\n" for t in l[1:])
        else:
            out += line(l)
    return out + PIECE


def entry(index, number, name):
    kind = 145 if number.startswith("+") else 129
    return '+CPBR: %d,"%s",%d,"%s"' % (index, number, kind, name)


def header(index, status, address):
    return '+CMGL: %d,"%s","%s",,"24/05/01,10:15:00+08"' % (index, status, address)


# Setup 0x00: every entry and recipient holds "+420601001<nnn>" (13 characters),
# every text " Lift <n> ok", Moni checked, port 1.
def number(n):
    return "+42060100%d" % (1000 + n)


START = b"\x00" + b"ATE\r" + answer("OK")  # the handshake, echoed once
CENTRE = answer('+CSCA: "+420602909909",145', "OK")

seeds = {}

seeds["load_pbook"] = (
    START + LOAD_PBOOK
    + answer(entry(1, number(1), "MASTER1"), entry(2, "*22#", "CRED"), entry(3, "5", "IO"),
             entry(4, "+420777123456", "Someone"), "OK")
    + CENTRE)

read_back = [entry(i + 1, number(i + 1), NAMES[i]) for i in range(17)]
seeds["save_pbook"] = (
    START + SAVE_PBOOK + answer("OK")  # the purge
    + b"".join(answer("OK") for _ in range(17))  # 17 entries
    + answer(*read_back, "OK"))

seeds["save_pbook_refused"] = (
    START + SAVE_PBOOK + answer("OK")
    + answer("OK") + answer("+CME ERROR: 20") + answer("ERROR")
    + b"".join(answer("OK") for _ in range(14))
    + answer(*read_back[:1], *read_back[3:], "OK"))

seeds["delete_entry"] = (
    START + LOAD_PBOOK + answer(entry(1, number(1), "MASTER1"), entry(2, number(2), "MASTER2"), "OK")
    + CENTRE + DELETE_ENTRY + b"\x01"  # the second node
    + answer("OK") + answer(entry(1, number(1), "MASTER1"), "OK"))

messages = [
    (1, "REC READ", number(1), " Lift 1 ok"),
    (2, "STO UNSENT", number(2), " Lift 2 ok"),
    (3, "REC UNREAD", "+420777000111", "Call me\r\nsecond line"),
    (7, "STO SENT", number(6), "> not a prompt"),
]
listing = []
for index, status, address, text in messages:
    listing.append([header(index, status, address)] + text.split("\r\n"))

seeds["load_sms"] = START + LOAD_SMS + answer(*listing, "OK")

write_phase = b""
for slot in range(1, 7):
    write_phase += b"\r\n> " + PIECE + answer("+CMGW: %d" % slot, "OK")
listed = []
for slot in range(1, 7):
    listed.append([header(slot, "STO UNSENT", number(slot)), " Lift %d ok" % slot])
seeds["save_sms"] = (
    START + SAVE_SMS + b"".join(answer("OK") for _ in range(6)) + write_phase
    + answer(*listed, "OK"))

seeds["save_sms_refused"] = (
    START + SAVE_SMS + answer("OK") + answer("+CMS ERROR: 321") + b"".join(answer("OK") for _ in range(4))
    + b"\r\n> " + PIECE + answer("+CMS ERROR: 322")
    + b"\r\n> " + PIECE + answer("+CMGW: 5", "OK")
    + answer("ERROR") + answer("ERROR") + answer("ERROR") + answer("ERROR")
    + answer([header(5, "STO UNSENT", number(2)), " Lift 2 ok"], "OK"))

seeds["delete_sms"] = START + DELETE_SMS + b"".join(answer("OK") for _ in range(6))

seeds["supervision"] = (
    START + TICKS + b"\x0f" + TICKS + b"\x0f"  # the bar runs down, buttons grey, AT+CREG?
    + answer("+CREG: 0,1", "OK") + answer('+COPS: 0,0,"Kestrune Net"', "OK")
    + answer('+CAMM: "000000"', "OK") + TICK + answer("+CREG: 0,5", "OK")
    + answer("+CSQ: 21,99", "OK")
    + MONI + answer("+CSQ: 9,99") + answer("+CSQ: 31,99") + answer("+CSQ: 99,99")
    + answer('+COPS: 0,0,"A very long operator name"', "OK")
    + b"AT+CSQ\r" + PIECE  # an echoed command
    + answer("+CREG: 0,2") + answer("+CREG: 1,1") + answer("OK ") + answer("ok"))

seeds["pieces"] = (
    START + LOAD_PBOOK + b"\r\n+CP" + PIECE + b'BR: 1,"+420' + PIECE + b'601",129,"MAS'
    + PIECE + b'TER1"\r' + PIECE + b"\n\r\nO" + PIECE + b"K\r\n" + PIECE
    + b"\r\n+CSCA: \"+42" + PIECE + b"0602909909\",145\r\n\r\nOK\r\n")

seeds["lost_mid_sequence"] = (
    START + SAVE_PBOOK + answer("OK") + answer("OK") + answer("OK") + LOST + TICK
    + SAVE_PBOOK + b"+CPBR" + RESTORED + answer("OK") + SAVE_SMS + answer("OK") + answer("OK")
    + LOST + RESTORED + answer("OK") + DELETE_SMS + answer("OK"))

seeds["port_zero"] = (
    b"\x40" + answer("OK") + LOAD_PBOOK + PORT_NUMBER + LOAD_PBOOK + answer("OK")
    + PORT_NUMBER + SAVE_PBOOK + answer("OK") + answer("OK") + PORT_NUMBER
    + b"".join(answer("OK") for _ in range(16)) + answer("+CREG: 0,1") + TICKS + b"\x0f")

seeds["unsendable_values"] = (
    b"\x0a" + answer("OK") + SAVE_PBOOK + b"".join(answer("OK") for _ in range(19))
    + SAVE_SMS + b"".join(answer("OK") for _ in range(6))
    + b"".join(b"\r\n> " + PIECE + answer("+CMGW: %d" % s, "OK") for s in range(1, 7))
    + answer("OK") + ENTRY_CLICK)

seeds["garbage"] = (
    START + b"\xff\xfe\x00\x09\x1a\x1b" + PIECE + b"x" * 5000 + b"\r" + PIECE
    + LOAD_SMS + answer([header(2147483647, "REC READ", "1"), "t"], [header(-5, "x", "y"), ""], "OK")
    + LOAD_PBOOK + answer("+CPBR: 99999999999,\"1\",129,\"MASTER1\"", "+CPBR", "OK")
    + answer("+CMGW: 2147483647", "+CSQ: 2147483648,99", "+CSQ: -1,99", "+CSCA: \"", "OK"))

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), "corpus", "link_fuzz")
os.makedirs(folder, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(folder, "seed-" + name), "wb") as f:
        f.write(data)
print("%d seeds in %s" % (len(seeds), folder))
