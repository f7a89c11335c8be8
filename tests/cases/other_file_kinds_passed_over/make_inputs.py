# Beside the regular A.PLI: a FIFO (opening it would block), a link to A.PLI (followed, so a
# regular file), a dangling link and a directory, all matching the pattern.
import os

os.mkfifo("F.PLI")
os.symlink("A.PLI", "L.PLI")
os.symlink("NONE.PLI", "D.PLI")
