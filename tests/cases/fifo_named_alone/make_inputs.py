# Makes F.PLI a FIFO: named alone as the target, it is no regular file and must not be
# opened (which would block).
import os

os.mkfifo('F.PLI')
