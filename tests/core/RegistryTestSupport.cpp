// Gives the test host classes of RegistryTestSupport.h their meta-objects.
#include "RegistryTestSupport.h"
