; The Vardolin installer (NSIS): the program's folder under Program Files,
; a Start-menu entry, an uninstaller, the licence to accept first.
;
; makensis -DVERSION=5.1.0 -DSTAGE=<folder> -DFILE_LIST=<files.nsh>
;          -DOUTFILE=<setup.exe> vardolin.nsi
; (the windows-installer target of packaging/windows/CMakeLists.txt).
;
; The settings file of an installed program lies in each user's
; %APPDATA%\Vardolin (the program's folder takes no file for an ordinary
; user); the uninstaller leaves it, as it is the user's translation and
; window place.

; A 64-bit installer for a 64-bit program (and one that a 64-bit wine runs
; without its 32-bit part).
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "${FILE_LIST}"

Name "Vardolin ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Vardolin"
InstallDirRegKey HKLM "Software\Vardolin" "InstallDir"
BrandingText "Vardolin ${VERSION}"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Vardolin"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\vardolin.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "Czech"
!insertmacro MUI_LANGUAGE "German"
!insertmacro MUI_LANGUAGE "Polish"

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=${LANG_ENGLISH} "ProductName" "Vardolin"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileDescription" "Vardolin ${VERSION} installer"
VIAddVersionKey /LANG=${LANG_ENGLISH} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_ENGLISH} "LegalCopyright" "MIT licence"

Function .onInit
  SetRegView 64
  !insertmacro MUI_LANGDLL_DISPLAY
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Vardolin"
  SetShellVarContext all
  !insertmacro VARDOLIN_INSTALL_FILES
  WriteUninstaller "$INSTDIR\Uninstall.exe"

  CreateDirectory "$SMPROGRAMS\Vardolin"
  CreateShortcut "$SMPROGRAMS\Vardolin\Vardolin.lnk" "$INSTDIR\vardolin.exe"
  CreateShortcut "$SMPROGRAMS\Vardolin\Uninstall Vardolin.lnk" "$INSTDIR\Uninstall.exe"

  WriteRegStr HKLM "Software\Vardolin" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Vardolin"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Vardolin"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\vardolin.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext all
  ; Exactly the installed files: a folder chosen by hand may hold others.
  !insertmacro VARDOLIN_DELETE_FILES
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\Vardolin\Vardolin.lnk"
  Delete "$SMPROGRAMS\Vardolin\Uninstall Vardolin.lnk"
  RMDir "$SMPROGRAMS\Vardolin"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Vardolin"
SectionEnd
