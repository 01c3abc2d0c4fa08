; Per-user installer of ZELVO Light: no administrator rights, the program under
; %LOCALAPPDATA%\Programs, a Start-menu entry and an entry in "Apps & features".
; The user's dossier lives in the "ZELVO Light" data folder beside it (with the
; browser profile); neither the installer nor the uninstaller ever touches it.
;
; Built by packaging/build.sh:
;   makensis -DVERSION=x.y.z -DPROGRAM_FILE=zelvo-light.exe -DICON=zelvo-light.ico
;            -DLICENSE_FILE=LICENSE.txt -DNOTICES_FILE=LICENTIES-DERDEN.txt
;            -DOUTFILE=ZELVO-Light-Setup-x.y.z.exe zelvo-light.nsi
;
; Every text the user sees says "je", as the program does: NSIS's own Dutch texts say "u",
; so each page is given its own.

!macro REQUIRE name
  !ifndef ${name}
    !error "${name} must be given with -D${name}=..."
  !endif
!macroend
!insertmacro REQUIRE VERSION
!insertmacro REQUIRE PROGRAM_FILE
!insertmacro REQUIRE ICON
!insertmacro REQUIRE LICENSE_FILE
!insertmacro REQUIRE NOTICES_FILE
!insertmacro REQUIRE OUTFILE

; A 64-bit installer: the 32-bit default does nothing on a 64-bit Wine without its
; 32-bit half, and the program itself is 64-bit.
Unicode true
Target amd64-unicode
RequestExecutionLevel user
ManifestDPIAware true
SetCompressor /SOLID lzma

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh

!define APP "ZELVO Light"
!define PUBLISHER "ZELVO"
!define PROGRAM "ZELVO Light.exe"
!define UNINSTALLER "Uninstall.exe"
; The program's licence, and those of the compiler's runtime linked into it, whose
; licences ask for their notices with every copy of the program.
!define LICENSE "LICENTIE.txt"
!define NOTICES "LICENTIES-DERDEN.txt"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${APP}"
; Set to ask the running program to stop (launcher/src/stop_request.h).
!define STOP_EVENT "Local\ZELVO-Light-stop"
; kernel32 EVENT_MODIFY_STATE
!define EVENT_MODIFY_STATE 0x0002

Name "${APP}"
OutFile "${OUTFILE}"
InstallDir "$LOCALAPPDATA\Programs\${APP}"
; An earlier install elsewhere is replaced where it is.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${APP} ${VERSION}"

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1043 "ProductName" "${APP}"
VIAddVersionKey /LANG=1043 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1043 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1043 "LegalCopyright" "© 2026 ${PUBLISHER}, EUPL-1.2"
VIAddVersionKey /LANG=1043 "FileDescription" "${APP} installeren"
VIAddVersionKey /LANG=1043 "FileVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_ABORTWARNING_TEXT "Wil je de installatie van ${APP} echt afbreken?"
!define MUI_COMPONENTSPAGE_NODESC

!define MUI_WELCOMEPAGE_TEXT "Hiermee installeer je ${APP} ${VERSION} op deze computer, voor jou alleen: \
je hebt er geen beheerdersrechten voor nodig.$\r$\n$\r$\nDraait ${APP} nog, dan vraagt de installatie het \
om te stoppen. Je dossier blijft bewaard.$\r$\n$\r$\n$_CLICK"
!insertmacro MUI_PAGE_WELCOME
; The licence gives rights and asks nothing to be accepted: the page only shows it.
!define MUI_PAGE_HEADER_SUBTEXT "${APP} is vrije software onder de Europese open-sourcelicentie EUPL 1.2."
!define MUI_LICENSEPAGE_TEXT_TOP "Je mag ${APP} gebruiken, kopiëren, aanpassen en doorgeven onder deze licentie \
(de Engelse tekst)."
!define MUI_LICENSEPAGE_TEXT_BOTTOM "$_CLICK"
!define MUI_LICENSEPAGE_BUTTON "$(^NextBtn)"
!insertmacro MUI_PAGE_LICENSE "${LICENSE_FILE}"
!define MUI_PAGE_HEADER_SUBTEXT "Kies wat je wilt installeren."
!define MUI_COMPONENTSPAGE_TEXT_TOP "Vink aan wat je wilt installeren. $_CLICK"
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_HEADER_SUBTEXT "Kies de map waarin je ${APP} wilt installeren."
!define MUI_DIRECTORYPAGE_TEXT_TOP "${APP} komt in de map hieronder. Wil je een andere map, klik dan op \
Bladeren en kies ze. $_CLICK"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_TEXT "${APP} is op deze computer geïnstalleerd. Je vindt het in het menu Start.\
$\r$\n$\r$\nKlik op Voltooien om dit venster te sluiten."
!define MUI_FINISHPAGE_RUN "$INSTDIR\${PROGRAM}"
!define MUI_FINISHPAGE_RUN_TEXT "${APP} nu starten"
!insertmacro MUI_PAGE_FINISH

