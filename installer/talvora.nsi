; The installer of Talvora, built with makensis by cmake/make_installer.py:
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
;
; The user's files stay the user's: Desinstalar.ini in the folder records
; what the installer put there and what was there before it came, and
; neither an upgrade nor the uninstall touches a file it did not put there.
; A folder that holds files and no Talvora is asked for (refused when
; silent); one that already holds a file of the program's names that the
; installer did not put there (a talvo.exe unpacked from the archive) is
; refused, since the program would not be installed.
;
; Exit codes, beside NSIS's own (0 done, 1 cancelled):
;   2  nothing changed: a copy of Talvora is still open, or a file to replace
;      is held by another program
;   3  nothing changed: the folder holds files and no Talvora (silent), or
;      a talvo.exe or Desinstalar.exe that the installer did not put there
;   4  nothing changed: run as SYSTEM
;   5  uninstalled, but a "Talvora1.0" Run value could not be removed (the
;      uninstaller's own code when run in place, with _?=FOLDER: otherwise
;      it goes on from a copy of itself and its first process ends at once)

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
; Installed files keep the release's date.
SetDateSave on
CRCCheck on
; A file that cannot be written stops the install (no "Ignore"): silently
; the install fails rather than keep an old file among new ones.
AllowSkipFiles off

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh
!include x64.nsh

