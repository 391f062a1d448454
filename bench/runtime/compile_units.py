#!/usr/bin/env python3
"""Large units of several shapes for the runner's compile memory.

    compile_units.py write DIR [ROUTINES]     writes DIR/SHAPE.{mrv,pas,bas}: a unit of ROUTINES
                                              (10,000) routines of 140 to 340 bytes each, and
                                              DIR/empty.{mrv,pas,bas}
    compile_units.py measure DIR [ROUTINES]   writes them, then runs each through
                                              `vdrun --runtime` and `bench_runtime compilefile`
                                              (bare and runtime) and prints a table: MB of
                                              text, the runner's peak RSS (MB) and bytes a
                                              source byte above the runner's idle peak (the
                                              empty unit of the dialect), and the bytes a
                                              source byte the compile adds in a bare scripter
                                              and through the runtime in one process
                                              (the build: VD_BINARY_DIR, else build/)

The shapes, each a plain unit (no class) whose main block calls the last routine:
  plain     a few locals, two loops, an if, calls of the library
  locals    fourteen locals, each assigned once
  strings   string literals joined and measured
  nested    ifs and loops nested four deep
  calls     each routine calls the eight before it
  longids   identifiers of 30 characters and more
  shortids  one-letter names, four statements a line (the densest: CompileMemoryTest's shape)
  comments  most of each routine is comment
  globals   500 globals declared at the top, each routine using four of them
"""

import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
BUILD = os.environ.get("VD_BINARY_DIR", os.path.join(ROOT, "build"))
VDRUN = os.path.join(BUILD, "tools/vdrun/vdrun")
BENCH = os.path.join(BUILD, "bench/runtime/bench_runtime")

DIALECTS = ("mrv", "pas", "bas")


# Each shape gives, for a dialect and routine k, the routine's text.

def body_plain(d, k):
    if d == "mrv":
        return (f"function R{k}(a, b)\nvar i, s, t;\n{{\n  s = a + b * {k} - (a div 2);\n"
                f"  if (a > b) {{ s = s - 1; }} else {{ s = s + 1; }}\n"
                f"  for i = 0 to 10 {{ s = s + i * 2; }}\n  while (i < 20) {{ i = i + 1; }}\n"
                f"  t = 'text ' + IntToStr(s);\n"
                f"  Result = s + Length('line ' + IntToStr(i)) + Length(t);\n}}\n")
    if d == "pas":
        return (f"function R{k}(a, b);\nvar i, s, t;\nbegin\n  s := a + b * {k} - (a div 2);\n"
                f"  if a > b then s := s - 1 else s := s + 1;\n"
                f"  for i := 0 to 10 do s := s + i * 2;\n  while i < 20 do i := i + 1;\n"
                f"  t := 'text ' + IntToStr(s);\n"
                f"  Result := s + Length('line ' + IntToStr(i)) + Length(t);\nend;\n")
    return (f"Function R{k}(a, b)\n  Dim i, s, t\n  s = a + b * {k} - (a Mod 2)\n"
            f"  If a > b Then\n    s = s - 1\n  Else\n    s = s + 1\n  End If\n"
            f"  For i = 0 To 10\n    s = s + i * 2\n  Next\n  Do While i < 20\n    i = i + 1\n  Loop\n"
            f"  t = \"text \" & IntToStr(s)\n"
            f"  R{k} = s + Length(\"line \" & IntToStr(i)) + Length(t)\nEnd Function\n")


def body_locals(d, k):
    n = 14
    names = [f"v{j}" for j in range(n)]
    if d == "mrv":
        s = f"function R{k}(a, b)\nvar {', '.join(names)};\n{{\n"
        s += "".join(f"  v{j} = a + {j};\n" for j in range(n))
        return s + "  Result = v0 + v13;\n}\n"
    if d == "pas":
        s = f"function R{k}(a, b);\nvar {', '.join(names)};\nbegin\n"
        s += "".join(f"  v{j} := a + {j};\n" for j in range(n))
        return s + "  Result := v0 + v13;\nend;\n"
    s = f"Function R{k}(a, b)\n  Dim {', '.join(names)}\n"
    s += "".join(f"  v{j} = a + {j}\n" for j in range(n))
    return s + f"  R{k} = v0 + v13\nEnd Function\n"


def body_strings(d, k):
    q = '"' if d == "bas" else "'"
    cat = " & " if d == "bas" else " + "
    lits = [f"{q}w{j}-{k}{q}" for j in range(15)]
    if d == "mrv":
        s = f"function R{k}(a, b)\nvar s;\n{{\n"
        for j in range(0, 15, 3):
            s += f"  s = s + {cat.join(lits[j:j + 3])};\n"
        return s + "  Result = Length(s);\n}\n"
    if d == "pas":
        s = f"function R{k}(a, b);\nvar s;\nbegin\n"
        for j in range(0, 15, 3):
            s += f"  s := s + {cat.join(lits[j:j + 3])};\n"
        return s + "  Result := Length(s);\nend;\n"
    s = f"Function R{k}(a, b)\n  Dim s\n"
    for j in range(0, 15, 3):
        s += f"  s = s & {cat.join(lits[j:j + 3])}\n"
    return s + f"  R{k} = Length(s)\nEnd Function\n"


