# Makes the empty directory, which a checkout cannot hold. Beside it, sd holds files whose
# names only end in "pli" or hold ".pli" within them.
import os

os.mkdir("empty")
