# Names that tell apart only late, share long beginnings, end early or hold bytes above
# 0x7F: the walk takes them in byte order of their paths.
import os

NAMES = [b"abcdefghij1.pli", b"abcdefghij.pli", b"abcdefgh.pli", b"abcdefg.pli", b"Z.pli",
         b"\xc3\xa9t\xc3\xa9.pli", b"\xe2\x82\xac.pli", b"a b.pli", b"sub.pli", b"sub/x.pli",
         b"abcdefghiz.pli"]

os.mkdir("lib")
os.mkdir("lib/sub")
for i, name in enumerate(NAMES):
    with open(b"lib/" + name, "wb") as f:
        f.write(b"P%d: PROC; END;\n" % i)
