// One QApplication for the whole test program: the layer's tests set it up the same way.
#include "../fmx/QtAppEnvironment.cpp"
