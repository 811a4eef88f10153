; The installer of the Windows program: installs the portable folder into Program Files with
; setup.flag beside the program (installed mode: settings and catalogues per user), a start-menu
; entry and an uninstaller. Built on Linux with NSIS by scripts/package-windows.sh:
;   makensis -DVERSION=1.7.5 -DSOURCE=<portable folder> -DOUTFILE=<setup.exe> installer.nsi
; A 64-bit installer for the 64-bit program (and for Wine without its 32-bit part).
Target amd64-unicode
!include "MUI2.nsh"

!ifndef VERSION
  !error "VERSION is not defined"
!endif
!ifndef SOURCE
  !error "SOURCE is not defined"
!endif
!ifndef OUTFILE
  !define OUTFILE "Sorvinex-Setup-${VERSION}.exe"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Sorvinex"

Name "Sorvinex ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Sorvinex"
InstallDirRegKey HKLM "Software\Sorvinex" "InstallDir"
RequestExecutionLevel admin
SetCompressor /SOLID lzma

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

Function .onInit
  SetRegView 64
FunctionEnd

Function un.onInit
  SetRegView 64
FunctionEnd

Section "Sorvinex"
  SetOutPath "$INSTDIR"
  File /r "${SOURCE}\*.*"
  ; The marker of installed mode: options, history and catalogues live in the user's folder.
  FileOpen $0 "$INSTDIR\setup.flag" w
  FileClose $0
  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "Software\Sorvinex" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Sorvinex"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Sorvinex.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  SetShellVarContext all
  CreateShortCut "$SMPROGRAMS\Sorvinex.lnk" "$INSTDIR\Sorvinex.exe"
SectionEnd

Section "Uninstall"
  ; The file-manager integration the program may have written (the keys its options window
  ; removes); the catalogues, options and backups in the user's folder stay.
  DeleteRegKey HKCR ".sorvx"
  DeleteRegKey HKCR "Sorvinex.Data"
  DeleteRegKey HKCR ".svbak"
  DeleteRegKey HKCR "Sorvinex.Backup"
  DeleteRegKey HKCR "Directory\shell\Sorvinex"
  DeleteRegKey HKCR "Drive\shell\Sorvinex"
  SetShellVarContext all
  Delete "$SMPROGRAMS\Sorvinex.lnk"
  RMDir /r "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Sorvinex"
SectionEnd
