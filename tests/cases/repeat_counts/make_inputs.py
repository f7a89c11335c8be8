# Writes R.PLI: procedure R calls each callee as many times as its name says plus one
# (C0 once, C1 twice, ..., C150 151 times), so the further calls are 0, 1, 9, 10, 99, 100, 150.
counts = [0, 1, 9, 10, 99, 100, 150]
lines = [" R: PROC;"]
for n in counts:
    lines += [f"   CALL C{n};"] * (n + 1)
with open("R.PLI", "w", encoding="ascii", newline="\n") as f:
    f.write("".join(line + "\n" for line in lines))
