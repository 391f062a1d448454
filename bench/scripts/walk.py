def walk(n, s):
    if n == -1:
        print(s)
    if n < 2:
        return n
    k = n - 1
    return walk(k, s) + walk(k - 1, s)

print(walk(27, "abc"))
