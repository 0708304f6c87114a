# Install rules and packages: the program, its desktop entry, AppStream
# metainfo, icons and man page on Linux; an app bundle on macOS; a Debian
# package through CPack.
include(GNUInstallDirs)

set(VANTORA_APP_ID org.vantora.Vantora)

# The version facts live in the program's own header; the package and the
# metainfo take them from there so that they can never disagree.
file(READ "${PROJECT_SOURCE_DIR}/core/appinfo.h" _vantora_appinfo)
string(REGEX MATCH "AppVersion\\[\\] = \"([^\"]+)\"" _ "${_vantora_appinfo}")
set(VANTORA_VERSION "${CMAKE_MATCH_1}")
string(REGEX MATCH "AppBuild\\[\\] = \"([^\"]+)\"" _ "${_vantora_appinfo}")
set(VANTORA_BUILD "${CMAKE_MATCH_1}")
string(REGEX MATCH "AppBuildStamp\\[\\] = \"([0-9]+)\"" _ "${_vantora_appinfo}")
set(VANTORA_BUILD_STAMP "${CMAKE_MATCH_1}")
if(NOT VANTORA_VERSION STREQUAL PROJECT_VERSION OR NOT VANTORA_BUILD_STAMP MATCHES "^[0-9]([0-9])+$")
  message(FATAL_ERROR "core/appinfo.h (${VANTORA_VERSION}, ${VANTORA_BUILD_STAMP}) does not match the project version ${PROJECT_VERSION}")
endif()
string(SUBSTRING "${VANTORA_BUILD_STAMP}" 0 4 _year)
string(SUBSTRING "${VANTORA_BUILD_STAMP}" 4 2 _month)
string(SUBSTRING "${VANTORA_BUILD_STAMP}" 6 2 _day)
set(VANTORA_RELEASE_DATE "${_year}-${_month}-${_day}")

set(_appicon_dir "${PROJECT_SOURCE_DIR}/resources/appicon")
set(_linux_dir "${PROJECT_SOURCE_DIR}/packaging/linux")
set(VANTORA_ICON_SIZES 16 24 32 48 64 128 256)

# An installed copy finds this marker at a fixed place relative to its own
# folder and keeps its settings in the user's configuration folder.
if(APPLE)
  set(VANTORA_INSTALLED_MARKER "../Resources/installed")
else()
  file(RELATIVE_PATH VANTORA_INSTALLED_MARKER "${CMAKE_INSTALL_FULL_BINDIR}"
    "${CMAKE_INSTALL_FULL_DATADIR}/vantora/installed")
endif()
target_compile_definitions(vantora_app PRIVATE VANTORA_INSTALLED_MARKER="${VANTORA_INSTALLED_MARKER}")

# The tone and phone view modules, relative to the program's folder.
if(APPLE)
  set(VANTORA_MODULE_DIR "../PlugIns")
else()
  file(RELATIVE_PATH VANTORA_MODULE_DIR "${CMAKE_INSTALL_FULL_BINDIR}" "${CMAKE_INSTALL_FULL_LIBDIR}/vantora")
endif()
target_compile_definitions(vantora_app PRIVATE VANTORA_MODULE_DIR="${VANTORA_MODULE_DIR}")

