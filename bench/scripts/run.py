# Runs one program and writes its CPU time to standard error as "time: <ms>".
import os
import sys
import time

file = sys.argv[1]
sys.path.insert(0, os.path.dirname(os.path.abspath(file)))
with open(file) as f:
    code = compile(f.read(), file, "exec")
start = time.process_time()
exec(code, {"__name__": "__main__"})
sys.stdout.flush()
sys.stderr.write("time: %.3f\n" % ((time.process_time() - start) * 1000))
