// Driving a real dialog from a test as a user would: a choice in a combo box
// or a click on a button, each followed by the cascade of messages the
// dialog posts to itself in answer.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

// Runs every posted message: the dialog's cascade ends when nothing more is
// posted.
inline void RunPostedMessages()
{
    MSG message;
    for (int guard = 0; guard < 100000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++guard)
    {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

// What a user's choice does: the list's selection moves and the list tells
// its parent.
inline void Choose(HWND dialog, int control, const char* text)
{
    HWND list = GetDlgItem(dialog, control);
    const LRESULT index = SendMessageA(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(text));
    ASSERT_NE(CB_ERR, index) << "no item \"" << text << "\" in list " << control;
    SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(control, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(list));
    RunPostedMessages();
}

inline void Click(HWND dialog, int button)
{
    SendMessageA(GetDlgItem(dialog, button), BM_CLICK, 0, 0);
    RunPostedMessages();
}
