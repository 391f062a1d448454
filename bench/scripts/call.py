from host import Counter

def main():
    for i in range(1, 1000001):
        Counter.Bump(1)
    print(Counter.Value)

main()
