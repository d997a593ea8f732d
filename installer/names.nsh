; The names the installer puts and looks for, each written once here.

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
; (panel/form1.cpp); tests/release/test_release.py fails when they differ.
!define PANEL_CLASS "TalvoraForm"
!define PANEL_TITLE "Talvora"
!define SETTINGS "Settings.kvr"
; Beside the settings in the user's folder: what the program knows of the
; file beside it (settings::kBesideRecord); it goes with those settings.
!define SETTINGS_RECORD "Junto.kvr"
; Beside them too: the full path of the executable that last carried its
; settings there or saved them there (UTF-16LE with a byte-order mark, no
; line end). Only when it names the installed program is that folder the
; installed copy's to take.
!define CARRIER_RECORD "Copia.kvr"
; The old file, renamed beside the new one while it is written (the same
; folder: a rename needs no room), put back if the install fails.
!define ASIDE ".talvora-anterior"
; What a search for the program's scratch files asks (IsScratchName says
; which of the files found are).
!define SCRATCH_PATTERN "~kvr*.tmp"
; The Start menu's entries.
!define SHORTCUT "${PRODUCT}.lnk"
!define HELP_SHORTCUT "Ayuda de ${PRODUCT}.lnk"
!define HELP "Ayuda.txt"

; The release's files, as the staging folder holds them:
; !insertmacro ForEachReleaseFile MACRO inserts MACRO "NAME" for each.
!macro ForEachReleaseFile MACRO
  !insertmacro ${MACRO} "${EXE}"
  !insertmacro ${MACRO} "${HELP}"
  !insertmacro ${MACRO} "LEAME.txt"
  !insertmacro ${MACRO} "LICENSE.txt"
!macroend

; Those and the uninstaller: every file the installer puts.
!macro ForEachInstalledFile MACRO
  !insertmacro ForEachReleaseFile ${MACRO}
  !insertmacro ${MACRO} "${UNINSTALLER}"
!macroend
