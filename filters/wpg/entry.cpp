// What sets the WPG 1 module apart at its exported boundary: its file ids and their names
// (WpgId), the named lock its opens take and the source path its bail-out frames name. The
// entry points are those of filters/common/entry_points.cpp, with this module's module.h.
#include "vs/vs_filter.h"

// The named lock of this module and the source path its bail-out frames name.
extern const char kWpgLockName[] = "Filters.WPG.ACC";
extern const char kWpgSourcePath[] = "filters/wpg/vs_wpg";

extern "C" {

const WpgIdEntry WpgId[3] = {
    {VW_ID_WPG_FILE, VW_ID_FLAGS, "WordPerfect Graphic (WPG)"},
    {VW_ID_WPG_RECORDS, VW_ID_FLAGS, "WordPerfect Graphic (WPG)"},
    {VW_ID_WPG_BITMAP, VW_ID_FLAGS, "WPG1 Embedded Bitmap (WPG)"},
};

}  // extern "C"
