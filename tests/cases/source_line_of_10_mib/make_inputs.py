# Writes BIG.PLI: one line of 10 MiB (131072 records of 80 bytes), then one more line, whose
# CALL must still be read.
with open("BIG.PLI", "wb") as f:
    f.write(b" CALL SUB;".ljust(80) * (10 * 1024 * 1024 // 80) + b"\n CALL LAST;\n")
