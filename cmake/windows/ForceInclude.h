// Force-included into every source of the Windows build. windows.h turns some of the program's
// own names (tx::GetEnvironmentVariable, MessageBox, ...) into A/W macros when a library header
// pulls it in; including it once here and removing those ten macros keeps the names as written.
// Windows calls in src/platform name the W functions explicitly.
#pragma once
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifdef __cplusplus
#include <windows.h>
#include <winsock2.h>
#undef CreateDirectory
#undef CreateProcess
#undef FindFirstFile
#undef FindWindow
#undef GetEnvironmentVariable
#undef GetMessage
#undef GetTempPath
#undef MessageBox
#undef SetCurrentDirectory
#undef SetEnvironmentVariable
#endif
