; The installer of Talvora, built with makensis by installer/make_installer.py:
;   makensis -DVERSION=X.Y.Z -DSTAGE=DIR -DOUTFILE=FILE -DICON=FILE talvora.nsi
; STAGE holds talvo.exe, Ayuda.txt, LEAME.txt and LICENSE.txt, dated as the
; release is, so two builds give the same bytes.
;
; For the user alone, without administrator rights: into
; %LOCALAPPDATA%\Programs\Talvora (where the settings beside the program can
; be written), a Start menu shortcut and an entry in the user's installed
; programs. /S installs and uninstalls silently. A running copy is ended as
; its own quit ends it (a close sent to its panel) before its files are
; replaced or removed, and an upgrade starts it again.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
; Installed files keep the release's date.
SetDateSave on
CRCCheck on

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh
!include x64.nsh

!define PRODUCT "Talvora"
!define PUBLISHER "Talvora"
!define EXE "talvo.exe"
!define UNINSTALLER "Desinstalar.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvora"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Talvora1.0"
; The panel, the one window of the program titled so; a close sent to it
; quits the program as its quit square does (the icon goes, the process ends).
!define PANEL_CLASS "TalvoraForm"
!define PANEL_TITLE "Talvora"
!define SETTINGS "Settings.kvr"
; What a save stopped midway leaves beside the settings file: scratch
; files named "~kvrXXXX.tmp" (four hex digits), never a name of the user's.
!define SETTINGS_SCRATCH "~kvr????.tmp"
; Beside the settings in the user's folder: what the program knows of the
; file beside it (settings::kBesideRecord).
!define SETTINGS_RECORD "Junto.kvr"
!define QUIT_WAIT_MS 10000

Name "${PRODUCT}"
Caption "Instalación de ${PRODUCT} ${VERSION}"
UninstallCaption "Desinstalación de ${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${PRODUCT}"
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=3082 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=3082 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=3082 "FileDescription" "Instalación de Talvora"
VIAddVersionKey /LANG=3082 "FileVersion" "${VERSION}.0"
VIAddVersionKey /LANG=3082 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=3082 "LegalCopyright" "(c) 2025-2026 Talvora. Licencia MIT."

Var WasRunning

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Este asistente instalará Talvora ${VERSION} solo para su usuario, sin pedir \
  permisos de administrador.$\r$\n$\r$\nSi Talvora está abierto, se cerrará antes de instalar y se \
  volverá a abrir al terminar.$\r$\n$\r$\nPresione Siguiente para continuar."
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Iniciar Talvora"
!define MUI_FINISHPAGE_RUN_FUNCTION StartUnlessRunning
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Ayuda.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Leer la ayuda"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

; --- A running copy ----------------------------------------------------------
; Sends the panel the close a user's quit amounts to, waits for the process
; to end, and does so for every copy found. One that does not end is never
; killed: the user is asked to close it (silent: the run fails, exit code 2).
; $WasRunning is 1 afterwards when a copy was running.
!macro EndRunningCopy un
Function ${un}EndRunningCopy
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $WasRunning 0
  ${Do}
    FindWindow $0 "${PANEL_CLASS}" "${PANEL_TITLE}"
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    StrCpy $WasRunning 1
    DetailPrint "Cerrando Talvora..."
    StrCpy $1 0
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i 0 r1)'
    ; SYNCHRONIZE: enough to wait for the end, nothing more.
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r2'
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=${QUIT_WAIT_MS}
    StrCpy $3 0
    ${If} $2 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p r2, i ${QUIT_WAIT_MS}) i .r3'
      System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
    ; WAIT_TIMEOUT, or a window that stays: the copy did not quit.
    IsWindow $0 0 +2
    StrCpy $3 258
    ${If} $3 = 258
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
        "Talvora sigue abierto. Ciérrelo (clic derecho en su icono, Cerrar) y pulse Reintentar." \
        /SD IDCANCEL IDRETRY retry
      SetErrorLevel 2
      Abort "Talvora sigue abierto."
      retry:
    ${EndIf}
  ${Loop}
  Pop $3
  Pop $2
  Pop $1
  Pop $0
FunctionEnd
!macroend
!insertmacro EndRunningCopy ""
!insertmacro EndRunningCopy "un."

Function StartUnlessRunning
  FindWindow $0 "${PANEL_CLASS}" "${PANEL_TITLE}"
  ${If} $0 = 0
    Exec '"$INSTDIR\${EXE}"'
  ${EndIf}
FunctionEnd

; --- Install -------------------------------------------------------------------