if(APPLE)
  set(_bundle_icon "${CMAKE_CURRENT_BINARY_DIR}/vantora.icns")
  set(_iconset "${CMAKE_CURRENT_BINARY_DIR}/vantora.iconset")
  # iconutil names: icon_<n>x<n>.png and icon_<n>x<n>@2x.png of twice the pixels.
  set(_iconset_copies
    COMMAND ${CMAKE_COMMAND} -E copy "${_appicon_dir}/${VANTORA_APP_ID}-16.png" "${_iconset}/icon_16x16.png"
    COMMAND ${CMAKE_COMMAND} -E copy "${_appicon_dir}/${VANTORA_APP_ID}-32.png" "${_iconset}/icon_16x16@2x.png"
    COMMAND ${CMAKE_COMMAND} -E copy "${_appicon_dir}/${VANTORA_APP_ID}-32.png" "${_iconset}/icon_32x32.png"
    COMMAND ${CMAKE_COMMAND} -E copy "${_appicon_dir}/${VANTORA_APP_ID}-64.png" "${_iconset}/icon_32x32@2x.png"
    COMMAND ${CMAKE_COMMAND} -E copy "${_appicon_dir}/${VANTORA_APP_ID}-128.png" "${_iconset}/icon_128x128.png"
    COMMAND ${CMAKE_COMMAND} -E copy "${_appicon_dir}/${VANTORA_APP_ID}-256.png" "${_iconset}/icon_128x128@2x.png"
    COMMAND ${CMAKE_COMMAND} -E copy "${_appicon_dir}/${VANTORA_APP_ID}-256.png" "${_iconset}/icon_256x256.png")
  add_custom_command(OUTPUT "${_bundle_icon}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${_iconset}"
    ${_iconset_copies}
    COMMAND iconutil -c icns -o "${_bundle_icon}" "${_iconset}"
    DEPENDS "${_appicon_dir}/${VANTORA_APP_ID}-256.png"
    VERBATIM)
  target_sources(vantora PRIVATE "${_bundle_icon}" "${PROJECT_SOURCE_DIR}/packaging/installed-marker")
  set_source_files_properties("${_bundle_icon}" PROPERTIES MACOSX_PACKAGE_LOCATION Resources)
  set_source_files_properties("${PROJECT_SOURCE_DIR}/packaging/installed-marker" PROPERTIES
    MACOSX_PACKAGE_LOCATION Resources)
  set_target_properties(vantora PROPERTIES
    MACOSX_BUNDLE TRUE
    OUTPUT_NAME Vantora
    MACOSX_BUNDLE_BUNDLE_NAME Vantora
    MACOSX_BUNDLE_GUI_IDENTIFIER ${VANTORA_APP_ID}
    MACOSX_BUNDLE_SHORT_VERSION_STRING ${VANTORA_VERSION}
    MACOSX_BUNDLE_BUNDLE_VERSION ${VANTORA_BUILD_STAMP}
    MACOSX_BUNDLE_ICON_FILE vantora.icns
    MACOSX_BUNDLE_COPYRIGHT "Vantora is freeware")
  install(TARGETS vantora BUNDLE DESTINATION .)
  install(TARGETS vantora_tone vantora_phone LIBRARY DESTINATION Vantora.app/Contents/PlugIns)
  # The substitute receiver of "vantora --demo", found like the modules.
  install(TARGETS receiver-sim RUNTIME DESTINATION Vantora.app/Contents/PlugIns)
  # The bundle's marker is copied as "installed-marker"; rename it in place.
  install(CODE "file(RENAME \"\${CMAKE_INSTALL_PREFIX}/Vantora.app/Contents/Resources/installed-marker\"
                      \"\${CMAKE_INSTALL_PREFIX}/Vantora.app/Contents/Resources/installed\")")
  set(CPACK_GENERATOR DragNDrop)
