; The per-user installer of quillory.exe (makensis, 64-bit Unicode): no administrator rights, the
; program in %LOCALAPPDATA%\Programs\Quillory, a Start-menu shortcut, a "Send to" entry with its drop
; handler, the folder and folder-background menu entry under HKCU\Software\Classes, and an uninstaller in
; "Apps & features" that takes all of these away again and never touches "deletefiles".
; Built by the "release" target (cmake/windows-release.cmake), which passes:
;   VERSION (x.y.z), STAGE (the installed tree: quillory.exe, README.txt, licences\), OUTFILE,
;   and ICON when the program has one.

!ifndef VERSION
!error "makensis -DVERSION=x.y.z -DSTAGE=folder -DOUTFILE=setup.exe quillory.nsi"
!endif
!ifndef STAGE
!error "makensis -DVERSION=x.y.z -DSTAGE=folder -DOUTFILE=setup.exe quillory.nsi"
!endif
!ifndef OUTFILE
!error "makensis -DVERSION=x.y.z -DSTAGE=folder -DOUTFILE=setup.exe quillory.nsi"
!endif

Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define uninstkey "Software\Microsoft\Windows\CurrentVersion\Uninstall\Quillory"
!define folderverb "Software\Classes\Directory\shell\Quillory"
!define backgroundverb "Software\Classes\Directory\Background\shell\Quillory"
!define verblabel "用 Quillory 重命名"
; "Send to": the entry is an empty file of the program's own type in the SendTo folder. Explorer drops
; the selection on it as a data object; the type's drop handler (quillory-sendto.dll) hands that on
; to the program's own drop target, which COM starts as "quillory.exe -Embedding". No command line
; carries the items, so no length limits them (a shortcut's items would go on one: ~400 paths).
!define dropclass "{A18C3B76-502B-4CDF-B95F-7859B6912F04}"
!define sendtoclass "{F0593E14-B424-4C7B-BC10-FE2287CB1127}"
!define sendtotype "Quillory.SendTo"
!define sendtoext ".quillory-sendto"
!define classes "Software\Classes"

Name "Quillory"
OutFile "${OUTFILE}"
; An upgrade goes where the older version is; a first install into the user's own program folder.
InstallDir "$LOCALAPPDATA\Programs\Quillory"
InstallDirRegKey HKCU "${uninstkey}" "InstallLocation"
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION}.0"
VIAddVersionKey /LANG=0 "ProductName" "Quillory"
VIAddVersionKey /LANG=0 "FileDescription" "Quillory ${VERSION} setup"
VIAddVersionKey /LANG=0 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=0 "LegalCopyright" "The Quillory developers"

!ifdef ICON
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!endif
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\quillory.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The program speaks Chinese; English for every other system language.
!insertmacro MUI_LANGUAGE "SimpChinese"
!insertmacro MUI_LANGUAGE "English"
LangString running ${LANG_SIMPCHINESE} "Quillory 正在运行。请先关闭它，然后点“重试”。"
LangString running ${LANG_ENGLISH} "Quillory is running. Close it, then press Retry."

; A running quillory.exe in the folder $R9 cannot be replaced (Windows keeps a running program's
; file from being written): the user is asked to close it and retry, and Cancel (or a silent setup)
; ends the setup before anything is changed, so that no upgrade leaves a half-replaced folder.
Function closeprogram
  retry:
    ${If} ${FileExists} "$R9\quillory.exe"
        ClearErrors
        FileOpen $R8 "$R9\quillory.exe" a
        ${If} ${Errors}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(running)" /SD IDCANCEL IDRETRY retry
            SetErrorLevel 2
            Quit
        ${EndIf}
        FileClose $R8
    ${EndIf}
FunctionEnd

; A DLL that Explorer has loaded cannot be written or deleted, but it can be renamed: the loaded one
; is set aside and goes at the next restart, so that the new one takes its name at once.
!macro setaside file
    Delete "${file}.old"
    Delete "${file}"
    ${If} ${FileExists} "${file}"
        Rename "${file}" "${file}.old"
        Delete /REBOOTOK "${file}.old"
    ${EndIf}
!macroend