!define PRODUCT "Talvora"
!define PUBLISHER "Talvora"
!define EXE "talvo.exe"
!define UNINSTALLER "Desinstalar.exe"
; What the installer put in the folder, and what was there before it.
!define RECORD "Desinstalar.ini"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Talvora"
!define RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
!define RUN_VALUE "Talvora1.0"
; The panel, the one window of the program titled so; a close sent to it
; quits the program as its quit square does (the icon goes, the process ends).
; These must stay the class the program's Win32 backend registers for its
; forms (kFormClass, toolkit/win32/backend.cpp) and the panel's caption
; (panel/form1.cpp); tests/release/check_window_names.py fails when they differ.
!define PANEL_CLASS "TalvoraForm"
!define PANEL_TITLE "Talvora"
!define SETTINGS "Settings.kvr"
; Beside the settings in the user's folder: what the program knows of the
; file beside it (settings::kBesideRecord); it goes with those settings.
!define SETTINGS_RECORD "Junto.kvr"
!define QUIT_WAIT_MS 10000
; The old file, renamed beside the new one while it is written (the same
; folder: a rename needs no room), put back if the install fails.
!define ASIDE ".talvora-anterior"
; A copy with no panel (a refused copy's box, one starting or ending) is
; given this long to end before the user is asked.
!define COPY_WAIT_MS 3000
; SYSTEM's profile on XP to 11, whatever the Windows folder: the installer's
; plug-ins would unpack into SYSTEM's temporary folder. (The tests, where
; Wine runs everything as one user, build one that takes that user's.)
!ifndef SYSTEM_PROFILE_TAIL
  !define SYSTEM_PROFILE_TAIL "\config\systemprofile"
!endif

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
; The program of the first copy closed, started again when the install fails.
Var ClosedCopy
; The folder the user agreed to install into although it holds other files.
Var Confirmed
; What the folder holds: "new", "ours", "v100" (1.0.0's install, no record)
; or "foreign".
Var State
; The uninstall could not remove a Run value.
Var RunValueLeft
; 1 once the files to replace are put aside, until the new ones are all in.
Var Aside

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Este asistente instalará Talvora ${VERSION} solo para su usuario, sin pedir \
  permisos de administrador.$\r$\n$\r$\nSi Talvora está abierto, aunque sea una copia de otra carpeta, \
  se cerrará antes de instalar, y al terminar se abrirá en su lugar el Talvora instalado, con su propia \
  configuración.$\r$\n$\r$\nPresione Siguiente para continuar."
; What a first-start balloon says, here too, since a balloon may never be seen.
!define MUI_FINISHPAGE_TEXT "Talvora está instalado. Su panel espera en la esquina inferior derecha de \
  la pantalla: lleve allí el puntero y el panel entra. El cuadrado pequeño de la izquierda, arriba en \
  el panel, abre las opciones; también el doble clic en el icono de Talvora (en Windows 7 a 11, quizá \
  entre los iconos ocultos, tras la flecha)."
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Iniciar Talvora"
!define MUI_FINISHPAGE_RUN_FUNCTION StartUnlessRunning
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\Ayuda.txt"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Leer la ayuda"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Spanish"

; --- Not as SYSTEM -------------------------------------------------------------
; NSIS 3.08 unpacks its plug-ins into the temporary folder of the account it
; runs as; for SYSTEM that is the Windows folder's, where other users can
; write (advisories mended only in later NSIS). A per-user installer has no
; reason to run there. Told by the profile folder, before any plug-in is
; unpacked.
!macro RefuseSystem
  StrLen $0 "${SYSTEM_PROFILE_TAIL}"
  IntOp $0 0 - $0
  StrCpy $0 "$PROFILE" "" $0
  ${If} $0 == "${SYSTEM_PROFILE_TAIL}"
    MessageBox MB_OK|MB_ICONSTOP "Este programa se está ejecutando como SYSTEM, la cuenta del sistema, y \
      no continúa: Talvora se instala para un usuario. Ejecútelo desde la cuenta del usuario que lo \
      usará." /SD IDOK
    SetErrorLevel 4
    Quit
  ${EndIf}
!macroend

Function .onInit
  !insertmacro RefuseSystem
FunctionEnd

Function un.onInit
  !insertmacro RefuseSystem
FunctionEnd

; --- Files and processes -------------------------------------------------------

; Whether two paths name the same file, in whatever spelling (letter case,
; short names, another drive letter for the same folder): by the volume and
; the file's index. Usage: Push A; Push B; Call SameFile; Pop 1|0.
!macro FileId un
Function ${un}FileId
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  ; FILE_READ_ATTRIBUTES, any sharing, OPEN_EXISTING, a folder too.
  System::Call 'kernel32::CreateFileW(w r0, i 0x80, i 7, p 0, i 3, i 0x02000000, p 0) p .r1'
  StrCpy $0 ""
  ${If} $1 P<> -1
    System::Alloc 52
    Pop $2
    System::Call 'kernel32::GetFileInformationByHandle(p r1, p r2) i .r3'
    ${If} $3 <> 0
      System::Call '*$2(i, i, i, i, i, i, i, i .r3, i, i, i, i .r4, i .r5)'
      StrCpy $0 "$3:$4:$5"
    ${EndIf}
    System::Free $2
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

Function ${un}SameFile
  Exch $0
  Exch
  Exch $1
  Push $2
  Push $0
  Call ${un}FileId
  Pop $2
  Push $1
  Call ${un}FileId
  Pop $1
  ${If} $2 != ""
  ${AndIf} $2 == $1
    StrCpy $0 1
  ${Else}
    StrCpy $0 0
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro FileId ""
!insertmacro FileId "un."

; The program file of a process: Push PID; Call ProcessImage; Pop PATH ("" when
; it cannot be asked, as for another user's).
!macro ProcessImage un
Function ${un}ProcessImage
  Exch $0
  Push $1
  Push $2
  Push $3
  ; PROCESS_QUERY_LIMITED_INFORMATION (Vista and later), else
  ; PROCESS_QUERY_INFORMATION with PROCESS_VM_READ (XP).
  System::Call 'kernel32::OpenProcess(i 0x1000, i 0, i r0) p .r1'
  ${If} $1 P= 0
    System::Call 'kernel32::OpenProcess(i 0x410, i 0, i r0) p .r1'
  ${EndIf}
  StrCpy $0 ""
  ${If} $1 P<> 0
    System::Call 'kernel32::QueryFullProcessImageNameW(p r1, i 0, w .r2, *i ${NSIS_MAX_STRLEN}) i .r3'
    ${If} $3 == "error"
    ${OrIf} $3 = 0
      System::Call 'psapi::GetModuleFileNameExW(p r1, p 0, w .r2, i ${NSIS_MAX_STRLEN}) i .r3'
    ${EndIf}
    ${If} $3 != "error"
    ${AndIf} $3 <> 0
      StrCpy $0 $2
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro ProcessImage ""
!insertmacro ProcessImage "un."

; The running copies of Talvora by their program file, whether or not they
; show a panel: Call FindCopies; Pop OURS; Pop OTHER, the process id of one
; that runs $INSTDIR\talvo.exe and of one that runs another talvo.exe (0:
; none).
!macro FindCopies un
Function ${un}FindCopies
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  StrCpy $5 0
  StrCpy $6 0
  ; TH32CS_SNAPPROCESS; PROCESSENTRY32W, 556 bytes.
  System::Call 'kernel32::CreateToolhelp32Snapshot(i 2, i 0) p .r0'
  ${If} $0 P<> -1
    System::Call '*(i 556, i, i, p, i, i, i, i, i, &w260) p .r1'
    System::Call 'kernel32::Process32FirstW(p r0, p r1) i .r2'
    ${DoWhile} $2 <> 0
      System::Call '*$1(i, i, i .r3, p, i, i, i, i, i, &w260 .r4)'
      ${If} $4 == "${EXE}"
        Push $3
        Call ${un}ProcessImage
        Pop $4
        ${If} $4 != ""
          Push $4
          Push "$INSTDIR\${EXE}"
          Call ${un}SameFile
          Pop $4
          ${If} $4 = 1
            StrCpy $5 $3
          ${Else}
            StrCpy $6 $3
          ${EndIf}
        ${EndIf}
      ${EndIf}
      System::Call '*$1(i 556)'
      System::Call 'kernel32::Process32NextW(p r0, p r1) i .r2'
    ${Loop}
    System::Free $1
    System::Call 'kernel32::CloseHandle(p r0)'
  ${EndIf}
  StrCpy $0 $5
  StrCpy $1 $6
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Exch $1
  Exch
  Exch $0
FunctionEnd
!macroend
!insertmacro FindCopies ""
!insertmacro FindCopies "un."

!define STILL_OPEN "Talvora sigue abierto. Ciérrelo y pulse Reintentar: clic derecho en su icono del \
  área de notificación, Cerrar; o el cuadrado pequeño de la derecha, arriba en el panel de la esquina \
  inferior derecha de la pantalla. Si ve el mensaje $\"Programa duplicado$\", pulse Aceptar."

; --- A running copy ----------------------------------------------------------
; Sends each panel the close a user's quit amounts to and waits for its
; process to end (the installer every copy, which it starts again from the
; installed folder; the uninstaller only the copies of its own program).
; Then a copy of the folder's program that shows no panel is waited for a
; moment. One that does not end is never killed: the user is asked to close
; it (silent: the run fails, exit code 2). $WasRunning is 1 afterwards when
; a copy was closed.
!macro EndRunningCopy un
Function ${un}EndRunningCopy
  Push $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrCpy $WasRunning 0
  StrCpy $4 0
  ${Do}
    FindWindow $0 "${PANEL_CLASS}" "${PANEL_TITLE}" "" $4
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    StrCpy $1 0
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i 0 r1)'
    Push $1
    Call ${un}ProcessImage
    Pop $3
    !if "${un}" == "un."
      ; Another folder's copy is not the uninstaller's business.
      Push $3
      Push "$INSTDIR\${EXE}"
      Call un.SameFile
      Pop $2
      ${If} $2 <> 1
        StrCpy $4 $0
        ${Continue}
      ${EndIf}
    !endif
    DetailPrint "Cerrando Talvora..."
    ; SYNCHRONIZE: enough to wait for the end, nothing more.
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r1) p .r2'
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=${QUIT_WAIT_MS}
    StrCpy $1 0
    ${If} $2 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p r2, i ${QUIT_WAIT_MS}) i .r1'
      System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
    ; WAIT_TIMEOUT, or a window that stays: the copy did not quit.
    IsWindow $0 0 +2
    StrCpy $1 258
    ${If} $1 = 258
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${STILL_OPEN}" /SD IDCANCEL IDRETRY retry_panel
      SetErrorLevel 2
      Abort "Talvora sigue abierto."
      retry_panel:
    ${Else}
      StrCpy $WasRunning 1
      ${If} $ClosedCopy == ""
        StrCpy $ClosedCopy $3
      ${EndIf}
    ${EndIf}
    StrCpy $4 0
  ${Loop}
  ${Do}
    Call ${un}FindCopies
    Pop $0
    Pop $1
    ${If} $0 = 0
      ${Break}
    ${EndIf}
    System::Call 'kernel32::OpenProcess(i 0x00100000, i 0, i r0) p .r2'
    StrCpy $1 258
    ${If} $2 P<> 0
      System::Call 'kernel32::WaitForSingleObject(p r2, i ${COPY_WAIT_MS}) i .r1'
      System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
    ${If} $1 = 258
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${STILL_OPEN}" /SD IDCANCEL IDRETRY retry_copy
      SetErrorLevel 2
      Abort "Talvora sigue abierto."
      retry_copy:
    ${EndIf}
  ${Loop}
  Pop $4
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

