; Helpers the installer and the uninstaller share, each with its stack
; contract. !insertmacro FileHelpers "" (the installer's) or "un." (the
; uninstaller's) defines them; names.nsh, LogicLib and FileFunc come first.
; RELEASE_FILES lists the release files' sums (cmake/make_installer.py).

!macro FileHelpers un
; Whether two paths name the same file, in whatever spelling (letter case,
; short names, another drive letter for the same folder): by the volume and
; the file's index. Usage: Push A; Push B; Call SameFile; Pop 1|0.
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

; The program file of a process: Push PID; Call ProcessImage; Pop PATH ("" when
; it cannot be asked, as for another user's).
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

; The running copies of Talvora by their program file, whether or not they
; show a panel: Call FindCopies; Pop OURS; Pop OTHER, the process id of one
; that runs $INSTDIR\talvo.exe and of one that runs another talvo.exe (0:
; none).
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

; The program's own scratch names, exactly: "~kvr", four hex digits, ".tmp"
; (a short name that a wildcard would match is not one of them).
; Push NAME; Call IsScratchName; Pop 1|0.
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

; Whether NAME is one the program leaves in its own folder: its settings or
; one of its scratch files. Push NAME; Call IsLeftover; Pop 1|0.
Function ${un}IsLeftover
  Exch $0
  ${If} $0 == "${SETTINGS}"
    StrCpy $0 1
  ${Else}
    Push $0
    Call ${un}IsScratchName
    Pop $0
  ${EndIf}
  Exch $0
FunctionEnd

; A path without the backslash after its last folder (a drive's root
; keeps it). Push PATH; Call TrimSlash; Pop PATH.
Function ${un}TrimSlash
  Exch $0
  Push $1
  ${Do}
    StrCpy $1 $0 1 -1
    ${IfThen} $1 != "\" ${|} ${ExitDo} ${|}
    StrLen $1 $0
    ${IfThen} $1 <= 3 ${|} ${ExitDo} ${|}
    StrCpy $0 $0 -1
  ${Loop}
  Pop $1
  Exch $0
FunctionEnd

; "SIZE:SHA256" of a file (the digest in lower-case hexadecimal), "" when it
; cannot be read whole. Push PATH; Call FileSum; Pop SUM.
Function ${un}FileSum
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  StrCpy $8 ""
  ; GENERIC_READ, sharing reading, OPEN_EXISTING.
  System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 1, p 0, i 3, i 0, p 0) p .r1'
  ${If} $1 P<> -1
    ; PROV_RSA_AES (SHA-256 from XP SP3 on), CRYPT_VERIFYCONTEXT.
    System::Call 'advapi32::CryptAcquireContextW(*p .r2, p 0, p 0, i 24, i 0xF0000000) i .r3'
    ${If} $3 <> 0
      ; CALG_SHA_256
      System::Call 'advapi32::CryptCreateHash(p r2, i 0x800c, p 0, i 0, *p .r4) i .r3'
      ${If} $3 <> 0
        System::Alloc 65536
        Pop $5
        StrCpy $7 0
        ${Do}
          System::Call 'kernel32::ReadFile(p r1, p r5, i 65536, *i .r6, p 0) i .r3'
          ${If} $3 = 0
            StrCpy $7 -1
            ${ExitDo}
          ${EndIf}
          ${IfThen} $6 = 0 ${|} ${ExitDo} ${|}
          IntOp $7 $7 + $6
          System::Call 'advapi32::CryptHashData(p r4, p r5, i r6, i 0) i .r3'
          ${If} $3 = 0
            StrCpy $7 -1
            ${ExitDo}
          ${EndIf}
        ${Loop}
        ${If} $7 >= 0
          ; HP_HASHVAL, 32 bytes.
          System::Call 'advapi32::CryptGetHashParam(p r4, i 2, p r5, *i 32, i 0) i .r3'
          ${If} $3 <> 0
            StrCpy $8 "$7:"
            StrCpy $6 0
            ${Do}
              IntOp $3 $5 + $6
              System::Call '*$3(&i1 .r3)'
              IntOp $3 $3 & 0xFF
              IntFmt $3 "%02x" $3
              StrCpy $8 "$8$3"
              IntOp $6 $6 + 1
            ${LoopUntil} $6 = 32
          ${EndIf}
        ${EndIf}
        System::Free $5
        System::Call 'advapi32::CryptDestroyHash(p r4)'
      ${EndIf}
      System::Call 'advapi32::CryptReleaseContext(p r2, i 0)'
    ${EndIf}
    System::Call 'kernel32::CloseHandle(p r1)'
  ${EndIf}
  StrCpy $0 $8
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Whether TEXT holds PART, letter case counted. Push TEXT; Push PART;
; Call Contains; Pop 1|0.
Function ${un}Contains
  Exch $0
  Exch
  Exch $1
  Push $2
  Push $3
  Push $4
  StrLen $2 $0
  StrCpy $3 0
  ${Do}
    StrCpy $4 $1 $2 $3
    ${If} $4 S== $0
      StrCpy $0 1
      ${ExitDo}
    ${ElseIf} $4 == ""
      StrCpy $0 0
      ${ExitDo}
    ${EndIf}
    IntOp $3 $3 + 1
  ${Loop}
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Whether the file at PATH is, byte for byte, the file NAME of a release:
; this one's or one before it (RELEASE_FILES, "|NAME=SIZE:SHA256|..." as
; cmake/make_installer.py gives it). Push NAME; Push PATH; Call
; IsReleaseFile; Pop 1|0.
Function ${un}IsReleaseFile
  Exch $0
  Exch
  Exch $1
  Push $0
  Call ${un}FileSum
  Pop $0
  ${If} $0 == ""
    StrCpy $0 0
  ${Else}
    Push "${RELEASE_FILES}"
    Push "|$1=$0|"
    Call ${un}Contains
    Pop $0
  ${EndIf}
  Pop $1
  Exch $0