Section "Talvora"
  Call EndRunningCopy
  SetOutPath "$INSTDIR"
  File "${STAGE}\${EXE}"
  File "${STAGE}\Ayuda.txt"
  File "${STAGE}\LEAME.txt"
  File "${STAGE}\LICENSE.txt"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"

  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0 \
    SW_SHOWNORMAL "" "Abre y cierra la bandeja del CD"

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"

  ; An upgrade over a running copy: the new one takes its place.
  ${If} $WasRunning = 1
    Exec '"$INSTDIR\${EXE}"'
  ${EndIf}
SectionEnd

; --- Uninstall -----------------------------------------------------------------

; The program a Run value starts: the path inside its quotes, or the whole
; value without the blanks that older versions left after it.
Function un.RunValueProgram
  Exch $0
  Push $1
  Push $2
  StrCpy $1 $0 1
  ${If} $1 == '"'
    StrCpy $0 $0 "" 1
    StrCpy $1 0
    ${Do}
      StrCpy $2 $0 1 $1
      ${IfThen} $2 == "" ${|} ${Break} ${|}
      ${IfThen} $2 == '"' ${|} ${Break} ${|}
      IntOp $1 $1 + 1
    ${Loop}
    StrCpy $0 $0 $1
  ${Else}
    ${Do}
      StrCpy $1 $0 1 -1
      ${IfThen} $1 != " " ${|} ${Break} ${|}
      StrCpy $0 $0 -1
    ${Loop}
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Removes the "Talvora1.0" Run value under ROOT when it starts this copy or
; a program no longer there; one that starts another copy of Talvora that
; the user keeps elsewhere stays. Without the right to change ROOT the value
; stays, silently.
!macro DropRunValue ROOT
  ClearErrors
  ReadRegStr $0 ${ROOT} "${RUN_KEY}" "${RUN_VALUE}"
  ${IfNot} ${Errors}
    Push $0
    Call un.RunValueProgram
    Pop $0
    ${If} $0 == "$INSTDIR\${EXE}"
    ${OrIfNot} ${FileExists} "$0"
      DeleteRegValue ${ROOT} "${RUN_KEY}" "${RUN_VALUE}"
    ${EndIf}
  ${EndIf}
!macroend

; The settings files of one folder, and the folder when that empties it.
!macro DropSettings DIR
  Delete "${DIR}\${SETTINGS}"
  Delete "${DIR}\${SETTINGS_SCRATCH}"
  Delete "${DIR}\${SETTINGS_RECORD}"
!macroend

; The uninstaller runs from a copy of itself in %TEMP% (~nsuN.tmp\Un.exe),
; which Windows would keep for a user without the right to delete it at
; the next restart: a hidden command shell removes it once this process
; has ended.
Function un.onUninstSuccess
  ${GetFileName} "$EXEDIR" $0
  StrCpy $0 $0 4
  StrLen $1 "$TEMP\"
  StrCpy $1 "$EXEDIR" $1
  ${If} $0 == "~nsu"
  ${AndIf} $1 == "$TEMP\"
    ; It starts in $OUTDIR: not the folder it removes.
    SetOutPath "$TEMP"
    ExecShell "open" "$SYSDIR\cmd.exe" '/c ping -n 3 127.0.0.1 >nul & del /f /q "$EXEPATH" & rd "$EXEDIR"' SW_HIDE
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.EndRunningCopy

  !insertmacro DropRunValue HKCU
  ; The machine's value: the 32-bit view (WOW6432Node on 64-bit Windows),
  ; where the program writes it, and the 64-bit one.
  !insertmacro DropRunValue HKLM
  ${If} ${RunningX64}
    SetRegView 64
    !insertmacro DropRunValue HKLM
    SetRegView 32
  ${EndIf}

  ; Asked when there are settings to lose; removed when silent.
  ${If} ${FileExists} "$INSTDIR\${SETTINGS}"
  ${OrIf} ${FileExists} "$LOCALAPPDATA\${PRODUCT}\${SETTINGS}"
    MessageBox MB_YESNO|MB_ICONQUESTION \
      "¿Borrar también la configuración de Talvora (Settings.kvr)?" \
      /SD IDYES IDNO keep_settings
  ${EndIf}
  !insertmacro DropSettings "$INSTDIR"
  !insertmacro DropSettings "$LOCALAPPDATA\${PRODUCT}"
  RMDir "$LOCALAPPDATA\${PRODUCT}"
  keep_settings:

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\${EXE}"
  Delete "$INSTDIR\Ayuda.txt"
  Delete "$INSTDIR\LEAME.txt"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only when empty: never what the user put there.
  RMDir "$INSTDIR"
  RMDir "$LOCALAPPDATA\Programs"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
