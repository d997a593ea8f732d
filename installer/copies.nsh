; Ending a running copy before its files are replaced or removed.
; !insertmacro CopyHelpers "" or "un." defines un.EndRunningCopy and its
; like; files.nsh's helpers and the variables $WasRunning and $ClosedCopy
; come first.

!define STILL_OPEN "Talvora sigue abierto. Ciérrelo y pulse Reintentar: clic derecho en su icono del \
  área de notificación, Cerrar; o el cuadrado pequeño de la derecha, arriba en el panel de la esquina \
  inferior derecha de la pantalla. Si ve el mensaje $\"Programa duplicado$\", pulse Aceptar."

!macro CopyHelpers un
; Sends each panel the close a user's quit amounts to and waits for its
; process to end (the installer every copy, which it starts again from the
; installed folder; the uninstaller only the copies of its own program).
; Then a copy of the folder's program that shows no panel is waited for a
; moment. One that does not end is never killed: the user is asked to close
; it (silent: the run fails, exit code 2). $WasRunning is 1 afterwards when
; a copy was closed.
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
