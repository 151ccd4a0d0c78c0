// What sets the WPG 2 module apart at its exported boundary: its file ids and their names
// (WpgId), the named lock its opens take and the source path its bail-out frames name. The
// entry points are those of filters/common/entry_points.cpp, with this module's module.h.
#include "vs/vs_filter.h"

// The named lock of this module and the source path its bail-out frames name.
extern const char kWpgLockName[] = "Filters.WPG2.ACC";
extern const char kWpgSourcePath[] = "filters/wpg2/vs_wpg2";

extern "C" {

const WpgIdEntry WpgId[3] = {
    {VW_ID_WPG2_FILE, VW_ID_FLAGS, "WordPerfect Graphic 2 (WPG)"},
    {VW_ID_WPG2_RECORDS, VW_ID_FLAGS, "WordPerfect Graphic 2 (WPG)"},
    {VW_ID_WPG2_BITMAP, VW_ID_FLAGS, "WPG2 Embedded Bitmap (WPG)"},
};

}  // extern "C"
