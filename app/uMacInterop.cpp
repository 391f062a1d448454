#include "uMacInterop.h"

void InstallFirstMousePatch()
{
    // The first click already reaches the control under the pointer on this window system.
}
