import os

os.mkfifo('F.PLI')