!define MUI_PAGE_HEADER_SUBTEXT "${APP} van deze computer verwijderen."
!define MUI_UNCONFIRMPAGE_TEXT_TOP "Het programma ${APP} wordt verwijderd. Je dossier blijft bewaard: \
de map $\"${APP}$\" met je gegevens in $LOCALAPPDATA wordt niet verwijderd."
!insertmacro MUI_UNPAGE_CONFIRM
!define MUI_PAGE_HEADER_SUBTEXT "Even geduld: ${APP} wordt van deze computer verwijderd."
!define MUI_INSTFILESPAGE_FINISHHEADER_SUBTEXT "${APP} is van deze computer verwijderd. Je dossier is bewaard."
!define MUI_INSTFILESPAGE_ABORTHEADER_SUBTEXT "${APP} is niet helemaal van deze computer verwijderd."
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "Dutch"

LangString RUNNING ${LANG_DUTCH} "${APP} draait nog en kan daardoor niet worden vervangen of \
verwijderd.$\r$\n$\r$\nSluit alle vensters van ${APP}: het programma stopt dan binnen enkele \
minuten vanzelf. Klik daarna op Opnieuw."

; The running program holds its file open, so it can be neither replaced nor
; removed. It is asked to stop; one that does not (an older build, a hung one)
; is left to the user, who is told to close it. Silent runs give up instead.
!macro STOP_RUNNING_PROGRAM un
Function ${un}StopRunningProgram
  System::Call 'kernel32::OpenEventW(i ${EVENT_MODIFY_STATE}, i 0, w "${STOP_EVENT}") p .r0'
  ${If} $0 P<> 0
    System::Call 'kernel32::SetEvent(p r0)'
    System::Call 'kernel32::CloseHandle(p r0)'
    DetailPrint "${APP} draaide nog en is gevraagd te stoppen."
  ${EndIf}
  StrCpy $1 0
  ${Do}
    ${IfNot} ${FileExists} "$INSTDIR\${PROGRAM}"
      ${Break}
    ${EndIf}
    ClearErrors
    FileOpen $2 "$INSTDIR\${PROGRAM}" a
    ${IfNot} ${Errors}
      FileClose $2
      ${Break}
    ${EndIf}
    IntOp $1 $1 + 1
    ${If} $1 >= 50
      MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(RUNNING)" /SD IDCANCEL IDRETRY retry
      DetailPrint "Afgebroken: ${APP} draait nog."
      SetErrorLevel 2
      Abort
      retry:
      StrCpy $1 0
    ${EndIf}
    Sleep 100
  ${Loop}
FunctionEnd
!macroend
!insertmacro STOP_RUNNING_PROGRAM ""
!insertmacro STOP_RUNNING_PROGRAM "un."

Section "${APP}" SecProgram
  SectionIn RO
  SetShellVarContext current
  SetOutPath "$INSTDIR"
  Call StopRunningProgram
  File "/oname=${PROGRAM}" "${PROGRAM_FILE}"
  File "/oname=${LICENSE}" "${LICENSE_FILE}"
  File "/oname=${NOTICES}" "${NOTICES_FILE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "$SMPROGRAMS\${APP}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${APP}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\${PROGRAM},0"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" "$\"$INSTDIR\${UNINSTALLER}$\""
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" "$\"$INSTDIR\${UNINSTALLER}$\" /S"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" $0
SectionEnd

Section "Snelkoppeling op het bureaublad" SecDesktop
  SetShellVarContext current
  CreateShortcut "$DESKTOP\${APP}.lnk" "$INSTDIR\${PROGRAM}" "" "$INSTDIR\${PROGRAM}" 0
SectionEnd

; Only what the installer put there: the install folder may have been chosen by
; hand, and the data folder must survive whatever it is.
Section "Uninstall"
  SetShellVarContext current
  Call un.StopRunningProgram
  Delete "$INSTDIR\${PROGRAM}"
  Delete "$INSTDIR\${UNINSTALLER}"
  Delete "$INSTDIR\${LICENSE}"
  Delete "$INSTDIR\${NOTICES}"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${APP}.lnk"
  Delete "$DESKTOP\${APP}.lnk"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  DetailPrint "Je dossier is bewaard in $LOCALAPPDATA\${APP}."
SectionEnd
