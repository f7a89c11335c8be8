# Writes RD.PLI with CR LF line ends, a tab, a line of 100 bytes (two records), a comment
# over three lines and the end-of-file byte 0x1A before a last CALL.
lines = [
    b" R: PROC;",                                  # line 1
    b"\tCALL TABBED;",                             # line 2
    b" Y = 0;".ljust(80) + b"   CALL SPLIT;".ljust(20),  # lines 3 and 4
    b" /* OPENED HERE",                            # line 5
    b"   CALL INCOMMENT;",                         # line 6
    b"    CLOSED */",                              # line 7
    b"   CALL INLINE; /* CALL HIDDEN; */",         # line 8
]
with open("RD.PLI", "wb") as f:
    f.write(b"".join(line + b"\r\n" for line in lines) + b"\x1a   CALL NEVER;\r\n")
