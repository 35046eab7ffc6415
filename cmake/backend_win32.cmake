# Windows backend: user32, GDI, GDI+, WinINet, shell, COM, MSAA; 32-bit, GUI subsystem.
file(GLOB BREKMOOR_WIN32_SOURCES CONFIGURE_DEPENDS src/backend/win32/*.cpp)
list(FILTER BREKMOOR_WIN32_SOURCES EXCLUDE REGEX "/(updater_)?main\\.cpp$")
# Signature checks, shared with the Linux backend.
file(GLOB BREKMOOR_CRYPTO_SOURCES CONFIGURE_DEPENDS src/backend/common/minisign_*.cpp)
list(APPEND BREKMOOR_WIN32_SOURCES ${BREKMOOR_CRYPTO_SOURCES})
add_library(brekmoor_win32 STATIC ${BREKMOOR_WIN32_SOURCES})
target_compile_definitions(brekmoor_win32 PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 WINVER=0x0601)
target_compile_definitions(brekmoor_core PUBLIC NOMINMAX)
target_link_libraries(brekmoor_win32 PUBLIC brekmoor_core brekmoor_files
  user32 gdi32 msimg32 gdiplus wininet shell32 ole32 oleaut32 oleacc uuid comctl32 advapi32 normaliz bcrypt)
target_link_libraries(brekmoor_win32 PUBLIC brekmoor_verify)

set(BREKMOOR_RC_DIR "${CMAKE_BINARY_DIR}/generated")
configure_file(src/backend/win32/version.rc.in "${BREKMOOR_RC_DIR}/version.rc" @ONLY)
configure_file(src/backend/win32/brekmoor.manifest "${BREKMOOR_RC_DIR}/brekmoor.manifest" COPYONLY)

# The updater is built first: the client carries it as "UPDATE"/101.
if(EXISTS "${CMAKE_SOURCE_DIR}/src/backend/win32/updater_main.cpp")
  add_executable(Update WIN32 src/backend/win32/updater_main.cpp)
  target_link_options(Update PRIVATE $<$<CONFIG:Release>:-s>)
  target_link_libraries(Update PRIVATE brekmoor_win32)
  brekmoor_add_resources(Update ONE_X RC_EXTRA "${BREKMOOR_RC_DIR}/version.rc")
  set(BREKMOOR_UPDATER_TARGET Update)
endif()

add_executable(Brekmoor WIN32 src/backend/win32/main.cpp)
target_link_libraries(Brekmoor PRIVATE brekmoor_win32)
target_link_options(Brekmoor PRIVATE $<$<CONFIG:Release>:-s>)
brekmoor_add_resources(Brekmoor UPDATER ${BREKMOOR_UPDATER_TARGET} RC_EXTRA "${BREKMOOR_RC_DIR}/version.rc")
