# The runtime's folders from the bottom up; "." is runtime/ itself (the facade and its hooks).
# Checked by tests/support/CheckLayers.cmake (the RuntimeLayers test).
set(LAYERS scripter texts bridge globals legacy registry debugging .)

if(NOT DEFINED KNOWN_UPWARD)
set(KNOWN_UPWARD
  # The assets' files folder falls back on the global object's when the form bridge's
  # ProjectFilesFolder seam is empty.
  "Vd.VandrelRttiBridge.Assets.cpp|Vd.SystemGlobals.h"
  # A QR code's bitmap goes to the global object's shared bitmap when QRCodeBitmapSink is empty.
  "Vd.VandrelRttiBridge.Events.cpp|Vd.SystemGlobals.h"
  # InstallUserProfilePanel fills the system globals' ShowUserProfilePanel slot.
  "Vd.VandrelRttiBridge.Chrome.cpp|Vd.SystemGlobals.h"
)
endif()
