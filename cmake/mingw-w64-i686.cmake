# mingw-w64-i686.cmake - cross build for 32-bit Windows: tavisk.dll, for mIRC and 32-bit AdiIRC
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