; --- What the folder holds -----------------------------------------------------

; The program's own scratch names, exactly: "~kvr", four hex digits, ".tmp"
; (a short name that a wildcard would match is not one of them).
; Push NAME; Call IsScratchName; Pop 1|0.
!macro IsScratchName un
Function ${un}IsScratchName
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  StrLen $1 $0
  StrCpy $2 $0 4
  StrCpy $3 $0 4 8
  ${If} $1 <> 12
  ${OrIf} $2 S!= "~kvr"
  ${OrIf} $3 S!= ".tmp"
    StrCpy $0 0
  ${Else}
    StrCpy $1 4
    ${Do}
      StrCpy $2 $0 1 $1
      StrCpy $3 0
      ${Do}
        StrCpy $4 "0123456789ABCDEFabcdef" 1 $3
        ${IfThen} $4 == "" ${|} ${ExitDo} ${|}
        ${IfThen} $4 S== $2 ${|} ${ExitDo} ${|}
        IntOp $3 $3 + 1
      ${Loop}
      ${If} $4 == ""
        StrCpy $0 0
        ${Break}
      ${EndIf}
      IntOp $1 $1 + 1
      ${If} $1 = 8
        StrCpy $0 1
        ${Break}
      ${EndIf}
    ${Loop}
  ${EndIf}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro IsScratchName ""