Section "Quillory"
    SetShellVarContext current
    StrCpy $R9 "$INSTDIR"
    Call closeprogram
    ReadRegStr $0 HKCU "${uninstkey}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} $0 != $INSTDIR
        StrCpy $R9 "$0"
        Call closeprogram
    ${EndIf}
    ; An older version leaves by its own uninstaller first (run in place and waited for), so that
    ; nothing of it stays behind; its "deletefiles" stays where it is.
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\uninstall.exe"
        ExecWait '"$0\uninstall.exe" /S _?=$0'
        Delete "$0\uninstall.exe"
        RMDir "$0"
    ${EndIf}

    SetOutPath "$INSTDIR"
    File "${STAGE}\quillory.exe"
    File "${STAGE}\README.txt"
    !insertmacro setaside "$INSTDIR\quillory-sendto.dll"
    File "${STAGE}\quillory-sendto.dll"
    SetOutPath "$INSTDIR\licences"
    File "${STAGE}\licences\scintilla.txt"
    File "${STAGE}\licences\pcre2.txt"
    File "${STAGE}\licences\gcc-runtime-exception.txt"
    File "${STAGE}\licences\mingw-w64.txt"
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"

    CreateShortcut "$SMPROGRAMS\Quillory.lnk" "$INSTDIR\quillory.exe" "" "$INSTDIR\quillory.exe" 0
    ; Explorer hands the whole selection to a "Send to" target at once: one window gets every item.
    ; The shortcut of older versions gives way to the entry of the program's type.
    Delete "$SENDTO\Quillory.lnk"
    WriteRegStr HKCU "${classes}\CLSID\${dropclass}" "" "Quillory"
    WriteRegStr HKCU "${classes}\CLSID\${dropclass}\LocalServer32" "" '"$INSTDIR\quillory.exe"'
    WriteRegStr HKCU "${classes}\CLSID\${sendtoclass}" "" "Quillory Send To"
    WriteRegStr HKCU "${classes}\CLSID\${sendtoclass}\InProcServer32" "" "$INSTDIR\quillory-sendto.dll"
    WriteRegStr HKCU "${classes}\CLSID\${sendtoclass}\InProcServer32" "ThreadingModel" "Apartment"
    WriteRegStr HKCU "${classes}\${sendtoext}" "" "${sendtotype}"
    WriteRegStr HKCU "${classes}\${sendtotype}" "" "Quillory"
    ; The menu shows the entry as "Quillory", without its file type.
    WriteRegStr HKCU "${classes}\${sendtotype}" "NeverShowExt" ""
    WriteRegStr HKCU "${classes}\${sendtotype}\DefaultIcon" "" "$INSTDIR\quillory.exe,0"
    WriteRegStr HKCU "${classes}\${sendtotype}\shellex\DropHandler" "" "${sendtoclass}"
    FileOpen $0 "$SENDTO\Quillory${sendtoext}" w
    FileClose $0
    ; Explorer reads file types once: it is told that one came.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'

    ; A folder's own menu opens that folder. With several folders selected Explorer would start one
    ; window per folder, so the entry shows for one folder only; "Send to" takes many at once.
    WriteRegStr HKCU "${folderverb}" "" "${verblabel}"
    WriteRegStr HKCU "${folderverb}" "Icon" "$INSTDIR\quillory.exe,0"
    WriteRegStr HKCU "${folderverb}" "MultiSelectModel" "Single"
    WriteRegStr HKCU "${folderverb}\command" "" '"$INSTDIR\quillory.exe" "%1"'
    ; The background of an open folder window: %V is that folder. In a drive's root it is "D:\",
    ; and "D:\" in quotes would reach the program as D:" (a backslash before a quote escapes the
    ; quote); "%V\." gives "D:\\." and "D:\photos\.", which the program reads as D:\ and D:\photos.
    WriteRegStr HKCU "${backgroundverb}" "" "${verblabel}"
    WriteRegStr HKCU "${backgroundverb}" "Icon" "$INSTDIR\quillory.exe,0"
    WriteRegStr HKCU "${backgroundverb}\command" "" '"$INSTDIR\quillory.exe" "%V\."'

    WriteRegStr HKCU "${uninstkey}" "DisplayName" "Quillory"
    WriteRegStr HKCU "${uninstkey}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKCU "${uninstkey}" "Publisher" "The Quillory developers"
    WriteRegStr HKCU "${uninstkey}" "DisplayIcon" "$INSTDIR\quillory.exe,0"
    WriteRegStr HKCU "${uninstkey}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKCU "${uninstkey}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKCU "${uninstkey}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKCU "${uninstkey}" "NoModify" 1
    WriteRegDWORD HKCU "${uninstkey}" "NoRepair" 1
    ; The program's own files; "deletefiles" (a folder) is not counted.
    ${GetSize} "$INSTDIR" "/S=0K /G=0" $1 $2 $3
    WriteRegDWORD HKCU "${uninstkey}" "EstimatedSize" $1
SectionEnd

Section "Uninstall"
    SetShellVarContext current
    ; A running program cannot be removed: nothing is taken away until it is closed.
  retry:
    ClearErrors
    Delete "$INSTDIR\quillory.exe"
    ${If} ${Errors}
    ${AndIf} ${FileExists} "$INSTDIR\quillory.exe"
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(running)" /SD IDCANCEL IDRETRY retry
        SetErrorLevel 2
        Abort
    ${EndIf}
    Delete "$SMPROGRAMS\Quillory.lnk"
    Delete "$SENDTO\Quillory.lnk"
    Delete "$SENDTO\Quillory${sendtoext}"
    DeleteRegKey HKCU "${classes}\${sendtoext}"
    DeleteRegKey HKCU "${classes}\${sendtotype}"
    DeleteRegKey HKCU "${classes}\CLSID\${sendtoclass}"
    DeleteRegKey HKCU "${classes}\CLSID\${dropclass}"
    DeleteRegKey HKCU "${folderverb}"
    DeleteRegKey HKCU "${backgroundverb}"
    DeleteRegKey HKCU "${uninstkey}"

    ; What goes is named file by file, so that nothing the user put into the folder ("deletefiles"
    ; above all) is ever taken with it.
    Delete "$INSTDIR\README.txt"
    !insertmacro setaside "$INSTDIR\quillory-sendto.dll"
    Delete "$INSTDIR\licences\scintilla.txt"
    Delete "$INSTDIR\licences\pcre2.txt"
    Delete "$INSTDIR\licences\gcc-runtime-exception.txt"
    Delete "$INSTDIR\licences\mingw-w64.txt"
    Delete "$INSTDIR\uninstall.exe"
    ; Only emptied folders go: a "deletefiles" beside the program keeps itself and this folder.
    RMDir "$INSTDIR\licences"
    RMDir "$INSTDIR"
SectionEnd
