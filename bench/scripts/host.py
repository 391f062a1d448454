# The host object of the call and property programs: a method and a property with accessors.
class TCounter:
    def __init__(self):
        self._value = 0

    def Bump(self, n):
        self._value += n

    @property
    def Value(self):
        return self._value

    @Value.setter
    def Value(self, v):
        self._value = v

Counter = TCounter()
