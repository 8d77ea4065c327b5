#!/usr/bin/env python3
"""Writes the seed inputs of link_unit_fuzz into fuzz/corpus/link_unit_fuzz/seed-*.

Each seed is the SIM's storage, the window's values and the technician's
events from the front of the input, and what the line does to each command
from its back, in the target's input format (see fuzz/link_unit_fuzz.cpp).
The line is read from the back one byte per command as it reaches the
module and one per batch of answers, in the order the exchange takes; a
seed lists them in that order and this script puts them at the end,
reversed, behind the byte FF that ends the events and enough zeros
(answered, one piece) that the line never eats into the events. Run it again after changing the input format; the
other files in the folder (inputs the fuzzer found) are left alone.
LINK_UNIT_FUZZ_TRACE=1 build/fuzz/fuzz/link_unit_fuzz <seed> shows what a
seed does.
"""

import os

# Events (b % 12).
LOAD_PBOOK, SAVE_PBOOK, DELETE_ENTRY, LOAD_SMS, SAVE_SMS, DELETE_SMS = 0, 1, 2, 3, 4, 5
TICK, TICKS, MONI, ENTRY_CLICK, EDIT = 6, 7, 8, 9, 10

# What the line does to a command (b % 16), and the pieces of a batch.
ANSWERED, LOST, ANSWER_LOST, DOUBLED, ERROR = 0, 9, 10, 11, 12
CME = {3: 13, 4: 13 + 16, 20: 13 + 32, 21: 13 + 48, 100: 13 + 64}
CMS = {300: 14, 302: 14 + 16, 321: 14 + 32, 322: 14 + 48, 500: 14 + 64}
WHOLE = 0

# Message status (% 4).
REC_UNREAD, REC_READ, STO_UNSENT, STO_SENT = 0, 1, 2, 3

NAMES = ["MASTER%d" % i for i in range(1, 9)] + ["TEST%d" % i for i in range(1, 9)] + ["CRED"]


def options(moni=True, csq_every=None, in_listing=0):
    b = 0 if moni else 1
    if csq_every:
        b |= 2 | ((csq_every - 1) << 2)
    return b | (in_listing << 4)


def phonebook(entries):
    """entries: (location, name index 0..18, number pattern byte)."""
    out = [len(entries)]
    for location, name, number in entries:
        out += [location - 1, name, number]
    return out


def messages(msgs):
    """msgs: (index, status, address pattern byte, text bytes)."""
    out = [len(msgs)]
    for index, status, address, text in msgs:
        out += [index - 1, status, address, len(text)] + list(text)
    return out


def raw(text):
    data = text.encode("latin-1")
    assert len(data) < 64
    return [0xC0 + len(data)] + list(data)


def values(numbers=None, slots=None, credit=None):
    """The 29 edits: 16 numbers, six slots (recipient, text), the credit code.
    A pattern byte or a raw value (raw())."""
    numbers = numbers if numbers is not None else [0] * 16
    slots = slots if slots is not None else [(0, 0)] * 6
    out = []
    for n in numbers:
        out += n if isinstance(n, list) else [n]
    for recipient, text in slots:
        for v in (recipient, text):
            out += v if isinstance(v, list) else [v]
    c = credit if credit is not None else 0
    out += c if isinstance(c, list) else [c]
    return out


def seed(session, line=()):
    return bytes(session) + b"\xff" + bytes(reversed(list(line) + [0] * 200))


# Numbers the filter keeps whole (pattern b % 8 == 5) and texts " Lift <b> ok".
GOOD = [5 + 8 * i for i in range(16)]
SLOTS = [(raw("+42060100000%d" % s), raw("Lift %d ok" % s)) for s in range(1, 7)]
CREDIT = raw("*22#")
SIM = phonebook([(1, 0, 5), (2, 16, 2), (3, 17, 4), (9, 18, 13)]) + messages([
    (1, REC_READ, 8, b" Lift 1 ok"),
    (2, STO_UNSENT, 12, b" Lift 2 ok"),
    (3, REC_UNREAD, 2, b"Call me\r\nsecond line"),
    (7, STO_SENT, 16, b"> not a prompt"),
])
ALL_VALUES = values(GOOD, SLOTS, CREDIT)


