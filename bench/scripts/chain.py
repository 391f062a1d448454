def main():
    s = ''
    for k in range(1, 10001):
        s = s + '{"id":' + str(k) + ',"name":"item' + str(k) + '"},'
    print(len(s))

main()
