# infoline.cmake - the information line the DLL answers About with: the file it is, its
# version, and the build settings.
# An address left empty leaves its part out; nothing is built in.
#
# As a script it prints the line, for the tests:
#   cmake -DDLLNAME=tavisk.dll -DVERSION=1.0.0 -DCONTACT=... -DHOMEPAGE=... -P cmake/infoline.cmake
function(taviskinfoline out dllname version contact homepage)
  set(line "${dllname} ${version} - reads and writes the ID3v1 tags of MP3 files")
  if(NOT contact STREQUAL "")
    string(APPEND line " - contact: ${contact}")
  endif()
  if(NOT homepage STREQUAL "")
    string(APPEND line " - ${homepage}")
  endif()
  set(${out} "${line}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  taviskinfoline(line "${DLLNAME}" "${VERSION}" "${CONTACT}" "${HOMEPAGE}")
  message("${line}")
endif()
