from host import Counter

def main():
    for i in range(1, 1000001):
        Counter.Value = Counter.Value + 1
    print(Counter.Value)

main()
