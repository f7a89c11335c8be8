# Makes X.ZKT a hard link to the source X.PLI: writing the report there would destroy the
# source.
import os

os.link('X.PLI', 'X.ZKT')
