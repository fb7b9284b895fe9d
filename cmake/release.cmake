# release.cmake - the release archive, tavisk-<version>.zip: what a user of
# the DLL needs (tools/release.sh)
install(TARGETS tavisk RUNTIME DESTINATION . LIBRARY DESTINATION .)
install(FILES scripts/tavisk.mrc LICENSE CHANGELOG.md DESTINATION .)
install(FILES ${PROJECT_BINARY_DIR}/userguide/README.md ${PROJECT_BINARY_DIR}/userguide/GENRES.txt
        DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "tavisk-${PROJECT_VERSION}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
