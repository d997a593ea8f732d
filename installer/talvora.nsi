; The installer of Talvora, built with makensis by cmake/make_installer.py:
;   makensis -DVERSION=X.Y.Z -DSTAGE=DIR -DOUTFILE=FILE -DICON=FILE
;            -DRELEASE_FILES=|NAME=SIZE:SHA256|... [-DSIGN=COMMAND] talvora.nsi
; STAGE holds talvo.exe, Ayuda.txt, LEAME.txt and LICENSE.txt, dated as the
; release is, so two builds give the same bytes. With SIGN, the uninstaller
; and the installer are each handed to that command (their path its one
; argument) once written, to be signed in place.
;
; For the user alone, without administrator rights: into
; %LOCALAPPDATA%\Programs\Talvora (where the settings beside the program can
; be written), Start menu entries for the program and its help, and an entry
; in the user's installed programs. /S installs and uninstalls silently. A
; running copy is ended as its own quit ends it (a close sent to its panel)
; before its files are replaced or removed, and an upgrade starts it again.
;
; The user's files stay the user's: Desinstalar.ini in the folder records
; what the installer put there and what was there before it came, and
; neither an upgrade nor the uninstall touches a file it did not put there
; (without a record, the uninstall takes only files that are a release's
; byte for byte). A folder that holds files and no Talvora is asked for
; (refused when silent), unless all it holds is what Talvora leaves (its
; settings, its scratch files); one that already holds a file of the
; program's names that the installer did not put there (a talvo.exe
; unpacked from the archive) is refused, since the program would not be
; installed. An install that fails takes back what it wrote.
;
; Exit codes, beside NSIS's own (0 done, 1 cancelled):
;   2  nothing changed: a copy of Talvora is still open, a file to replace
;      is held by another program, or a write failed (a full disk)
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

; Its pieces beside it, wherever makensis is started.
!addincludedir "${__FILEDIR__}"
!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include WinMessages.nsh
!include x64.nsh
!include names.nsh
!include files.nsh
!include copies.nsh

!ifdef SIGN
  !uninstfinalize '"${SIGN}" "%1"'
  !finalize '"${SIGN}" "%1"'
!endif

!define QUIT_WAIT_MS 10000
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
; What the folder holds: "new", "ours" (our record), "v100" (1.0.0's
; install, no record), "leftovers" (only what Talvora leaves) or "foreign".
Var State
; The uninstall could not remove a Run value.
Var RunValueLeft
; 1 once the files to replace are put aside, until the new ones are all in.
Var Aside
; 1 once this run writes into the folder: a failure takes back what it
; wrote. Which files it began ("|NAME|..."), whether it made the record or
; put the old one aside, whether the entry and shortcuts were there.
Var Writing
Var Began
Var RecordMade
Var RecordAside
Var EntryWas
; The highest folder the install makes ("" when the folder was there).
Var Made
; The answer of IniHolds.
Var Held

; Both halves get every shared helper; each calls only some, and makensis
; leaves out the rest (its warning 6010 says so for each).
!pragma warning disable 6010
!insertmacro FileHelpers ""
!insertmacro FileHelpers "un."
!insertmacro CopyHelpers ""
!insertmacro CopyHelpers "un."

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_WELCOMEPAGE_TEXT "Este asistente instalará Talvora ${VERSION} solo para su usuario, sin pedir \
  permisos de administrador.$\r$\n$\r$\nSi Talvora está abierto, aunque sea una copia de otra carpeta, \
  se cerrará antes de instalar, y al terminar se abrirá en su lugar el Talvora instalado, con su propia \
  configuración.$\r$\n$\r$\nPresione Siguiente para continuar."
