# host.cmake - tavisk.dll, the project's host program and the tests that drive them under wine
if(NOT CMAKE_SIZEOF_VOID_P EQUAL 4)
  message(FATAL_ERROR "tavisk.dll must be a 32-bit DLL: every version of the client is a 32-bit program")
endif()

include(cmake/infoline.cmake)
taviskinfoline(TAVISK_INFOLINE "${PROJECT_VERSION}" "${TAVISK_CONTACT}" "${TAVISK_HOMEPAGE}")
string(REPLACE "\\" "\\\\" TAVISK_INFOLINE "${TAVISK_INFOLINE}")
string(REPLACE "\"" "\\\"" TAVISK_INFOLINE "${TAVISK_INFOLINE}")
configure_file(src/host/infotext.h.in generated/infotext.h @ONLY)

# The runtime is linked in, so the DLL imports only system DLLs.
set(TAVISK_STATIC_LINK -static -static-libgcc -static-libstdc++)

add_library(tavisk SHARED src/host/tavisk.cpp src/host/tavisk.def)
set_target_properties(tavisk PROPERTIES PREFIX "" OUTPUT_NAME tavisk)
target_include_directories(tavisk PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
target_compile_options(tavisk PRIVATE -fno-exceptions -fno-rtti)
target_link_libraries(tavisk PRIVATE tavcore)
target_link_options(tavisk PRIVATE ${TAVISK_STATIC_LINK} -Wl,--enable-stdcall-fixup -s)

add_executable(tavhost tools/tavhost.cpp)
target_link_options(tavhost PRIVATE ${TAVISK_STATIC_LINK})

if(TAVISK_TESTS)
  find_program(PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)
  find_program(MINGW_OBJDUMP i686-w64-mingw32-objdump REQUIRED)
  add_test(NAME dllexports
    COMMAND ${PYTHON3} ${CMAKE_SOURCE_DIR}/tests/host/exports.py ${MINGW_OBJDUMP}
            $<TARGET_FILE:tavisk> ${CMAKE_SOURCE_DIR}/tests/host/exports.expected)
  # the information line with both build settings, and with the home page alone
  add_test(NAME infoline-settings COMMAND ${CMAKE_COMMAND} -DVERSION=1.0.0 -DCONTACT=me@example.org
           -DHOMEPAGE=https://example.org/tavisk -P ${CMAKE_SOURCE_DIR}/cmake/infoline.cmake)
  set_tests_properties(infoline-settings PROPERTIES PASS_REGULAR_EXPRESSION
    "^tavisk.dll 1.0.0 - reads and writes the ID3v1 tags of MP3 files - contact: me@example.org - https://example.org/tavisk\n$")
  add_test(NAME infoline-homepageonly COMMAND ${CMAKE_COMMAND} -DVERSION=2.1.0
           -DHOMEPAGE=https://example.org -P ${CMAKE_SOURCE_DIR}/cmake/infoline.cmake)
  set_tests_properties(infoline-homepageonly PROPERTIES PASS_REGULAR_EXPRESSION
    "^tavisk.dll 2.1.0 - reads and writes the ID3v1 tags of MP3 files - https://example.org\n$")
  # the wine suites: the DLL as the client drives it, the README's examples, and the peers
  foreach(suite hosttest docstest)
    add_test(NAME ${suite} COMMAND ${PYTHON3} -m unittest -v ${suite}
             WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/host)
  endforeach()
  add_test(NAME peers COMMAND ${PYTHON3} -m unittest -v peertest
           WORKING_DIRECTORY ${CMAKE_SOURCE_DIR}/tests/peers)
  set_tests_properties(hosttest docstest peers PROPERTIES
    ENVIRONMENT "TAVISK_DLL=$<TARGET_FILE:tavisk>;TAVISK_HOST=$<TARGET_FILE:tavhost>;TAVISK_VERSION=${PROJECT_VERSION}"
    TIMEOUT 1200)
endif()

# The release archive: tavisk-<version>.zip with the DLL, the sample script,
# the README and the licence (tools/release.sh).
install(TARGETS tavisk RUNTIME DESTINATION . LIBRARY DESTINATION .)
install(FILES scripts/tavisk.mrc README.md LICENSE CHANGELOG.md DESTINATION .)
set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_FILE_NAME "tavisk-${PROJECT_VERSION}")
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
include(CPack)