def body_nested(d, k):
    if d == "mrv":
        return (f"function R{k}(a, b)\nvar i, j, s;\n{{\n  s = 0;\n  for i = 0 to a {{\n"
                f"    if (i > b) {{\n      for j = 0 to b {{\n        if (j > 2) {{ s = s + j; }}"
                f" else {{ s = s - 1; }}\n      }}\n    }} else {{\n      while (s < {k}) {{ s = s + 5; }}\n"
                f"    }}\n  }}\n  Result = s;\n}}\n")
    if d == "pas":
        return (f"function R{k}(a, b);\nvar i, j, s;\nbegin\n  s := 0;\n  for i := 0 to a do\n"
                f"    if i > b then\n      for j := 0 to b do\n        if j > 2 then s := s + j"
                f" else s := s - 1\n    else\n      while s < {k} do s := s + 5;\n"
                f"  Result := s;\nend;\n")
    return (f"Function R{k}(a, b)\n  Dim i, j, s\n  s = 0\n  For i = 0 To a\n    If i > b Then\n"
            f"      For j = 0 To b\n        If j > 2 Then\n          s = s + j\n        Else\n"
            f"          s = s - 1\n        End If\n      Next\n    Else\n"
            f"      Do While s < {k}\n        s = s + 5\n      Loop\n    End If\n  Next\n"
            f"  R{k} = s\nEnd Function\n")


def body_calls(d, k):
    prev = [max(0, k - j) for j in range(1, 9)] if k else []
    if d == "mrv":
        calls = " + ".join(f"R{p}(a - 1, b)" for p in prev) if prev else "a + b"
        return (f"function R{k}(a, b)\n{{\n  if (a <= 0) {{ Result = b; exit; }}\n"
                f"  Result = {calls};\n}}\n")
    if d == "pas":
        calls = " + ".join(f"R{p}(a - 1, b)" for p in prev) if prev else "a + b"
        return (f"function R{k}(a, b);\nbegin\n  if a <= 0 then begin Result := b; exit; end;\n"
                f"  Result := {calls};\nend;\n")
    calls = " + ".join(f"R{p}(a - 1, b)" for p in prev) if prev else "a + b"
    return (f"Function R{k}(a, b)\n  Dim s\n  If a < 1 Then\n    R{k} = b\n    Exit Function\n  End If\n"
            f"  R{k} = {calls}\nEnd Function\n")


def body_longids(d, k):
    a, b, c = "theFirstArgumentOfTheRoutine", "theSecondArgumentOfTheRoutine", "theRunningTotalOfTheRoutine"
    if d == "mrv":
        return (f"function RoutineWithALongName{k}({a}, {b})\nvar {c};\n{{\n"
                f"  {c} = {a} * {b} - {a};\n  Result = {c};\n}}\n")
    if d == "pas":
        return (f"function RoutineWithALongName{k}({a}, {b});\nvar {c};\nbegin\n"
                f"  {c} := {a} * {b} - {a};\n  Result := {c};\nend;\n")
    return (f"Function RoutineWithALongName{k}({a}, {b})\n  Dim {c}\n"
            f"  {c} = {a} * {b} - {a}\n"
            f"  RoutineWithALongName{k} = {c}\nEnd Function\n")


def body_shortids(d, k):
    if d == "mrv":
        return (f"function R{k}(a,b)\nvar c,d,e;\n{{\n"
                + "".join(f"c=a+b*{j};d=c-a;e=d*c+b;a=e-c;\n" for j in range(8))
                + "Result=a+c;\n}\n")
    if d == "pas":
        return (f"function R{k}(a,b);\nvar c,d,e;\nbegin\n"
                + "".join(f"c:=a+b*{j};d:=c-a;e:=d*c+b;a:=e-c;\n" for j in range(7))
                + "Result:=a+c;\nend;\n")
    return (f"Function R{k}(a,b)\nDim c,d,e\n"
            + "".join(f"c=a+b*{j}:d=c-a:e=d*c+b:a=e-c\n" for j in range(8))
            + f"R{k}=a+c\nEnd Function\n")


def body_comments(d, k):
    mark = "'" if d == "bas" else "//"
    note = "".join(f"  {mark} note {j} on routine {k}: what it does and why it is here\n" for j in range(4))
    if d == "bas":
        return f"Function R{k}(a, b)\n  Dim s\n{note}  R{k} = a + b * {k}\nEnd Function\n"
    if d == "mrv":
        return f"function R{k}(a, b)\n{{\n{note}  Result = a + b * {k}; (* the sum *)\n}}\n"
    return f"function R{k}(a, b);\nbegin\n{note}  Result := a + b * {k}; (* the sum *)\nend;\n"


# The globals are declared together at the top (globals_head), a pair for forty routines; each
# routine uses its pair and the one before it.
GLOBAL_PAIRS = 250


