#pragma once
// Resource ids shared by the resource script and the code.

// --- dialog templates -----------------------------------------------------------
#define IDD_ABOUTBOX            100
#define IDD_MAIN                102
#define IDD_SPLASH              150
#define IDD_RESULTS_PAGE        155
#define IDD_SETTINGS_PAGE       158
#define IDD_UPDATE              161
#define IDD_IGNORED_ITEMS       165

// --- string table ---------------------------------------------------------------
#define IDS_ABOUTBOX            101   // "&About Us..." (system menu)
#define IDS_NO_ITEMS            104
#define IDS_BACKUP_DONE         105   // formatted with the archive path
#define IDS_BACKUP_FAILED       106
#define IDS_ITEMS_REMOVED       107
#define IDS_REMOVE_FAILED       108
#define IDS_NOTHING_TO_BACKUP   109

// System-menu command of "&About Us...".
#define IDM_ABOUTBOX            0x0010

// --- program icon, bitmaps and "JPG" pictures ------------------------------------
#define IDR_MAINFRAME           128   // icon
#define IDB_TREE_IMAGES         149   // 80 x 16: computer, registry, memory, cookie, drive
#define IDB_STATUS_PICTURE      156   // beside the results page's status line
#define IDB_HEADER_CHECKS       160   // 48 x 16: none, unchecked, checked; magenta mask
#define IDR_JPG_MAIN            151   // 680 x 400
#define IDR_JPG_SPLASH          152   // 415 x 215
#define IDR_JPG_SETTINGS        159   // 414 x 255
#define IDR_JPG_ABOUT           200   // 414 x 255
#define IDR_JPG_IGNORED         203   // 414 x 255
#define RT_JPG_NAME             "JPG"

// --- button icons: hot and normal -------------------------------------------------
#define IDI_UPDATE              134
#define IDI_ABOUT               135
#define IDI_HELP                136
#define IDI_GET_UPDATE          138
#define IDI_SCAN_NOW            139
#define IDI_EXIT                141
#define IDI_DELETE              142
#define IDI_BACKUP              143
#define IDI_SCAN_FOLDER         145
#define IDI_SETTINGS            146
#define IDI_STOP_SCAN           147
#define IDI_BACK                148
#define IDI_EXIT_APP            167
#define IDI_EXIT_APP_HOT        168
#define IDI_MINIMIZE            169
#define IDI_MINIMIZE_HOT        170
#define IDI_BACK_HOT            172
#define IDI_STOP_SCAN_HOT       173
#define IDI_SCAN_NOW_HOT        176
#define IDI_GET_UPDATE_HOT      177
#define IDI_EXIT_HOT            178
#define IDI_SCAN_FOLDER_HOT     179
#define IDI_DELETE_HOT          180
#define IDI_BACKUP_HOT          181
#define IDI_SETTINGS_HOT        182
#define IDI_UPDATE_HOT          183
#define IDI_HELP_HOT            184
#define IDI_ABOUT_HOT           185
#define IDI_BROWSE_HOT          193
#define IDI_APPLY               194
#define IDI_APPLY_HOT           195
#define IDI_CANCEL_CHANGES      196
#define IDI_CANCEL_CHANGES_HOT  197
#define IDI_BACK_PREVIOUS       198
#define IDI_BACK_PREVIOUS_HOT   199
#define IDI_CLOSE               201
#define IDI_CLOSE_HOT           202
#define IDI_TAKE_OFF            204
#define IDI_TAKE_OFF_HOT        205

// --- main window (102) -------------------------------------------------------------
#define IDC_UPDATE              1001
#define IDC_ABOUT               1002
#define IDC_HELP_BUTTON         1003   // IDC_HELP is taken by the system cursor
#define IDC_TARGET_TREE         1004
#define IDC_GET_UPDATE          1005
#define IDC_SCAN_NOW            1006
#define IDC_SCAN_FOLDER         1007
#define IDC_DELETE              1008
#define IDC_BACKUP              1009
#define IDC_SETTINGS            1010
#define IDC_EXIT                1011
#define IDC_STOP_SCAN           1012
#define IDC_BACK                1013
#define IDC_PAGE_FRAME          1039
#define IDC_EXIT_APP            1041
#define IDC_MINIMIZE            1043

// --- results page (155) --------------------------------------------------------------
#define IDC_STATUS_LINE         1015
#define IDC_COUNT_LINE          1016
#define IDC_PROGRESS_LINE       1017
#define IDC_RESULTS_LIST        1018
// Command of the list's context menu: "Ignore in future scans".
#define IDM_IGNORE_ROWS         1062

// --- settings page (158) -------------------------------------------------------------
#define IDC_START_WITH_WINDOWS  1021
#define IDC_SCAN_ON_START       1022
#define IDC_REMOVE_AFTER_SCAN   1023
#define IDC_KEEP_LOG            1024
#define IDC_BROWSE_DATABASE     1026
#define IDC_DATABASE_PATH       1044
#define IDC_CANCEL_CHANGES      1047
#define IDC_APPLY               1049
#define IDC_BACK_PREVIOUS       1052

// --- database update window (161) ----------------------------------------------------
#define IDC_UPDATE_MESSAGE      1029

// --- About box (100); its close button is IDCANCEL -------------------------------------
#define IDC_LINK_HOME           1035
#define IDC_LINK_COMMENTS       1036
#define IDC_LINK_SUPPORT        1039
#define IDC_LINK_AFFILIATES     1042
#define IDC_LINK_TELL_A_FRIEND  1055
#define IDC_SEPARATOR_1         1037
#define IDC_SEPARATOR_2         1045
#define IDC_SEPARATOR_3         1050
#define IDC_SEPARATOR_4         1053
#define IDC_SEPARATOR_5         1054

// --- "Ignored Items..." (template 165) ----------------------------------------------
#define IDC_IGNORED_LIST        1060
#define IDC_IGNORED_TAKE_OFF    1061
