# Checks that the programs load on 64-bit Windows 7: every DLL they import is one that
# Windows 7 has, and no imported function came later.
#   cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DPROGRAMS=a.exe,b.exe -P CheckImports.cmake
cmake_minimum_required(VERSION 3.20)
string(REPLACE "," ";" programs "${PROGRAMS}")

# DLLs of a Windows 7 system that the programs may import. Not on it, and so left out:
# the api-ms-win-* and ext-ms-win-* sets, the universal C runtime (ucrtbase.dll), the
# Visual C++ runtimes (vcruntime*, msvcp*), shcore.dll, and the mingw-w64 runtimes
# (libstdc++, libgcc, libwinpthread), which the programs link statically.
set(windows7_dlls
  kernel32.dll user32.dll gdi32.dll advapi32.dll shell32.dll comctl32.dll comdlg32.dll
  ole32.dll oleaut32.dll shlwapi.dll ws2_32.dll mswsock.dll iphlpapi.dll msvcrt.dll
  version.dll winmm.dll ntdll.dll bcrypt.dll crypt32.dll secur32.dll userenv.dll)

# Functions of those DLLs that appeared after Windows 7, with the Windows version that
# Microsoft's documentation gives as each one's "Minimum supported client". The list
# holds those a mingw-w64 program could plausibly import: the C and C++ runtimes' timing,
# threading and file calls, and the newer calls of the window, socket and process APIs.
set(after_windows7
  # Windows 8
  GetSystemTimePreciseAsFileTime CreateFile2 CopyFile2 GetCurrentThreadStackLimits
  WaitOnAddress WakeByAddressSingle WakeByAddressAll
  InitializeSynchronizationBarrier EnterSynchronizationBarrier DeleteSynchronizationBarrier
  PrefetchVirtualMemory GetOverlappedResultEx
  GetProcessMitigationPolicy SetProcessMitigationPolicy
  GetThreadInformation SetThreadInformation GetProcessInformation SetProcessInformation
  GetFirmwareType GetCurrentPackageId GetCurrentPackageFullName GetPackageFamilyName
  GetAddrInfoExCancel GetAddrInfoExOverlappedResult
  SetCoalescableTimer EnableMouseInPointer GetPointerType GetPointerInfo
  # Windows 8; Windows 7 only with update KB2533623, which a system may lack
  SetDefaultDllDirectories AddDllDirectory RemoveDllDirectory
  # Windows 8.1
  DiscardVirtualMemory OfferVirtualMemory ReclaimVirtualMemory
  # Windows 10
  SetThreadDescription GetThreadDescription
  QueryInterruptTime QueryInterruptTimePrecise QueryUnbiasedInterruptTimePrecise
  GetSystemTimeAdjustmentPrecise GetSystemCpuSetInformation SetThreadSelectedCpuSets
  VirtualAlloc2 MapViewOfFile3 CreateFileMapping2
  CreatePseudoConsole ResizePseudoConsole ClosePseudoConsole
  GetDpiForWindow GetDpiForSystem GetSystemMetricsForDpi AdjustWindowRectExForDpi
  SystemParametersInfoForDpi EnableNonClientDpiScaling
  SetThreadDpiAwarenessContext GetWindowDpiAwarenessContext SetProcessDpiAwarenessContext)

set(faults "")
foreach(program IN LISTS programs)
  get_filename_component(name ${program} NAME)
  execute_process(COMMAND ${OBJDUMP} -p ${program} OUTPUT_VARIABLE dump RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cannot read ${program}")
  endif()
  # Lines such as "\tDLL Name: KERNEL32.dll" and, under them, "\t52b38\t   20  CloseHandle"
  # (an import by ordinal has no name).
  string(REGEX MATCHALL "\tDLL Name: [^\n]+|\t[0-9a-f]+\t +[0-9]+ +[A-Za-z0-9_@?$]+" lines "${dump}")
  set(dll_count 0)
  set(function_count 0)
  foreach(line IN LISTS lines)
    if(line MATCHES "DLL Name: (.+)$")
      string(TOLOWER "${CMAKE_MATCH_1}" dll)
      math(EXPR dll_count "${dll_count} + 1")
      if(NOT dll IN_LIST windows7_dlls)
        string(APPEND faults "\n  ${name} imports ${CMAKE_MATCH_1}, which Windows 7 lacks")
      endif()
    elseif(line MATCHES " ([^ ]+)$")
      math(EXPR function_count "${function_count} + 1")
      if(CMAKE_MATCH_1 IN_LIST after_windows7)
        string(APPEND faults "\n  ${name} imports ${CMAKE_MATCH_1} from ${dll}, which Windows 7 lacks")
      endif()
    endif()
  endforeach()
  if(function_count EQUAL 0)
    string(APPEND faults "\n  ${name}: no imports found (is it a Windows program?)")
  endif()
  message(STATUS "${name}: ${function_count} functions from ${dll_count} DLLs checked")
endforeach()
if(faults)
  message(FATAL_ERROR "Programs that would not load on Windows 7:${faults}")
endif()
