# Writes BIG.PLI: R's heading and 999 distinct calls fill the 1000 records; a repeat of the
# first call still counts, the 1000th distinct call overflows, and what follows is not read.
lines = [" R: PROC;"]
lines += [f"   CALL C{n:04d};" for n in range(1, 1000)]
lines += ["   CALL C0001;", "   CALL C1000;", " Z: PROC;", "   CALL C1001;", "   CALL C1002;"]
with open("BIG.PLI", "w", encoding="ascii", newline="\n") as f:
    f.write("".join(line + "\n" for line in lines))
