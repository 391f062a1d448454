// The moc output of the host classes the definition and event tests share.

#include "RttiTestSupport.h"
