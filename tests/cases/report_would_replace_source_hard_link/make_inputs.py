import os

os.link('X.PLI', 'X.ZKT')
