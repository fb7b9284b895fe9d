# infoline.cmake - the information line tavisk.dll answers About with, from the build settings.
# An address left empty leaves its part out; nothing is built in.
#
# As a script it prints the line, for the tests:
#   cmake -DVERSION=1.0.0 -DCONTACT=... -DHOMEPAGE=... -P cmake/infoline.cmake
function(taviskinfoline out version contact homepage)
  set(line "tavisk.dll ${version} - reads and writes the ID3v1 tags of MP3 files")
  if(NOT contact STREQUAL "")
    string(APPEND line " - contact: ${contact}")
  endif()
  if(NOT homepage STREQUAL "")
    string(APPEND line " - ${homepage}")
  endif()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  taviskinfoline(line "${VERSION}" "${CONTACT}" "${HOMEPAGE}")
  message("${line}")
endif()