; What a first-start balloon says, here too, since a balloon may never be
; seen; in the program's own voice.
!define MUI_FINISHPAGE_TEXT "Talvora está instalado. Su panel espera en la esquina inferior derecha de \
  la pantalla: lleva allí el puntero y el panel entra. El cuadrado pequeño de la izquierda, arriba en \
  el panel, abre las opciones; también el doble clic en el icono de Talvora (en Windows 7 a 11, quizá \
  entre los iconos ocultos, tras la flecha)."
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_TEXT "Iniciar Talvora"
!define MUI_FINISHPAGE_RUN_FUNCTION StartUnlessRunning
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\${HELP}"
!define MUI_FINISHPAGE_SHOWREADME_TEXT "Leer la ayuda"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED

!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE DirectoryPre
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE DirectoryLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FinishShow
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
  ; A folder given with /D= or kept in the entry, as the page shows it.
  Push $INSTDIR
  Call TrimSlash
  Pop $INSTDIR
FunctionEnd

Function un.onInit
  !insertmacro RefuseSystem
FunctionEnd

; --- The pages -----------------------------------------------------------------

Function DirectoryPre
  Push $INSTDIR
  Call TrimSlash
  Pop $INSTDIR
FunctionEnd

; The copy the install closed is already started again: the box would
; promise what is done, and could not undo it.
Function FinishShow
  ${If} $WasRunning = 1
    SendMessage $mui.FinishPage.Run ${BM_SETCHECK} ${BST_UNCHECKED} 0
    ShowWindow $mui.FinishPage.Run ${SW_HIDE}
  ${EndIf}
FunctionEnd

Function StartUnlessRunning
  FindWindow $0 "${PANEL_CLASS}" "${PANEL_TITLE}"
  ${If} $0 = 0
    Exec '"$INSTDIR\${EXE}"'
  ${EndIf}
FunctionEnd

; --- What the folder holds -----------------------------------------------------

; $State for $INSTDIR: "new" (no folder, or an empty one), "ours" (our
; record), "v100" (1.0.0's install, which kept no record), "leftovers" (its
; only files are the program's settings and scratch files: what an
; uninstall that kept the settings leaves) or "foreign".
Function FolderState
  Push $0
  Push $1
  Push $2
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
        Push $1
        Call IsLeftover
        Pop $2
        ${If} $2 = 1
        ${AndIfNot} ${FileExists} "$INSTDIR\$1\*.*"
          StrCpy $State leftovers
        ${Else}
          StrCpy $State foreign
          ${Break}
        ${EndIf}
      ${EndIf}
      FindNext $0 $1
    ${Loop}
    FindClose $0
  ${EndIf}
  Pop $2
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
  Push $INSTDIR
  Call TrimSlash
  Pop $INSTDIR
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

; --- Writing -------------------------------------------------------------------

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
  !insertmacro ForEachInstalledFile PutBack
FunctionEnd

!macro DropAside NAME
  Delete "$INSTDIR\${NAME}${ASIDE}"
!macroend

Function DropAside
  !insertmacro ForEachInstalledFile DropAside
FunctionEnd

; A file this run began, which a failure takes back (its old one, put
; aside, then comes back).
!macro DropBegun NAME
  ${If} $Began != ""
    Push $Began
    Push "|${NAME}|"
    Call Contains
    Pop $0
    ${IfThen} $0 = 1 ${|} Delete "$INSTDIR\${NAME}" ${|}
  ${EndIf}
!macroend

!macro PutFile NAME
  !insertmacro Writes "${NAME}"
  ${If} $0 = 1
    StrCpy $Began "$Began|${NAME}|"
    File "${STAGE}\${NAME}"
    !insertmacro Record "Instalados" "${NAME}" 1
  ${EndIf}
!macroend

