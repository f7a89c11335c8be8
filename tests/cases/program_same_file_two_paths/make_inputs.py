# Second names of files: src/b.pli is src/a.pli, and other/x.pli is src/c.pli; each file is
# taken once, under the path that reaches it first.
import os

os.link("src/a.pli", "src/b.pli")
os.mkdir("other")
os.link("src/c.pli", "other/x.pli")