else()
  install(TARGETS vantora RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  install(TARGETS vantora_tone vantora_phone LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/vantora)
  # The substitute receiver of "vantora --demo", found like the modules.
  install(TARGETS receiver-sim RUNTIME DESTINATION ${CMAKE_INSTALL_LIBDIR}/vantora)
  install(FILES "${PROJECT_SOURCE_DIR}/packaging/installed-marker"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/vantora RENAME installed)
  install(FILES "${_linux_dir}/${VANTORA_APP_ID}.desktop" DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)

  configure_file("${_linux_dir}/${VANTORA_APP_ID}.metainfo.xml.in"
    "${CMAKE_CURRENT_BINARY_DIR}/${VANTORA_APP_ID}.metainfo.xml" @ONLY)
  install(FILES "${CMAKE_CURRENT_BINARY_DIR}/${VANTORA_APP_ID}.metainfo.xml"
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

  foreach(size IN LISTS VANTORA_ICON_SIZES)
    install(FILES "${_appicon_dir}/${VANTORA_APP_ID}-${size}.png"
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${VANTORA_APP_ID}.png)
  endforeach()
  install(FILES "${_appicon_dir}/${VANTORA_APP_ID}.svg" DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

  # The manual page is dated by its build (SOURCE_DATE_EPOCH when set, for a
  # reproducible package); the build stamp stays what the update check compares.
  string(TIMESTAMP VANTORA_MANPAGE_DATE "%Y-%m-%d" UTC)
  set(VANTORA_DEMO_DIR "${CMAKE_INSTALL_FULL_LIBDIR}/vantora")
  configure_file("${_linux_dir}/vantora.1.in" "${CMAKE_CURRENT_BINARY_DIR}/vantora.1" @ONLY)
  find_program(VANTORA_GZIP gzip)
  if(VANTORA_GZIP)
    add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/vantora.1.gz"
      COMMAND "${VANTORA_GZIP}" -9 -n -c "${CMAKE_CURRENT_BINARY_DIR}/vantora.1" > "${CMAKE_CURRENT_BINARY_DIR}/vantora.1.gz"
      DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/vantora.1")
    add_custom_target(vantora_manpage ALL DEPENDS "${CMAKE_CURRENT_BINARY_DIR}/vantora.1.gz")
    install(FILES "${CMAKE_CURRENT_BINARY_DIR}/vantora.1.gz" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  else()
    install(FILES "${CMAKE_CURRENT_BINARY_DIR}/vantora.1" DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  endif()
  set(CPACK_GENERATOR DEB)
endif()

set(CPACK_PACKAGE_NAME vantora)
set(CPACK_PACKAGE_VENDOR "The Vantora developers")
set(CPACK_PACKAGE_VERSION "${VANTORA_VERSION}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "align a satellite dish by ear and by eye")
set(CPACK_PACKAGE_DESCRIPTION "Vantora helps one person align a satellite dish. It asks a satellite
receiver with the Enigma2 firmware for its tuner's signal about three times
a second, shows the signal-to-noise ratio, bit error rate and gain as
numbers and bars, speaks the signal percentage aloud and plays a tone that
follows the signal, so that whoever turns the dish hears every adjustment
without seeing the screen.
.
An alignment view shows the signal in large digits with the best value and
a graph; a satellite check tells whether the dish sees the wanted satellite
and which way to move it; a pointing window gives azimuth, elevation and
LNB skew for a place; an installation check measures all bands and
polarisations; a phone view shows the signal on a phone at the dish.
.
A substitute receiver is included: \"vantora --demo\" (or \"Try the demo\")
shows all of it without a receiver. Vantora also keeps a list of
receivers, loads bouquets and channels, zaps, plays streams in VLC and
sends power and volume commands.")
set(CPACK_PACKAGE_CONTACT "The Vantora developers <developers@vantora.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The libraries the program links (libdvbpsi for the satellite check among
# them) become dependencies through dpkg-shlibdeps.
# Qt loads its display plugins at run time; no library link names them. The
# tone and phone view modules are in the package, so the libraries they link
# (Qt Multimedia, libmicrohttpd, libqrencode) stay dependencies through them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
# Loaded at the first transfer, libcurl is named by no link either; the
# options and functions the program uses need 7.87.
if(VANTORA_CURL_ON_DEMAND)
  string(APPEND CPACK_DEBIAN_PACKAGE_DEPENDS ", libcurl4 (>= 7.87.0) | libcurl4t64")
endif()
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "espeak-ng | speech-dispatcher, vlc, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "")

include(CPack)
