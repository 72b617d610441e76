// Resource and command numbers of the program file.
#pragma once

#define IDI_MAIN_ICON 101
#define IDR_MAIN_ACCEL 113
#define IDR_MAIN_MENU 141
#define IDD_SELECTDEVICE 144

#define IDM_CHANGEDEVICE 40002
#define IDM_TOGGLEFULLSCREEN 40003
#define IDM_EXIT 40006
