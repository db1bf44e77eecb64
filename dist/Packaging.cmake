# The Debian package: `cmake --build BUILD --target package` (or scripts/package.sh) writes
# vorpa-sms_<version>_<arch>.deb. Its library dependencies are read from the binaries by
# dpkg-shlibdeps (package dpkg-dev).

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vorpa-sms)
set(CPACK_PACKAGE_VENDOR "vorpa-sms")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "vorpa-sms maintainers <maintainers@vorpa-sms.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "rent mobile numbers and receive SMS verification codes")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "A single-window Qt desktop client for a web service that rents out mobile
numbers and receives SMS verification codes on them, vorpa-cli, the same
client for shell scripts, and vorpa-sim, a local stateful substitute of that
service.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Added to what dpkg-shlibdeps finds: libcurl, which the programs load on their first exchange
# rather than link, so dpkg-shlibdeps cannot see it (the package that holds the file found at
# configure time, in a version with everything the channel uses); and the Wayland platform
# plugin, so that a Wayland session runs the client natively rather than through XWayland; and
# the font the window's layout is measured for (with any other, captions are fitted by shrinking
# or wrapping them).
set(vorpa_curl_package libcurl4)
execute_process(COMMAND dpkg-query --search "${VORPA_CURL_LIBRARY_PATH}"
                OUTPUT_VARIABLE vorpa_curl_owner ERROR_QUIET RESULT_VARIABLE vorpa_curl_query)
if(vorpa_curl_query EQUAL 0 AND vorpa_curl_owner MATCHES "^([^:, ]+)")
    set(vorpa_curl_package ${CMAKE_MATCH_1})
endif()
set(CPACK_DEBIAN_PACKAGE_DEPENDS "${vorpa_curl_package} (>= ${VORPA_CURL_OLDEST_VERSION}), qt6-wayland, fonts-arphic-uming")
# The window icon (an SVG).
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6svg6")

include(CPack)
