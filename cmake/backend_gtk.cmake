# Linux backend: GTK 3 on X11, WebKitGTK 4.1, libcurl, libgcrypt.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BREKMOOR_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 webkit2gtk-4.1 gio-2.0 x11 libcurl)
pkg_check_modules(BREKMOOR_GCRYPT IMPORTED_TARGET libgcrypt)

file(GLOB BREKMOOR_GTK_SOURCES CONFIGURE_DEPENDS src/backend/gtk/*.cpp)
list(FILTER BREKMOOR_GTK_SOURCES EXCLUDE REGEX "/(updater_)?main\\.cpp$")
# Signature checks over libgcrypt, shared with the Windows backend.
file(GLOB BREKMOOR_CRYPTO_SOURCES CONFIGURE_DEPENDS src/backend/common/gcrypt_*.cpp)
list(APPEND BREKMOOR_GTK_SOURCES ${BREKMOOR_CRYPTO_SOURCES})
add_library(brekmoor_gtk STATIC ${BREKMOOR_GTK_SOURCES})
target_link_libraries(brekmoor_gtk PUBLIC brekmoor_core PkgConfig::BREKMOOR_GTK)
if(BREKMOOR_GCRYPT_FOUND)
  target_link_libraries(brekmoor_gtk PUBLIC PkgConfig::BREKMOOR_GCRYPT)
else()
  target_link_libraries(brekmoor_gtk PUBLIC gcrypt)
endif()

# The updater is built first: the client carries it as "UPDATE"/101.
if(EXISTS "${CMAKE_SOURCE_DIR}/src/backend/gtk/updater_main.cpp")
  add_executable(brekmoor-update src/backend/gtk/updater_main.cpp)
  target_link_libraries(brekmoor-update PRIVATE brekmoor_gtk)
  brekmoor_add_resources(brekmoor-update)
  set(BREKMOOR_UPDATER_TARGET brekmoor-update)
endif()

add_executable(brekmoor src/backend/gtk/main.cpp)
target_link_libraries(brekmoor PRIVATE brekmoor_gtk)
brekmoor_add_resources(brekmoor UPDATER ${BREKMOOR_UPDATER_TARGET})
