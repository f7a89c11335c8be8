# Writes a program of 16 diamonds: p00 calls a00 and b00, both of which call p01, and so on
# down to p16. Its full call tree has more than 2^17 lines; the brief one four a diamond.
lines = ["main: proc options(main);", "   call p00;", "end main;"]
for i in range(16):
    lines += [f"p{i:02}: proc;", f"   call a{i:02};", f"   call b{i:02};", "end;",
              f"a{i:02}: proc;", f"   call p{i + 1:02};", "end;",
              f"b{i:02}: proc;", f"   call p{i + 1:02};", "end;"]
lines += ["p16: proc;", "   call db_read;", "end;"]
with open("diamonds.pli", "w") as f:
    f.write("\n".join(lines) + "\n")