FunctionEnd

; The whole of a UTF-16LE text file that starts with its byte-order mark
; (at most NSIS_MAX_STRLEN characters); the error flag is set when it cannot
; be read or is not such a file. Push PATH; Call ReadUtf16; Pop TEXT.
Function ${un}ReadUtf16
  Exch $0
  Push $1
  Push $2
  ClearErrors
  FileOpen $1 $0 r
  StrCpy $0 ""
  ${IfNot} ${Errors}
    FileReadWord $1 $2
    ${If} ${Errors}
    ${OrIf} $2 <> 0xFEFF
      FileClose $1
      SetErrors
    ${Else}
      FileReadUTF16LE $1 $0
      ; An empty rest is no path, and reads as an error.
      ${IfThen} $0 == "" ${|} SetErrors ${|}
      FileClose $1
    ${EndIf}
  ${EndIf}
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; Whether the INI file FILE holds KEY=VALUE in [SECTION], as its bytes say
; (UTF-16LE with its mark, or the code page's): read back after each write,
; since a write on a full disk may leave an empty file and report nothing.
; Push FILE; Push SECTION; Push KEY; Push VALUE; Call IniHolds; Pop 1|0.
Function ${un}IniHolds
  Exch $3
  Exch
  Exch $2
  Exch
  Exch 2
  Exch $1
  Exch 2
  Exch 3
  Exch $0
  Exch 3
  Push $4
  Push $5
  Push $6
  Push $7
  Push $8
  StrCpy $7 0
  ClearErrors
  FileOpen $4 $0 r
  ${IfNot} ${Errors}
    FileReadWord $4 $5
    StrCpy $8 0
    ${If} $5 = 0xFEFF
      StrCpy $8 1
    ${Else}
      FileSeek $4 0 SET
    ${EndIf}
    StrCpy $0 ""
    ${Do}
      ClearErrors
      ${If} $8 = 1
        FileReadUTF16LE $4 $5
      ${Else}
        FileRead $4 $5
      ${EndIf}
      ${IfThen} ${Errors} ${|} ${ExitDo} ${|}
      ; The line without its end.
      ${Do}
        StrCpy $6 $5 1 -1
        ${If} $6 == "$\r"
        ${OrIf} $6 == "$\n"
          StrCpy $5 $5 -1
        ${Else}
          ${ExitDo}
        ${EndIf}
      ${Loop}
      StrCpy $6 $5 1
      ${If} $6 == "["
        StrCpy $0 $5
      ${ElseIf} $0 == "[$1]"
      ${AndIf} $5 S== "$2=$3"
        StrCpy $7 1
        ${ExitDo}
      ${EndIf}
    ${Loop}
    FileClose $4
  ${EndIf}
  StrCpy $0 $7
  Pop $8
  Pop $7
  Pop $6
  Pop $5
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Exch $0
FunctionEnd

; The folders below HIGHEST down to FOLDER, each removed once empty, from
; FOLDER up; never above HIGHEST, the highest folder an install made ("":
; FOLDER alone). Push FOLDER; Push HIGHEST; Call RemoveMadeFolders.
Function ${un}RemoveMadeFolders
  Exch $R8
  Exch
  Exch $0
  Push $1
  Push $2
  Push $3
  Push $4
  RMDir "$0"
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
  Pop $4
  Pop $3
  Pop $2
  Pop $1
  Pop $0
  Pop $R8
FunctionEnd

; The folder highest up that an install into FOLDER has to make ("" when
; FOLDER is there). Push FOLDER; Call FoldersToMake; Pop HIGHEST.
Function ${un}FoldersToMake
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

; The program a Run value starts: the path inside its quotes, or the whole
; value without the blanks that older versions left after it; environment
; strings expanded. Push DATA; Call RunValueProgram; Pop PATH.
Function ${un}RunValueProgram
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
!macroend