!insertmacro IsScratchName "un."

; $State for $INSTDIR: "new" (no folder, or an empty one), "ours" (our
; record), "v100" (1.0.0's install, which kept no record) or "foreign".
Function FolderState
  Push $0
  Push $1
  ${If} ${FileExists} "$INSTDIR\${RECORD}"
    StrCpy $State ours
  ${ElseIf} ${FileExists} "$INSTDIR\${UNINSTALLER}"
  ${AndIf} ${FileExists} "$INSTDIR\${EXE}"
    StrCpy $State v100
  ${Else}
    StrCpy $State new
    ClearErrors
    FindFirst $0 $1 "$INSTDIR\*.*"
    ${DoUntil} ${Errors}
      ${If} $1 != "."
      ${AndIf} $1 != ".."
      ${AndIf} $1 != ""
        StrCpy $State foreign
        ${Break}
      ${EndIf}
      FindNext $0 $1
    ${Loop}
    FindClose $0
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; Whether the installer writes NAME: a file it put there before (its
; record, or 1.0.0's install), or a name that is free. Sets $0 to 1 or 0.
!macro Writes NAME
  StrCpy $0 1
  ${If} ${FileExists} "$INSTDIR\${NAME}"
  ${AndIf} $State != v100
    ReadINIStr $0 "$INSTDIR\${RECORD}" "Instalados" "${NAME}"
    ${IfThen} $0 != 1 ${|} StrCpy $0 0 ${|}
  ${EndIf}
!macroend

; The first file the program needs that stands in $INSTDIR and that the
; installer would not replace: a talvo.exe it did not put there (one
; unpacked from the archive), or an uninstaller in a folder without
; Talvora. Skipped, it would leave the old program behind a new shortcut
; and entry. Call KeptFile; Pop NAME ("" when none). $State is set.
!define KEPT_FILE "la carpeta $INSTDIR ya tiene un archivo $R9 que no puso este instalador \
  (quizá de una copia de Talvora sacada del archivo .zip), y el instalador no reemplaza lo que no puso. \
  Elija una carpeta vacía o nueva."
Function KeptFile
  Push $0
  Push $1
  StrCpy $1 ""
  !insertmacro Writes "${EXE}"
  ${If} $0 <> 1
    StrCpy $1 "${EXE}"
  ${ElseIf} $State == foreign
  ${AndIf} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    StrCpy $1 "${UNINSTALLER}"
  ${EndIf}
  StrCpy $0 $1
  Pop $1
  Exch $0
FunctionEnd

Function DirectoryLeave
  Call FolderState
  ; Said on this page, before anything is asked or installed.
  Call KeptFile
  Pop $R9
  ${If} $R9 != ""
    MessageBox MB_OK|MB_ICONSTOP "No se puede instalar Talvora en esta carpeta: ${KEPT_FILE}"
    Abort
  ${EndIf}
  ${If} $State == foreign
  ${AndIf} $Confirmed != $INSTDIR
    MessageBox MB_YESNO|MB_ICONEXCLAMATION|MB_DEFBUTTON2 "La carpeta $INSTDIR ya tiene archivos, y \
      Talvora no está instalado en ella. ¿Instalar Talvora en ella de todos modos?$\r$\n$\r$\nLos \
      archivos que ya están no se reemplazan, y al desinstalar solo se quita lo que ponga el \
      instalador." IDYES confirmed
    Abort
    confirmed:
    StrCpy $Confirmed $INSTDIR
  ${EndIf}
FunctionEnd

; A file the installer will replace can be written now (as its writing
; opens it: for writing, sharing reading only); else $R9 names it.
!macro CheckReplaceable NAME
  !insertmacro Writes "${NAME}"
  !insertmacro CanReplace "${NAME}"
!macroend

!macro CanReplace NAME
  ${If} $0 = 1
  ${AndIf} ${FileExists} "$INSTDIR\${NAME}"
  ${AndIf} $R9 == ""
    System::Call 'kernel32::CreateFileW(w "$INSTDIR\${NAME}", i 0x40000000, i 1, p 0, i 3, i 0, p 0) p .r1'
    ${If} $1 P= -1
      StrCpy $R9 "$INSTDIR\${NAME}"
    ${Else}
      System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
  ${EndIf}
!macroend

; The files to replace, renamed aside; the first that cannot be is named in
; $R9.
!macro PutAside NAME
  ${If} "${NAME}" == "${UNINSTALLER}"
    StrCpy $0 1
  ${Else}
    !insertmacro Writes "${NAME}"
  ${EndIf}
  ${If} $0 = 1
  ${AndIf} $R9 == ""
  ${AndIf} ${FileExists} "$INSTDIR\${NAME}"
    ; One a killed install left.
    Delete "$INSTDIR\${NAME}${ASIDE}"
    ClearErrors
    Rename "$INSTDIR\${NAME}" "$INSTDIR\${NAME}${ASIDE}"
    ${IfThen} ${Errors} ${|} StrCpy $R9 "$INSTDIR\${NAME}" ${|}
  ${EndIf}
!macroend

!macro PutBack NAME
  ${If} ${FileExists} "$INSTDIR\${NAME}${ASIDE}"
    Delete "$INSTDIR\${NAME}"
    Rename "$INSTDIR\${NAME}${ASIDE}" "$INSTDIR\${NAME}"
  ${EndIf}
!macroend

Function PutBack
  !insertmacro PutBack "${EXE}"
  !insertmacro PutBack "Ayuda.txt"
  !insertmacro PutBack "LEAME.txt"
  !insertmacro PutBack "LICENSE.txt"
  !insertmacro PutBack "${UNINSTALLER}"
FunctionEnd

Function DropAside
  Delete "$INSTDIR\${EXE}${ASIDE}"
  Delete "$INSTDIR\Ayuda.txt${ASIDE}"
  Delete "$INSTDIR\LEAME.txt${ASIDE}"
  Delete "$INSTDIR\LICENSE.txt${ASIDE}"
  Delete "$INSTDIR\${UNINSTALLER}${ASIDE}"
FunctionEnd

!macro PutFile NAME
  !insertmacro Writes "${NAME}"
  ${If} $0 = 1
    File "${STAGE}\${NAME}"
    !insertmacro Record "Instalados" "${NAME}" 1
  ${EndIf}
!macroend

; A line of the record, or the install stops: an uninstall must not take
; what the record fails to say is the user's.
!macro Record SECTION KEY VALUE
  ClearErrors
  WriteINIStr "$INSTDIR\${RECORD}" "${SECTION}" "${KEY}" "${VALUE}"
  ${If} ${Errors}
    StrCpy $R9 "$INSTDIR\${RECORD}"
    Call CannotWrite
  ${EndIf}
!macroend

Function CannotWrite
  MessageBox MB_OK|MB_ICONSTOP "Talvora no se ha instalado: no se puede escribir $R9." /SD IDOK
  SetErrorLevel 2
  Abort "No se puede escribir $R9."
FunctionEnd

; The files of the user's that stand where the program makes its own: its
; scratch names and its settings. Recorded, so the uninstall leaves them.
Function RecordPrevious
  Push $0
  Push $1
  Push $2
  ClearErrors
  FindFirst $0 $1 "$INSTDIR\~kvr*.tmp"
  ${DoUntil} ${Errors}
    Push $1
    Call IsScratchName
    Pop $2
    ${If} $2 = 1
      !insertmacro Record "Previos" "$1" 1
    ${EndIf}
    ClearErrors
    FindNext $0 $1
  ${Loop}
  FindClose $0
  ${If} ${FileExists} "$INSTDIR\${SETTINGS}"
    !insertmacro Record "Previos" "${SETTINGS}" 1
  ${EndIf}
  ; The settings in the user's own folder already serve another copy.
  ${If} ${FileExists} "$LOCALAPPDATA\${PRODUCT}\${SETTINGS}"
    !insertmacro Record "Previos" "PerUserSettings" 1
  ${EndIf}
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; The folder highest up that the install has to make ("" when $INSTDIR is
; there): the uninstall removes it and those below it, once empty.
Function FoldersToMake
  Exch $0
  Push $1
  StrCpy $1 $0
  StrCpy $0 ""
  ${DoUntil} $1 == ""
    ${IfThen} ${FileExists} "$1\*.*" ${|} ${ExitDo} ${|}
    StrCpy $0 $1
    ${GetParent} $1 $1
  ${Loop}
  Pop $1
  Exch $0
FunctionEnd

; Sum of the sizes of the files the installer put, in KiB.
Function InstalledSize
  Push $0
  Push $1
  Push $2
  Push $3
  StrCpy $3 0
  ${ForEach} $1 1 5 + 1
    ${Select} $1
      ${Case} 1
        StrCpy $2 "${EXE}"
      ${Case} 2
        StrCpy $2 "Ayuda.txt"
      ${Case} 3
        StrCpy $2 "LEAME.txt"
      ${Case} 4
        StrCpy $2 "LICENSE.txt"
      ${Case} 5
        StrCpy $2 "${UNINSTALLER}"
    ${EndSelect}
    ReadINIStr $0 "$INSTDIR\${RECORD}" "Instalados" $2
    ${If} $0 == 1
      ClearErrors
      FileOpen $0 "$INSTDIR\$2" r
      ${IfNot} ${Errors}
        FileSeek $0 0 END $2
        FileClose $0
        IntOp $3 $3 + $2
      ${EndIf}
    ${EndIf}
  ${Next}
  IntOp $3 $3 + 1023
  IntOp $3 $3 / 1024
  StrCpy $0 $3
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; --- Install -------------------------------------------------------------------

Function .onInstFailed
  ; A file that could not be written (a full disk, a holder that came in
  ; between): the old files go back.
  ${If} $Aside = 1
    Call PutBack
  ${EndIf}
  ; The installed version was left whole: the copy that was closed comes back.
  ${If} $ClosedCopy != ""
  ${AndIf} ${FileExists} "$ClosedCopy"
    Exec '"$ClosedCopy"'
  ${EndIf}
FunctionEnd

Section "Talvora"
  Call FolderState
  Call KeptFile
  Pop $R9
  ${If} $R9 != ""
    MessageBox MB_OK|MB_ICONSTOP "Talvora no se ha instalado: ${KEPT_FILE}" /SD IDOK
    SetErrorLevel 3
    Abort "Ya hay un $R9 que no es del instalador."
  ${EndIf}
  ${If} $State == foreign
    ${If} $Confirmed != $INSTDIR
      MessageBox MB_OK|MB_ICONSTOP "Talvora no se ha instalado: la carpeta $INSTDIR ya tiene archivos, y \
        Talvora no está instalado en ella. Elija una carpeta vacía o nueva." /SD IDOK
      SetErrorLevel 3
      Abort "La carpeta ya tiene archivos."
    ${EndIf}
  ${EndIf}

  Call EndRunningCopy

  ; Every file it replaces can be written, and is put aside, before the
  ; first is written: a file that another program holds (a scanner, a
  ; backup, a copy of Talvora with no panel) leaves the installed version
  ; whole, and so does a write that fails later (a full disk).
  ${Do}
    StrCpy $R9 ""
    !insertmacro CheckReplaceable "${EXE}"
    !insertmacro CheckReplaceable "Ayuda.txt"
    !insertmacro CheckReplaceable "LEAME.txt"
    !insertmacro CheckReplaceable "LICENSE.txt"
    !insertmacro CheckReplaceable "${UNINSTALLER}"
    StrCpy $0 1
    !insertmacro CanReplace "${RECORD}"
    ${If} $R9 == ""
      StrCpy $Aside 1
      !insertmacro PutAside "${EXE}"
      !insertmacro PutAside "Ayuda.txt"
      !insertmacro PutAside "LEAME.txt"
      !insertmacro PutAside "LICENSE.txt"
      !insertmacro PutAside "${UNINSTALLER}"
      ${If} $R9 != ""
        Call PutBack
        StrCpy $Aside 0
      ${EndIf}
    ${EndIf}
    ${IfThen} $R9 == "" ${|} ${ExitDo} ${|}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "No se puede reemplazar $R9: otro programa lo tiene \
      abierto (un antivirus, una copia de seguridad o un Talvora que sigue abierto). Ciérrelo y pulse \
      Reintentar; con Cancelar, el Talvora instalado queda como estaba." /SD IDCANCEL IDRETRY retry_replace
    SetErrorLevel 2
    Abort "No se puede reemplazar $R9."
    retry_replace:
  ${Loop}

  Push $INSTDIR
  Call FoldersToMake
  Pop $R8
  ClearErrors
  SetOutPath "$INSTDIR"
  ${If} ${Errors}
    StrCpy $R9 "$INSTDIR"
    Call CannotWrite
  ${EndIf}
  ${If} $State != ours
    ${If} $State == v100
      ; 1.0.0 put these and kept no record.
      !insertmacro Record "Instalados" "${EXE}" 1
      !insertmacro Record "Instalados" "Ayuda.txt" 1
      !insertmacro Record "Instalados" "LEAME.txt" 1
      !insertmacro Record "Instalados" "LICENSE.txt" 1
    ${Else}
      Call RecordPrevious
    ${EndIf}
    !insertmacro Record "Carpetas" "Creada" "$R8"
  ${EndIf}

  !insertmacro PutFile "${EXE}"
  !insertmacro PutFile "Ayuda.txt"
  !insertmacro PutFile "LEAME.txt"
  !insertmacro PutFile "LICENSE.txt"
  ClearErrors
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ${If} ${Errors}
    StrCpy $R9 "$INSTDIR\${UNINSTALLER}"
    Call CannotWrite
  ${EndIf}
  !insertmacro Record "Instalados" "${UNINSTALLER}" 1

  ClearErrors
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0 \
    SW_SHOWNORMAL "" "Abre y cierra la bandeja del CD"
  ${If} ${Errors}
    StrCpy $R9 "$SMPROGRAMS\${PRODUCT}.lnk"
    Call CannotWrite
  ${EndIf}

  ClearErrors
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${EXE},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  ; YYYYMMDD, the day of this install, local time.
  ${GetTime} "" "L" $0 $1 $2 $3 $4 $5 $6
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallDate" "$2$1$0"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  Call InstalledSize
  Pop $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
  ${If} ${Errors}
    StrCpy $R9 "HKEY_CURRENT_USER\${UNINSTALL_KEY}"
    Call CannotWrite
  ${EndIf}

  Call DropAside
  StrCpy $Aside 0

  ; An upgrade over a running copy: the new one takes its place.
  ${If} $WasRunning = 1
    Exec '"$INSTDIR\${EXE}"'
  ${EndIf}
SectionEnd

; --- Uninstall -----------------------------------------------------------------

; The program a Run value starts: the path inside its quotes, or the whole
; value without the blanks that older versions left after it; environment
; strings expanded.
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
  ExpandEnvStrings $0 $0
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The "Talvora1.0" Run value under ROOT: removed when it starts this copy
; (in any spelling of its path) or a program no longer there; one that starts
; another copy of Talvora that the user keeps elsewhere stays, and tells
; that the per-user settings are in use ($R7 = 1). One that cannot be
; removed (a copy run as administrator wrote the machine's) is said.
!macro DropRunValue ROOT NAME
  ClearErrors
  ReadRegStr $0 ${ROOT} "${RUN_KEY}" "${RUN_VALUE}"
  ${IfNot} ${Errors}
    Push $0
    Call un.RunValueProgram
    Pop $0
    Push $0
    Push "$INSTDIR\${EXE}"
    Call un.SameFile
    Pop $1
    ${If} $1 = 1
    ${OrIfNot} ${FileExists} "$0"
      ClearErrors
      DeleteRegValue ${ROOT} "${RUN_KEY}" "${RUN_VALUE}"
      ${If} ${Errors}
        StrCpy $RunValueLeft 1
        MessageBox MB_OK|MB_ICONEXCLAMATION "No se pudo quitar el valor $\"${RUN_VALUE}$\" de \
          ${NAME}\${RUN_KEY}: lo guardó un Talvora ejecutado como administrador. Quítelo con regedit \
          como administrador; Ayuda.txt explica cómo." /SD IDOK
      ${EndIf}
    ${Else}
      StrCpy $R7 1
    ${EndIf}
  ${EndIf}
!macroend

; The program's scratch files in DIR, those of the user's recorded before
; the install aside.
Function un.DropScratch
  Exch $2
  Push $0
  Push $1
  Push $3
  ClearErrors
  FindFirst $0 $1 "$2\~kvr*.tmp"
  ${DoUntil} ${Errors}
    Push $1
    Call un.IsScratchName
    Pop $3
    ${If} $3 = 1
      ReadINIStr $3 "$INSTDIR\${RECORD}" "Previos" "$1"
      ${If} $3 != 1
      ${OrIf} $2 != $INSTDIR
        Delete "$2\$1"
      ${EndIf}
    ${EndIf}
    ClearErrors
    FindNext $0 $1
  ${Loop}
  FindClose $0
  Pop $3
  Pop $1
  Pop $0
  Pop $2
FunctionEnd

; A file the installer put: its record says so (without a record, as 1.0.0
; left it: the program's own names).
!macro DropInstalled NAME
  ReadINIStr $0 "$INSTDIR\${RECORD}" "Instalados" "${NAME}"
  ${If} $0 == 1
  ${OrIfNot} ${FileExists} "$INSTDIR\${RECORD}"
    Delete "$INSTDIR\${NAME}"
  ${EndIf}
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
  ${If} $RunValueLeft = 1
    SetErrorLevel 5
  ${EndIf}
FunctionEnd

Section "Uninstall"
  Call un.EndRunningCopy

  ; Another copy of this user's is known: running, or started at logon.
  StrCpy $R7 0
  ReadINIStr $0 "$INSTDIR\${RECORD}" "Previos" "PerUserSettings"
  ${IfThen} $0 == 1 ${|} StrCpy $R7 1 ${|}
  Call un.FindCopies
  Pop $0
  Pop $1
  ${IfThen} $1 <> 0 ${|} StrCpy $R7 1 ${|}

  StrCpy $RunValueLeft 0
  !insertmacro DropRunValue HKCU "HKEY_CURRENT_USER"
  ; The machine's value: the 32-bit view (WOW6432Node on 64-bit Windows),
  ; where the program writes it, and the 64-bit one.
  !insertmacro DropRunValue HKLM "HKEY_LOCAL_MACHINE"
  ${If} ${RunningX64}
    SetRegView 64
    !insertmacro DropRunValue HKLM "HKEY_LOCAL_MACHINE"
    SetRegView 32
  ${EndIf}

  ; The settings beside the program, unless they were there before it; the
  ; user's own, which serve every copy of this user whose folder cannot be
  ; written, only when no other copy is known. Asked when there are
  ; settings to lose; removed when silent.
  StrCpy $R6 0
  ReadINIStr $0 "$INSTDIR\${RECORD}" "Previos" "${SETTINGS}"
  ${If} $0 != 1
  ${AndIf} ${FileExists} "$INSTDIR\${SETTINGS}"
    StrCpy $R6 1
  ${EndIf}
  ${If} $R7 = 0
  ${AndIf} ${FileExists} "$LOCALAPPDATA\${PRODUCT}\${SETTINGS}"
    StrCpy $R6 1
  ${EndIf}
  ${If} $R6 = 1
    MessageBox MB_YESNO|MB_ICONQUESTION \
      "¿Borrar también la configuración de Talvora (Settings.kvr)?" \
      /SD IDYES IDNO keep_settings
    ReadINIStr $0 "$INSTDIR\${RECORD}" "Previos" "${SETTINGS}"
    ${If} $0 != 1
      Delete "$INSTDIR\${SETTINGS}"
    ${EndIf}
    ${If} $R7 = 0
      Delete "$LOCALAPPDATA\${PRODUCT}\${SETTINGS}"
      Delete "$LOCALAPPDATA\${PRODUCT}\${SETTINGS_RECORD}"
    ${EndIf}
  ${EndIf}
  keep_settings:
  Push $INSTDIR
  Call un.DropScratch
  ${If} $R7 = 0
    Push "$LOCALAPPDATA\${PRODUCT}"
    Call un.DropScratch
    RMDir "$LOCALAPPDATA\${PRODUCT}"
  ${EndIf}

  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  !insertmacro DropInstalled "${EXE}"
  !insertmacro DropInstalled "Ayuda.txt"
  !insertmacro DropInstalled "LEAME.txt"
  !insertmacro DropInstalled "LICENSE.txt"
  !insertmacro DropInstalled "${UNINSTALLER}"
  ${If} ${FileExists} "$INSTDIR\${RECORD}"
    ReadINIStr $R8 "$INSTDIR\${RECORD}" "Carpetas" "Creada"
    Delete "$INSTDIR\${RECORD}"
  ${Else}
    StrCpy $R8 ""
  ${EndIf}
  ; Only when empty: never what the user put there. Then the folders the
  ; install made above it, up to the highest, each only when empty.
  RMDir "$INSTDIR"
  StrCpy $0 "$INSTDIR"
  StrLen $1 $R8
  ${DoWhile} $R8 != ""
    ${IfThen} ${FileExists} "$0\*.*" ${|} ${ExitDo} ${|}
    ${IfThen} $0 == $R8 ${|} ${ExitDo} ${|}
    ${GetParent} $0 $0
    ; Never above the highest folder it made.
    StrCpy $2 $0 $1
    StrCpy $3 $0 1 $1
    StrCpy $4 0
    ${If} $2 == $R8
      ${IfThen} $3 == "" ${|} StrCpy $4 1 ${|}
      ${IfThen} $3 == "\" ${|} StrCpy $4 1 ${|}
    ${EndIf}
    ${IfThen} $4 = 0 ${|} ${ExitDo} ${|}
    RMDir "$0"
  ${Loop}
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
