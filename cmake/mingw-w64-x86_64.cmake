# mingw-w64-x86_64.cmake - cross build for 64-bit Windows: tavisk64.dll, for 64-bit AdiIRC
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