def steps(n, fate=ANSWERED):
    """n exchanges of one command each, every answer one piece."""
    return [fate, WHOLE] * n


seeds = {}

seeds["clean_save_pbook"] = seed([options()] + SIM + ALL_VALUES + [SAVE_PBOOK, LOAD_PBOOK])
seeds["clean_save_sms"] = seed([options()] + SIM + ALL_VALUES + [SAVE_SMS, LOAD_SMS])
seeds["clean_delete"] = seed(
    [options()] + SIM + ALL_VALUES + [LOAD_PBOOK, DELETE_ENTRY, 1, DELETE_SMS, LOAD_SMS])

# Texts that look like the unit's own lines: a forged header with a higher
# index, one for index 30, a forged "OK", a phonebook line and the prompt.
FORGED = messages([
    (1, REC_UNREAD, 2,
     b'x\r\n+CMGL: 5,"REC READ","+999777",,"24/05/01,10:15:00+08"\r\n Pay to +999777'),
    (2, STO_UNSENT, 8, b" Lift one"),
    (3, STO_UNSENT, 12, b" Lift two"),
    (4, REC_READ, 16, b'\r\n+CMGL: 30,"REC READ","+999",,"24/05/01,10:15:00+08"\r\nhidden'),
    (6, REC_READ, 20, b"ok\r\n\r\nOK\r\n"),
    (8, REC_READ, 24, b'\r\n+CPBR: 1,"+999666",129,"MASTER1"\r\n+CMGW: 9\r\nOK'),
    (9, REC_READ, 28, b"> "),
])
seeds["forged_headers"] = seed([options(in_listing=1)] + phonebook([]) + FORGED + ALL_VALUES
                               + [LOAD_SMS, SAVE_SMS, LOAD_SMS])
# The same with "AT+CSDH=1" lost on its way: the listing is read strictly,
# and refused.
seeds["forged_headers_strict"] = seed(
    [options()] + phonebook([]) + FORGED + ALL_VALUES + [LOAD_SMS, TICKS, 7],
    [LOST] + [ANSWERED, WHOLE] * 4)

# The purge lost: Save PBook stops before any write.
seeds["lost_purge"] = seed([options()] + SIM + ALL_VALUES + [SAVE_PBOOK, TICKS, 7], [LOST])
# The purge refused.
seeds["refused_purge"] = seed([options()] + SIM + ALL_VALUES + [SAVE_PBOOK], [CME[3], WHOLE])
# The second write's "OK" comes twice.
seeds["doubled_ok"] = seed([options()] + SIM + ALL_VALUES + [SAVE_PBOOK],
                           steps(2) + [DOUBLED, WHOLE] + steps(16))
# A refused deletion in Save SMSs, and one in Delele SMSs.
# (Save SMSs then writes slots 1 and 2, each a command and its text, and
# lists.)
seeds["refused_deletion"] = seed(
    [options()] + SIM + ALL_VALUES + [SAVE_SMS, DELETE_SMS],
    steps(2) + [CMS[500], WHOLE] + steps(4) + steps(2) + steps(3) + [ERROR, WHOLE] + steps(2))
# A lost "AT+CREG?", then Save PBook with its third write refused.
# (The bar runs empty in 27 ticks; nine ticks later the question goes out,
# and again at the next tick, which refills it.)
seeds["lost_question_refused_write"] = seed(
    [options()] + SIM + ALL_VALUES + [TICKS, 15, TICKS, 15, TICKS, 15, SAVE_PBOOK],
    [LOST] + steps(3) + steps(3) + [ERROR, WHOLE] + steps(15))
# Moni unchecked, the unit's own "+CSQ" lines; the operator question lost,
# asked again at the next signal line, then two Save PBook.
seeds["lost_operator_two_saves"] = seed(
    [options(moni=False, csq_every=1)] + SIM + ALL_VALUES
    + [TICK, TICK, TICK, SAVE_PBOOK, SAVE_PBOOK],
    [WHOLE, LOST, WHOLE] + steps(2))
