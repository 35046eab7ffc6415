# Installation and the packages a player installs.
#   Linux: cmake --install (the program's files in libexec/brekmoor, bin/brekmoor
#          a link to the client, a desktop entry, the icon in the hicolor
#          theme); cpack -G DEB makes the .deb.
#   Windows: cpack -G ZIP makes the zip of the two executables; the target
#          "installer" makes the NSIS installer.
# tools/package builds all three.

# The names the desktop shows are the client's own, read from where the
# program keeps them.
file(STRINGS "${CMAKE_SOURCE_DIR}/src/app/public_data.h" _names ENCODING UTF-8 REGEX "(GameTitle|ClientCaption) = \"")
foreach(_line IN LISTS _names)
  if(_line MATCHES "GameTitle = \"([^\"]+)\"")
    set(BREKMOOR_GAME_TITLE "${CMAKE_MATCH_1}")
  elseif(_line MATCHES "ClientCaption = \"([^\"]+)\"")
    set(BREKMOOR_CLIENT_CAPTION "${CMAKE_MATCH_1}")
  endif()
endforeach()
if(NOT BREKMOOR_GAME_TITLE OR NOT BREKMOOR_CLIENT_CAPTION)
  message(FATAL_ERROR "install.cmake: GameTitle or ClientCaption not found in src/app/public_data.h")
endif()

set(BREKMOOR_PACKAGE_MAINTAINER "Brekmoor developers <developers@brekmoor.invalid>"
  CACHE STRING "Maintainer named in the packages")
set(CPACK_PACKAGE_NAME brekmoor)
set(CPACK_PACKAGE_VENDOR "${BREKMOOR_GAME_TITLE}")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${BREKMOOR_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${BREKMOOR_GAME_TITLE} game client")
set(CPACK_PACKAGE_DESCRIPTION
  "The ${BREKMOOR_GAME_TITLE} game's web pages in windows of their own: login, game tabs, updates.")
set(BREKMOOR_PACKAGE_STAGE "${CMAKE_BINARY_DIR}/package-stage")

if(BREKMOOR_BACKEND STREQUAL "gtk")
  # The program's files stay together in a folder of their own: the client
  # opens the browser module from the folder of its executable (the link in
  # bin/ is resolved to it).
  set(BREKMOOR_PROGRAM_DIR libexec/brekmoor)
  install(TARGETS brekmoor RUNTIME DESTINATION ${BREKMOOR_PROGRAM_DIR})
  if(TARGET brekmoor-update)
    install(TARGETS brekmoor-update RUNTIME DESTINATION ${BREKMOOR_PROGRAM_DIR})
  endif()
  install(TARGETS brekmoor-webkit LIBRARY DESTINATION ${BREKMOOR_PROGRAM_DIR})
  # The mark of an install that the package manager updates: the client
  # beside it never updates itself, whoever runs it.
  install(FILES packaging/packaged DESTINATION ${BREKMOOR_PROGRAM_DIR})
  # A relative link, made here and installed as a link, works under any
  # prefix and DESTDIR.
  file(MAKE_DIRECTORY "${BREKMOOR_PACKAGE_STAGE}")
  file(CREATE_LINK "../${BREKMOOR_PROGRAM_DIR}/brekmoor" "${BREKMOOR_PACKAGE_STAGE}/brekmoor" SYMBOLIC)
  install(FILES "${BREKMOOR_PACKAGE_STAGE}/brekmoor" DESTINATION bin)
  configure_file(packaging/brekmoor.desktop.in "${BREKMOOR_PACKAGE_STAGE}/brekmoor.desktop" @ONLY)
  install(FILES "${BREKMOOR_PACKAGE_STAGE}/brekmoor.desktop" DESTINATION share/applications)

  # The theme's pictures are the program icon's own images.
  find_program(BREKMOOR_PYTHON3 python3 REQUIRED)
  set(_icon_sizes 16 32 48 256)
  set(_icon_files "")
  foreach(_size IN LISTS _icon_sizes)
    list(APPEND _icon_files "${BREKMOOR_PACKAGE_STAGE}/icons/${_size}x${_size}/apps/brekmoor.png")
  endforeach()
  add_custom_command(OUTPUT ${_icon_files}
    COMMAND "${BREKMOOR_PYTHON3}" "${CMAKE_SOURCE_DIR}/packaging/icon_pngs.py"
            "${CMAKE_SOURCE_DIR}/resources/brekmoor.ico" "${BREKMOOR_PACKAGE_STAGE}/icons" ${_icon_sizes}
    DEPENDS "${CMAKE_SOURCE_DIR}/packaging/icon_pngs.py" "${CMAKE_SOURCE_DIR}/resources/brekmoor.ico"
    COMMENT "Theme icons from brekmoor.ico")
  add_custom_target(brekmoor_theme_icons ALL DEPENDS ${_icon_files})
  install(DIRECTORY "${BREKMOOR_PACKAGE_STAGE}/icons/" DESTINATION share/icons/hicolor)

  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_STRIP_FILES ON)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION games)
  # The libraries come from the executables' and the module's own needs; the
  # Chinese texts want a font that has them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-wqy-zenhei | fonts-noto-cjk")
  include(CPack)
elseif(BREKMOOR_BACKEND STREQUAL "win32")
  install(TARGETS Brekmoor ${BREKMOOR_UPDATER_TARGET} RUNTIME DESTINATION .)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_PACKAGE_FILE_NAME "Brekmoor-${PROJECT_VERSION}-win32")
  include(CPack)

  find_program(BREKMOOR_MAKENSIS makensis)
  if(BREKMOOR_MAKENSIS)
    set(_setup "${CMAKE_BINARY_DIR}/packages/Brekmoor-${PROJECT_VERSION}-setup.exe")
    add_custom_command(OUTPUT "${_setup}"
      COMMAND "${CMAKE_COMMAND}" -E make_directory "${CMAKE_BINARY_DIR}/packages"
      COMMAND "${BREKMOOR_MAKENSIS}" -V2 -INPUTCHARSET UTF8
              "-DVERSION=${PROJECT_VERSION}" "-DTITLE=${BREKMOOR_GAME_TITLE}"
              "-DCLIENT=$<TARGET_FILE:Brekmoor>" "-DUPDATER=$<TARGET_FILE:${BREKMOOR_UPDATER_TARGET}>"
              "-DICON=${CMAKE_SOURCE_DIR}/resources/brekmoor.ico" "-DOUTFILE=${_setup}"
              "${CMAKE_SOURCE_DIR}/packaging/installer.nsi"
      DEPENDS Brekmoor ${BREKMOOR_UPDATER_TARGET} "${CMAKE_SOURCE_DIR}/packaging/installer.nsi"
              "${CMAKE_SOURCE_DIR}/resources/brekmoor.ico"
      COMMENT "NSIS installer")
    add_custom_target(installer DEPENDS "${_setup}")
  endif()
endif()
