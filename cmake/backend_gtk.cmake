# Linux backend: GTK 3 on X11, WebKitGTK 4.1, libcurl.
find_package(PkgConfig REQUIRED)
pkg_check_modules(BREKMOOR_GTK REQUIRED IMPORTED_TARGET gtk+-3.0 gio-2.0 x11 xext libcurl libcrypto)
pkg_check_modules(BREKMOOR_WEBKIT REQUIRED IMPORTED_TARGET webkit2gtk-4.1)

file(GLOB BREKMOOR_GTK_SOURCES CONFIGURE_DEPENDS src/backend/gtk/*.cpp)
list(FILTER BREKMOOR_GTK_SOURCES EXCLUDE REGEX "/(updater_)?main\\.cpp$")
# WebKit is reached only through the browser module, which the client opens
# when it makes its first browser (so the splash does not wait for WebKit's
# libraries to load). The tests link the same code directly.
set(BREKMOOR_WEBKIT_SOURCES src/backend/gtk/browser_webkit.cpp src/backend/gtk/webkit_spaces.cpp
                            src/backend/gtk/website_cache.cpp src/backend/gtk/webkit_key_passes.cpp)
list(TRANSFORM BREKMOOR_WEBKIT_SOURCES PREPEND "${CMAKE_SOURCE_DIR}/" OUTPUT_VARIABLE BREKMOOR_WEBKIT_PATHS)
list(REMOVE_ITEM BREKMOOR_GTK_SOURCES ${BREKMOOR_WEBKIT_PATHS})
# Signature checks, shared with the Windows backend.
file(GLOB BREKMOOR_CRYPTO_SOURCES CONFIGURE_DEPENDS src/backend/common/minisign_*.cpp)
list(APPEND BREKMOOR_GTK_SOURCES ${BREKMOOR_CRYPTO_SOURCES})
add_library(brekmoor_gtk STATIC ${BREKMOOR_GTK_SOURCES})
target_link_libraries(brekmoor_gtk PUBLIC brekmoor_core brekmoor_files PkgConfig::BREKMOOR_GTK)
target_link_libraries(brekmoor_gtk PUBLIC brekmoor_verify)

# The updater is built first: the client carries it as "UPDATE"/101.
if(EXISTS "${CMAKE_SOURCE_DIR}/src/backend/gtk/updater_main.cpp")
  add_executable(brekmoor-update src/backend/gtk/updater_main.cpp)
  target_link_libraries(brekmoor-update PRIVATE brekmoor_gtk)
  brekmoor_add_resources(brekmoor-update ONE_X)
  set(BREKMOOR_UPDATER_TARGET brekmoor-update)
endif()

# The browser code is compiled once, as the module needs it (position
# independent, hidden symbols), for the module and for the tests.
add_library(brekmoor_webkit_objects OBJECT ${BREKMOOR_WEBKIT_SOURCES})
target_link_libraries(brekmoor_webkit_objects PUBLIC PkgConfig::BREKMOOR_WEBKIT)
target_include_directories(brekmoor_webkit_objects PUBLIC src "${CMAKE_BINARY_DIR}/generated")
target_include_directories(brekmoor_webkit_objects PUBLIC
  $<TARGET_PROPERTY:PkgConfig::BREKMOOR_GTK,INTERFACE_INCLUDE_DIRECTORIES>)
set_target_properties(brekmoor_webkit_objects PROPERTIES POSITION_INDEPENDENT_CODE ON
  CXX_VISIBILITY_PRESET hidden)

add_library(brekmoor_gtk_webkit STATIC $<TARGET_OBJECTS:brekmoor_webkit_objects>)
target_link_libraries(brekmoor_gtk_webkit PUBLIC brekmoor_gtk PkgConfig::BREKMOOR_WEBKIT)

# The module resolves the backend's few symbols it uses (the application
# object) from the program, which exports them.
add_library(brekmoor-webkit MODULE src/backend/gtk/webkit_module/entry.cpp)
target_link_libraries(brekmoor-webkit PRIVATE brekmoor_webkit_objects)
set_target_properties(brekmoor-webkit PROPERTIES PREFIX "" OUTPUT_NAME brekmoor-webkit
  LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/bin" CXX_VISIBILITY_PRESET hidden)

add_executable(brekmoor src/backend/gtk/main.cpp)
target_link_libraries(brekmoor PRIVATE brekmoor_gtk)
set_target_properties(brekmoor PROPERTIES ENABLE_EXPORTS ON)
add_dependencies(brekmoor brekmoor-webkit)
brekmoor_add_resources(brekmoor UPDATER ${BREKMOOR_UPDATER_TARGET})
