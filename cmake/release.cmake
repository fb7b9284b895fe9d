# release.cmake - the release archive, tavisk-<version>.zip: what a user of
# the DLL needs (tools/release.sh). Packed from the 32-bit build, with the
# 64-bit DLL that tools/release.sh built beside it.
install(TARGETS tavisk RUNTIME DESTINATION . LIBRARY DESTINATION .)
set(TAVISK_DLL64 "${PROJECT_SOURCE_DIR}/build/mingw64/tavisk64.dll" CACHE FILEPATH
    "tavisk64.dll for the release archive")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  install(FILES ${TAVISK_DLL64} DESTINATION .)
endif()
# the text files as tools/userguide.py wrote them, with Windows line endings
foreach(name README.md README.html GENRES.txt tavisk.mrc LICENSE CHANGELOG.md)
  install(FILES ${PROJECT_BINARY_DIR}/userguide/${name} DESTINATION .)
endforeach()
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "tavisk-${PROJECT_VERSION}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
