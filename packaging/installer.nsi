; The Windows installer: per user, no administrator rights. Installs the
; client and the updater into the user's program folder, adds a Start-menu
; link and an uninstaller (also listed under the user's installed programs).
; Built by the "installer" target, which defines VERSION, TITLE, CLIENT,
; UPDATER, ICON and OUTFILE.
Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user

!include "MUI2.nsh"

Name "${TITLE}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${TITLE}"
InstallDirRegKey HKCU "Software\${TITLE}" "InstallDir"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${TITLE}"
!define FEATURE_CONTROL "Software\Microsoft\Internet Explorer\Main\FeatureControl"

; The client keeps these values for Brekmoor.exe in the user's settings when
; none is there (the newest document mode, the GPU). The uninstaller takes
; away a value only while it is what the client writes: one the player
; changed stays, and so does whatever an administrator set for the machine.
!macro RemoveClientFeature FEATURE VALUE
  ClearErrors
  ReadRegDWORD $0 HKCU "${FEATURE_CONTROL}\${FEATURE}" "Brekmoor.exe"
  IfErrors +3
  StrCmp $0 "${VALUE}" 0 +2
  DeleteRegValue HKCU "${FEATURE_CONTROL}\${FEATURE}" "Brekmoor.exe"
!macroend

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_FINISHPAGE_RUN "$INSTDIR\Brekmoor.exe"

!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "${TITLE}"
VIAddVersionKey /LANG=0 "FileDescription" "${TITLE} setup"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "${TITLE} developers"

Section "Install"
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  File "/oname=Brekmoor.exe" "${CLIENT}"
  File "/oname=Update.exe" "${UPDATER}"
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${TITLE}.lnk" "$INSTDIR\Brekmoor.exe" "" "$INSTDIR\Brekmoor.exe" 0
  WriteRegStr HKCU "Software\${TITLE}" "InstallDir" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${TITLE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${TITLE}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Brekmoor.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; Only what the installer put there is removed: the folder goes only when
; nothing else is left in it.
Section "Uninstall"
  SetShellVarContext current
  Delete "$SMPROGRAMS\${TITLE}.lnk"
  Delete "$INSTDIR\Brekmoor.exe"
  Delete "$INSTDIR\Update.exe"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DeleteRegKey HKCU "Software\${TITLE}"
  !insertmacro RemoveClientFeature "FEATURE_BROWSER_EMULATION" 11001
  !insertmacro RemoveClientFeature "FEATURE_GPU_RENDERING" 1
SectionEnd
