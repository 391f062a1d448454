# The component library's folders from the bottom up, relative to components/ (docs/ui-components.md
# and docs/services.md, "Layout"). The UI library lies below the services; "ui" and "services" are
# the libraries' own top folders (their registries and start-up calls). Checked by
# tests/support/CheckLayers.cmake (the ComponentLayers test).
set(LAYERS
  ui/setup ui/native ui/pro ui/device ui/forms ui
  services/data services/crypto services/net services/mqtt services/device services/system
  services/registries services)

if(NOT DEFINED KNOWN_UPWARD)
set(KNOWN_UPWARD)
endif()
