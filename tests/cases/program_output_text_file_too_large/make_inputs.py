# Writes the program of 16 diamonds that the brief-tree case draws: its full tree is the large
# view this case needs.
import os
import runpy

runpy.run_path(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..",
                            "program_view_brief_exponential", "make_inputs.py"))