def body_globals(d, k):
    g, p = k % GLOBAL_PAIRS, (k - 1) % GLOBAL_PAIRS
    if d == "mrv":
        return (f"function R{k}(a, b)\n{{\n  G{g}a = a + {k} + G{p}a;\n"
                f"  G{g}b = G{g}a * b - G{p}b;\n  if (G{g}b > 100) {{ G{g}b = 100; }}\n"
                f"  Result = G{g}a + G{g}b;\n}}\n")
    if d == "pas":
        return (f"function R{k}(a, b);\nbegin\n  G{g}a := a + {k} + G{p}a;\n"
                f"  G{g}b := G{g}a * b - G{p}b;\n  if G{g}b > 100 then G{g}b := 100;\n"
                f"  Result := G{g}a + G{g}b;\nend;\n")
    return (f"Function R{k}(a, b)\n  Dim s\n  G{g}a = a + {k} + G{p}a\n"
            f"  G{g}b = G{g}a * b - G{p}b\n  If G{g}b > 100 Then\n    G{g}b = 100\n  End If\n"
            f"  R{k} = G{g}a + G{g}b\nEnd Function\n")


def globals_head(d, routines):
    word = "Dim" if d == "bas" else "var"
    end = "" if d == "bas" else ";"
    return "".join(f"{word} G{k}a, G{k}b{end}\n" for k in range(min(routines, GLOBAL_PAIRS)))


SHAPES = {
    "plain": body_plain,
    "locals": body_locals,
    "strings": body_strings,
    "nested": body_nested,
    "calls": body_calls,
    "longids": body_longids,
    "shortids": body_shortids,
    "comments": body_comments,
    "globals": body_globals,
}


def main_block(d, last):
    if d == "mrv":
        return f"{{\n  ShowMessage(IntToStr({last}(1, 2)));\n}}\n"
    if d == "pas":
        return f"begin\n  ShowMessage(IntToStr({last}(1, 2)));\nend.\n"
    return f"ShowMessage(IntToStr({last}(1, 2)))\n"


def unit(shape, d, routines):
    make = SHAPES[shape]
    parts = [make(d, k) for k in range(routines)]
    last = re.search(r"(?:function|Function) (\w+)\(", parts[-1]).group(1)
    head = globals_head(d, routines) if shape == "globals" else ""
    return head + "".join(parts) + main_block(d, last)


def empty(d):
    return {"mrv": "{\n}\n", "pas": "begin\nend.\n", "bas": "Dim x\n"}[d]


def write(folder, routines):
    os.makedirs(folder, exist_ok=True)
    files = []
    for d in DIALECTS:
        with open(os.path.join(folder, f"empty.{d}"), "w") as f:
            f.write(empty(d))
        for shape in SHAPES:
            path = os.path.join(folder, f"{shape}.{d}")
            with open(path, "w") as f:
                f.write(unit(shape, d, routines))
            files.append((shape, d, path))
    return files


def max_rss_kb(args):
    r = subprocess.run(["/usr/bin/time", "-f", "MAXRSS %M"] + args, stdout=subprocess.DEVNULL,
                       stderr=subprocess.PIPE, text=True,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    m = re.findall(r"MAXRSS (\d+)", r.stderr)
    if r.returncode != 0:
        sys.stderr.write(f"{' '.join(args)}: exit {r.returncode}\n{r.stderr[-600:]}\n")
    return int(m[-1])


def bench_peak(path, how):
    r = subprocess.run([BENCH, "compilefile", path, how], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       text=True, env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))
    values = dict(re.findall(r"^(\w+): (-?\d+)", r.stdout, re.M))
    return int(values.get("peak", "-1"))


def measure(folder, routines):
    files = write(folder, routines)
    idle = {d: max_rss_kb([VDRUN, "--runtime", os.path.join(folder, f"empty.{d}")]) for d in DIALECTS}
    print("idle runner (KB): " + ", ".join(f"{d} {idle[d]}" for d in DIALECTS))
    print(f"{'shape':10} {'dial':4} {'MB':>6} {'vdrun MB':>9} {'vdrun B/B':>10} {'bare B/B':>9} {'runtime B/B':>12}")
    for shape, d, path in files:
        size = os.path.getsize(path)
        peak = max_rss_kb([VDRUN, "--runtime", path])
        bare = bench_peak(path, "bare")
        through = bench_peak(path, "runtime")
        print(f"{shape:10} {d:4} {size / 1e6:6.2f} {peak / 1024:9.1f} {(peak - idle[d]) * 1024 / size:10.1f} "
              f"{bare * 1024 / size:9.1f} {through * 1024 / size:12.1f}", flush=True)


if __name__ == "__main__":
    if len(sys.argv) < 3 or sys.argv[1] not in ("write", "measure"):
        sys.stderr.write(__doc__)
        sys.exit(2)
    n = int(sys.argv[3]) if len(sys.argv) > 3 else 10000
    if sys.argv[1] == "write":
        for shape, d, path in write(sys.argv[2], n):
            print(f"{path} {os.path.getsize(path)}")
    else:
        measure(sys.argv[2], n)
