// One QApplication for the whole test program and the engine started once, set up as the
// runtime's tests do (HOME a temporary folder of the run's own).
#include "../runtime/QtAppEnvironment.cpp"
