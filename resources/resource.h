#pragma once
// Resource ids shared by the resource script and the code.

// String table.
#define IDS_NO_ITEMS_FOUND    104
#define IDS_BACKUP_DONE       105
#define IDS_BACKUP_FAILED     106
#define IDS_ALL_REMOVED       107
#define IDS_SOME_NOT_REMOVED  108