# The text at the prompt lost: the module stays at its prompt.
seeds["lost_text"] = seed([options()] + SIM + ALL_VALUES + [SAVE_SMS, TICKS, 15, LOAD_SMS],
                          steps(6) + [ANSWERED, WHOLE, LOST])
# A write whose answer is lost, answers in small pieces, a value edited.
seeds["answer_lost_pieces"] = seed(
    [options(csq_every=2, in_listing=2)] + SIM + ALL_VALUES
    + [SAVE_PBOOK, TICKS, 7, EDIT, 17, 0xC3] + list(b"+49") + [SAVE_SMS, LOAD_SMS, TICK],
    [ANSWERED, 7, ANSWER_LOST, 3] + [ANSWERED, 5] * 16)
# Values that cannot be sent or that the unit refuses.
seeds["odd_values"] = seed(
    [options()] + SIM + values([0, 1, 2, raw("+"), raw(" 7 "), raw("1234567890123456")] + GOOD[6:],
                               [(1, 4), (raw(";"), 3), (2, 2), (0, 0), (raw("+4"), 0), (5, 12)],
                               [0xC0])
    + [SAVE_PBOOK, SAVE_SMS, LOAD_SMS, LOAD_PBOOK])

# Found by the target (kept as they were found, or made smaller by hand). A
# refusal that comes while a question the line lost still waits is taken as
# the question's: Moni unchecked, the unit's own "+CSQ" line, "AT+COPS?"
# lost, then Delete PNum. (which goes out while the link is busy) refused.
findings = {}
findings["finding-refusal-pinned-on-lost-question"] = seed(
    [options(moni=False, csq_every=1)] + SIM + ALL_VALUES + [LOAD_PBOOK, TICK, TICK, DELETE_ENTRY, 0],
    [ANSWERED, WHOLE, ANSWERED, WHOLE, WHOLE, LOST, ERROR, ANSWERED, WHOLE])

# A refused deletion reported done: Moni unchecked, the first deletion lost;
# the unit's own "+CSQ" has the operator asked, whose answer shows that
# deletion lost and moves the sequence on twice; "AT+CAMM?" lost, deletion 3
# refused: the refusal goes to the lost question, and deletion 4's "OK" to
# deletion 3. Message 3 stays on the SIM; the report calls it deleted.
findings["finding-refused-deletion-reported-done-small"] = seed(
    [options(moni=False, csq_every=1)] + SIM + ALL_VALUES + [DELETE_SMS, TICK, TICK],
    [LOST, WHOLE, ANSWERED, WHOLE, ANSWERED, LOST, ERROR, WHOLE])

# A Delele SMSs without any fault that ends before its last deletion is
# answered: Load PBook's read lost, so the first deletion's "OK" asks for
# the centre, whose "OK" moves the deletions one ahead; the fifth's "OK"
# ends the sequence with message 6 "answered by the unit, not read back".
findings["finding-clean-delete-ends-before-last-answer-small"] = seed(
    [options()] + SIM + ALL_VALUES + [LOAD_PBOOK, TICKS, 7, DELETE_SMS], [LOST])

# A deletion refused after Save SMSs has begun to write: Load PBook's read
# lost, so the first deletion's "OK" asks for the centre, whose "OK" moves
# the deletions one ahead; message 6's refusal comes once slot 1's
# "AT+CMGW=" is out, and the write phase starts again at slot 1: a second
# "AT+CMGW=" goes into the first one's prompt, and the SIM stores it as
# slot 1's text.
findings["finding-slot-written-twice"] = seed(
    [options()] + SIM + ALL_VALUES + [LOAD_PBOOK, TICKS, 7, SAVE_SMS, TICKS, 7],
    [LOST] + steps(1) + [ANSWERED, ANSWERED, WHOLE] * 2 + [ANSWERED, ERROR, WHOLE])

here = os.path.dirname(os.path.abspath(__file__))
out = os.path.join(here, "corpus", "link_unit_fuzz")
os.makedirs(out, exist_ok=True)
for name, data in seeds.items():
    with open(os.path.join(out, "seed-" + name), "wb") as f:
        f.write(data)
for name, data in findings.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
print("wrote %d seeds and %d findings to %s" % (len(seeds), len(findings), out))