; A line of the record, written and read back from the file, or the install
; stops: an uninstall must not take what the record fails to say is the
; user's.
!macro Record SECTION KEY VALUE
  ClearErrors
  WriteINIStr "$INSTDIR\${RECORD}" "${SECTION}" "${KEY}" "${VALUE}"
  StrCpy $Held 0
  ${IfNot} ${Errors}
    ; Its flush reports no success of its own (Wine's says it failed).
    FlushINI "$INSTDIR\${RECORD}"
    Push "$INSTDIR\${RECORD}"
    Push "${SECTION}"
    Push "${KEY}"
    Push "${VALUE}"
    Call IniHolds
    Pop $Held
  ${EndIf}
  ${If} $Held <> 1
    StrCpy $R9 "$INSTDIR\${RECORD}"
    Call CannotWrite
  ${EndIf}
!macroend

Function CannotWrite
  MessageBox MB_OK|MB_ICONSTOP "Talvora no se ha instalado: no se puede escribir $R9." /SD IDOK
  SetErrorLevel 2
  Abort "No se puede escribir $R9."
FunctionEnd

; The record this run writes into: a new one, in UTF-16 so that any folder
; name is kept as it is, or a copy of the old one, which stays aside until
; the install is done.
Function BeginRecord
  Push $0
  Push $1
  ${If} ${FileExists} "$INSTDIR\${RECORD}"
    Delete "$INSTDIR\${RECORD}${ASIDE}"
    ClearErrors
    Rename "$INSTDIR\${RECORD}" "$INSTDIR\${RECORD}${ASIDE}"
    ${If} ${Errors}
      StrCpy $R9 "$INSTDIR\${RECORD}"
      Call CannotWrite
    ${EndIf}
    StrCpy $RecordAside 1
    ClearErrors
    CopyFiles /SILENT "$INSTDIR\${RECORD}${ASIDE}" "$INSTDIR\${RECORD}"
    Push "$INSTDIR\${RECORD}${ASIDE}"
    Call FileSum
    Pop $0
    Push "$INSTDIR\${RECORD}"
    Call FileSum
    Pop $1
    ${If} ${Errors}
    ${OrIf} $0 == ""
    ${OrIf} $0 != $1
      StrCpy $R9 "$INSTDIR\${RECORD}"
      Call CannotWrite
    ${EndIf}
  ${Else}
    StrCpy $RecordMade 1
    ClearErrors
    FileOpen $0 "$INSTDIR\${RECORD}" w
    ${IfNot} ${Errors}
      FileWriteWord $0 0xFEFF
      FileClose $0
    ${EndIf}
    Push "$INSTDIR\${RECORD}"
    Call FileSum
    Pop $0
    StrCpy $0 $0 2
    ${If} ${Errors}
    ${OrIf} $0 != "2:"
      StrCpy $R9 "$INSTDIR\${RECORD}"
      Call CannotWrite
    ${EndIf}
  ${EndIf}
  Pop $1
  Pop $0
FunctionEnd

; The record as it was before this run: the old one back, or none.
Function TakeBackRecord
  ${If} $RecordAside = 1
    Delete "$INSTDIR\${RECORD}"
    Rename "$INSTDIR\${RECORD}${ASIDE}" "$INSTDIR\${RECORD}"
  ${ElseIf} $RecordMade = 1
    Delete "$INSTDIR\${RECORD}"
  ${EndIf}
FunctionEnd

; The files of the user's that stand where the program makes its own: its
; scratch names and its settings. Recorded, so the uninstall leaves them.
Function RecordPrevious
  Push $0
  Push $1
  Push $2
  ClearErrors
  FindFirst $0 $1 "$INSTDIR\${SCRATCH_PATTERN}"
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
  Pop $2
  Pop $1
  Pop $0
FunctionEnd

; Sum of the sizes of the files the installer put, in KiB, into $3.
!macro AddSize NAME
  ReadINIStr $0 "$INSTDIR\${RECORD}" "Instalados" "${NAME}"
  ${If} $0 == 1
    ClearErrors
    FileOpen $0 "$INSTDIR\${NAME}" r
    ${IfNot} ${Errors}
      FileSeek $0 0 END $2
      FileClose $0
      IntOp $3 $3 + $2
    ${EndIf}
  ${EndIf}
!macroend

Function InstalledSize
  Push $0
  Push $2
  Push $3
  StrCpy $3 0
  !insertmacro ForEachInstalledFile AddSize
  IntOp $3 $3 + 1023
  IntOp $3 $3 / 1024
  StrCpy $0 $3
  Pop $3
  Pop $2
  Exch $0
FunctionEnd

; --- Install -------------------------------------------------------------------

Function .onInstFailed
  ; A write that failed (a full disk, a holder that came in between): what
  ; this run wrote goes, the old files and record come back, and so does
  ; the folder as it was, so a retry finds what it found.
  ${If} $Writing = 1
    !insertmacro ForEachInstalledFile DropBegun
    Call TakeBackRecord
    ${If} $EntryWas != 1
      DeleteRegKey HKCU "${UNINSTALL_KEY}"
      Delete "$SMPROGRAMS\${SHORTCUT}"
      Delete "$SMPROGRAMS\${HELP_SHORTCUT}"
    ${EndIf}
  ${EndIf}
  ${If} $Aside = 1
    Call PutBack
  ${EndIf}
  ${If} $Writing = 1
    ; Out of the folder first: a process's current folder cannot be removed.
    SetOutPath "$TEMP"
    Push $INSTDIR
    Push $Made
    Call RemoveMadeFolders
  ${EndIf}
  ; The installed version was left whole: the copy that was closed comes back.
  ${If} $ClosedCopy != ""
  ${AndIf} ${FileExists} "$ClosedCopy"
    Exec '"$ClosedCopy"'
  ${EndIf}
FunctionEnd

!macro RecordOlder NAME
  !insertmacro Record "Instalados" "${NAME}" 1
!macroend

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
    !insertmacro ForEachInstalledFile CheckReplaceable
    StrCpy $0 1
    !insertmacro CanReplace "${RECORD}"
    ${If} $R9 == ""
      StrCpy $Aside 1
      !insertmacro ForEachInstalledFile PutAside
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
  Pop $Made
  ClearErrors
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayName"
  ${IfNot} ${Errors}
    StrCpy $EntryWas 1
  ${EndIf}
  StrCpy $Writing 1
  ClearErrors
  SetOutPath "$INSTDIR"
  ${If} ${Errors}
    StrCpy $R9 "$INSTDIR"
    Call CannotWrite
  ${EndIf}
  Call BeginRecord
  ${If} $State != ours
    ${If} $State == v100
      ; 1.0.0 put these and kept no record.
      !insertmacro ForEachReleaseFile RecordOlder
    ${ElseIf} $State != leftovers
      Call RecordPrevious
    ${EndIf}
    ; The settings in the user's own folder already serve another copy.
    ${If} ${FileExists} "$LOCALAPPDATA\${PRODUCT}\${SETTINGS}"
      !insertmacro Record "Previos" "PerUserSettings" 1
    ${EndIf}
    !insertmacro Record "Carpetas" "Creada" "$Made"
  ${EndIf}

  !insertmacro ForEachReleaseFile PutFile
  StrCpy $Began "$Began|${UNINSTALLER}|"
  ClearErrors
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ${If} ${Errors}
    StrCpy $R9 "$INSTDIR\${UNINSTALLER}"
    Call CannotWrite
  ${EndIf}
  !insertmacro Record "Instalados" "${UNINSTALLER}" 1

  ClearErrors
  CreateShortcut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\${EXE}" "" "$INSTDIR\${EXE}" 0 \
    SW_SHOWNORMAL "" "Abre y cierra la bandeja del CD"
  ${If} ${Errors}
    StrCpy $R9 "$SMPROGRAMS\${SHORTCUT}"
    Call CannotWrite
  ${EndIf}
  ClearErrors
  CreateShortcut "$SMPROGRAMS\${HELP_SHORTCUT}" "$INSTDIR\${HELP}" "" "" 0 \
    SW_SHOWNORMAL "" "Cómo se usa Talvora, y qué hacer si algo falla"
  ${If} ${Errors}
    StrCpy $R9 "$SMPROGRAMS\${HELP_SHORTCUT}"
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

  ; Done: nothing to take back.
  StrCpy $Writing 0
  Call DropAside
  StrCpy $Aside 0
  Delete "$INSTDIR\${RECORD}${ASIDE}"

  ; An upgrade over a running copy: the new one takes its place.
  ${If} $WasRunning = 1
    Exec '"$INSTDIR\${EXE}"'
  ${EndIf}
SectionEnd

; --- Uninstall -----------------------------------------------------------------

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
  FindFirst $0 $1 "$2\${SCRATCH_PATTERN}"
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

; A file the installer put: its record says so. Without a record (1.0.0's
; install, or one lost), only a file that is a release's byte for byte: a
; file of the user's by the same name (their own LEAME.txt) stays.
!macro DropInstalled NAME
  ${If} ${FileExists} "$INSTDIR\${RECORD}"
    ReadINIStr $0 "$INSTDIR\${RECORD}" "Instalados" "${NAME}"
  ${ElseIf} "${NAME}" == "${UNINSTALLER}"
    ; This uninstaller: the program running now is a copy of it (or it).
    Push "$INSTDIR\${NAME}"
    Call un.FileSum
    Pop $0
    Push $EXEPATH
    Call un.FileSum
    Pop $1
    ${If} $0 != ""
    ${AndIf} $0 == $1
      StrCpy $0 1
    ${EndIf}
  ${Else}
    Push "${NAME}"
    Push "$INSTDIR\${NAME}"
    Call un.IsReleaseFile
    Pop $0
  ${EndIf}
  ${If} $0 == 1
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

  ; The user's own folder (%LOCALAPPDATA%\Talvora) is the installed copy's
  ; only when its record of the copy that carried settings there names
  ; this program, and no other copy of the user's is known: running,
  ; started at logon, or whose settings were there before the install.
  ; Otherwise it stays, and is not asked about.
  StrCpy $R7 1
  ClearErrors
  Push "$LOCALAPPDATA\${PRODUCT}\${CARRIER_RECORD}"
  Call un.ReadUtf16
  Pop $0
  ${IfNot} ${Errors}
    Push $0
    Push "$INSTDIR\${EXE}"
    Call un.SameFile
    Pop $1
    ${IfThen} $1 = 1 ${|} StrCpy $R7 0 ${|}
  ${EndIf}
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

  ; The installed copy's settings: beside it, unless they were there before
  ; it, and in the user's folder when that is its own (above). Asked when
  ; there are such settings to lose; removed when silent.
  StrCpy $R6 0
  ReadINIStr $0 "$INSTDIR\${RECORD}" "Previos" "${SETTINGS}"
  ${If} $0 != 1
  ${AndIf} ${FileExists} "$INSTDIR\${SETTINGS}"
    StrCpy $R6 1
  ${EndIf}
  ${If} $R7 = 0
  ${AndIf} ${FileExists} "$LOCALAPPDATA\${PRODUCT}\*.*"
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
      Delete "$LOCALAPPDATA\${PRODUCT}\${CARRIER_RECORD}"
      Push "$LOCALAPPDATA\${PRODUCT}"
      Call un.DropScratch
      RMDir "$LOCALAPPDATA\${PRODUCT}"
    ${EndIf}
  ${EndIf}
  keep_settings:
  Push $INSTDIR
  Call un.DropScratch

  Delete "$SMPROGRAMS\${SHORTCUT}"
  Delete "$SMPROGRAMS\${HELP_SHORTCUT}"
  !insertmacro ForEachInstalledFile DropInstalled
  ${If} ${FileExists} "$INSTDIR\${RECORD}"
    ReadINIStr $R8 "$INSTDIR\${RECORD}" "Carpetas" "Creada"
    Delete "$INSTDIR\${RECORD}"
  ${Else}
    StrCpy $R8 ""
  ${EndIf}
  ; Only when empty: never what the user put there. Then the folders the
  ; install made above it, up to the highest, each only when empty.
  Push $INSTDIR
  Push $R8
  Call un.RemoveMadeFolders
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
