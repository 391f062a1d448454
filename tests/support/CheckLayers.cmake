# Keeps a tree's folders layered: a file includes ("...") only files of its own folder or of a
# folder below it. Files include each other by name (every folder is on the include path), so an
# include is placed by the folder of the file that bears the name.
#
#   cmake -DROOT=<folder> -DTABLE=<table.cmake> -P CheckLayers.cmake
#
# The table sets LAYERS, the folders from the bottom up relative to ROOT ("." is ROOT itself), and
# KNOWN_UPWARD, the upward includes still left as "<file>|<included file>", each with its reason
# (unless the caller defines KNOWN_UPWARD itself: a fixture passes its own, empty list).
#
# Fails on an upward include, on a folder missing from the table, and on an entry of the list of
# known upward includes that no longer occurs (so the list only ever shrinks).

if(NOT TABLE OR NOT EXISTS "${TABLE}")
  message(FATAL_ERROR "TABLE must name the table of layers")
endif()
include("${TABLE}")

if(NOT ROOT OR NOT IS_DIRECTORY "${ROOT}")
  message(FATAL_ERROR "ROOT must name the folder to check")
endif()
get_filename_component(ROOT "${ROOT}" ABSOLUTE)

file(GLOB_RECURSE _files RELATIVE "${ROOT}" "${ROOT}/*.h" "${ROOT}/*.cpp" "${ROOT}/*.inc")
set(_errors "")

# Each file's name -> its layer's rank.
foreach(_rel IN LISTS _files)
  get_filename_component(_dir "${_rel}" DIRECTORY)
  if(_dir STREQUAL "")
    set(_dir ".")
  endif()
  list(FIND LAYERS "${_dir}" _rank)
  if(_rank EQUAL -1)
    string(APPEND _errors "  ${_rel}: folder '${_dir}' is not in the table of layers\n")
    continue()
  endif()
  get_filename_component(_name "${_rel}" NAME)
  set(_rank_of_${_name} ${_rank})
  set(_dir_of_${_name} "${_dir}")
endforeach()

set(_seen "")
foreach(_rel IN LISTS _files)
  get_filename_component(_name "${_rel}" NAME)
  if(NOT DEFINED _rank_of_${_name})
    continue()
  endif()
  file(STRINGS "${ROOT}/${_rel}" _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(_line IN LISTS _includes)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]+)\".*$" "\\1" _target "${_line}")
    get_filename_component(_target "${_target}" NAME)
    if(NOT DEFINED _rank_of_${_target})
      continue() # not a file of this tree
    endif()
    if(_rank_of_${_target} GREATER _rank_of_${_name})
      set(_pair "${_name}|${_target}")
      list(FIND KNOWN_UPWARD "${_pair}" _known)
      if(_known EQUAL -1)
        string(APPEND _errors
          "  ${_rel} includes ${_target} (${_dir_of_${_target}}/), a layer above ${_dir_of_${_name}}/\n")
      else()
        list(APPEND _seen "${_pair}")
      endif()
    endif()
  endforeach()
endforeach()

foreach(_pair IN LISTS KNOWN_UPWARD)
  list(FIND _seen "${_pair}" _found)
  if(_found EQUAL -1)
    string(APPEND _errors "  known upward include '${_pair}' no longer occurs: remove it from the list\n")
  endif()
endforeach()

if(NOT _errors STREQUAL "")
  message(FATAL_ERROR "The layers of ${ROOT} (bottom up: ${LAYERS}) are broken:\n${_errors}")
endif()
list(LENGTH _files _count)
message(STATUS "layers hold: ${_count} files, order ${LAYERS}")
