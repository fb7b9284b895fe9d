# release.cmake - the release archive, tavisk-<version>.zip: what a user of
# the DLL needs (tools/release.sh). Packed from the 32-bit build, with the
# 64-bit DLL that tools/release.sh built beside it.
install(TARGETS tavisk RUNTIME DESTINATION . LIBRARY DESTINATION .)
set(TAVISK_DLL64 "${PROJECT_SOURCE_DIR}/build/mingw64/tavisk64.dll" CACHE FILEPATH
    "tavisk64.dll for the release archive")
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  install(FILES ${TAVISK_DLL64} DESTINATION .)
endif()
install(FILES scripts/tavisk.mrc LICENSE CHANGELOG.md DESTINATION .)
install(FILES ${PROJECT_BINARY_DIR}/userguide/README.md ${PROJECT_BINARY_DIR}/userguide/GENRES.txt
        DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "tavisk-${PROJECT_VERSION}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
