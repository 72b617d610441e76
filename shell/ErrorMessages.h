// Texts of the shell's failure messages and the message box seam.
//
// ErrorMessageText gives the fixed text for a result code (the generic text
// for a code without one of its own); CGraphicsApp::ShowErrorMessage adds the
// closing paragraph of the message kind and shows the box.
#pragma once

#include <windows.h>

constexpr int kErrorMessageSize = 512;

extern const char kFatalSuffix[];
extern const char kReferenceFallbackSuffix[];

const char* ErrorMessageText(HRESULT code);

// Whether a Fatal message has been shown in this process.
bool FatalMessageShown();

// The one function that shows a message box. Tests replace it so that a box
// is recorded instead of waiting for a click; the previous function is
// returned. ResetFatalLatchForTesting makes messages appear again.
using MessageBoxFunction = int(WINAPI*)(HWND owner, LPCSTR text, LPCSTR title, UINT type);
MessageBoxFunction ReplaceMessageBoxFunction(MessageBoxFunction function);
void ResetFatalLatchForTesting();
